// A console reporter that also keeps, by benchmark name, the real time per iteration of the
// fastest repetition and of every repetition, for benches that check ratios between their
// benchmarks.
#pragma once

#include <benchmark/benchmark.h>

#include <algorithm>
#include <map>
#include <string>
#include <vector>

namespace qz::bench {

class FastestTimeReporter : public benchmark::ConsoleReporter {
public:
    void ReportRuns(const std::vector<Run>& runs) override
    {
        for (const Run& r : runs) {
            if (r.run_type != Run::RT_Iteration || r.iterations == 0) continue;
            const double t = r.real_accumulated_time / double(r.iterations);
            const std::string name = r.run_name.function_name;
            auto it = seconds.find(name);
            if (it == seconds.end() || t < it->second) seconds[name] = t;
            repetitions[name].push_back(t);
        }
        ConsoleReporter::ReportRuns(runs);
    }
    // The median of a benchmark's repetitions; 0 when it did not run.
    double median(const std::string& name) const
    {
        const auto it = repetitions.find(name);
        if (it == repetitions.end() || it->second.empty()) return 0;
        std::vector<double> v = it->second;
        std::sort(v.begin(), v.end());
        const size_t n = v.size();
        return n % 2 ? v[n / 2] : (v[n / 2 - 1] + v[n / 2]) / 2;
    }
    std::map<std::string, double> seconds; // the fastest repetition
    std::map<std::string, std::vector<double>> repetitions;
};

// The command line with the repetitions of the benchmarks taking turns (a flag given wins), so that
// a machine busy with other work weighs on all of them alike.
inline std::vector<char*> interleavedArguments(int argc, char** argv)
{
    static char interleave[] = "--benchmark_enable_random_interleaving=true";
    std::vector<char*> args(argv, argv + argc);
    args.insert(args.begin() + 1, interleave);
    return args;
}

} // namespace qz::bench

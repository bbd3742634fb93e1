// Records pictures in a loop into the recording folder of drive C (the folder given first) and
// writes one byte to its standard output after each image stored, until it is killed or has
// stored the number of images given second.
#include "RecordingFakes.h"
#include "TestJpeg.h"

#include <cstdio>
#include <cstdlib>
#include <unistd.h>

using namespace qz;
using namespace qz::test;

namespace {

class ReportingDisplay : public FakeDisplay {
public:
    void alertError(const std::string& text, bool stopRecording) override
    {
        std::fprintf(stderr, "banner: %s\n", text.c_str());
        std::exit(stopRecording ? 4 : 3);
    }
};

} // namespace

int main(int argc, char** argv)
{
    if (argc < 3) return 2;
    const Paths paths { PathSettings { argv[1], argv[1], DriveTable { { 'C', argv[1] } } } };
    const long limit = std::atol(argv[2]);

    FakeSource source;
    source.config.configured = 1;
    source.config.selected[0] = -1;
    source.config.drive[0] = "C:";
    source.config.reservePercent[0] = 100;
    FakeDiskMeter meter { paths };
    meter.drives['C'] = { 1'000'000'000'000 };
    SystemImageFileIo files;
    FakeStamper stamper;
    ReportingDisplay display;

    std::vector<std::vector<uint8_t>> pictures;
    for (int i = 0; i < 4; ++i)
        pictures.push_back(testJpeg(32 + 16 * i, 24 + 8 * i, static_cast<uint8_t>(40 * i)));

    ThreadFolderSizer sizer;
    ImageRecorder recorder(
        RecordingPorts { &paths, &source, &meter, &files, &stamper, &display, nullptr, &sizer });
    recorder.qzScanImageDisks(source.config, recordingSuffix("CRASH"));
    recorder.state().gLocalRecording = 1;
    for (long i = 0; i < limit; ++i) {
        const auto& picture = pictures[static_cast<std::size_t>(i) % pictures.size()];
        if (recorder.qzRecordImage(static_cast<uint8_t>(i % 32 + 1), picture) != -1) return 5;
        const char stored = 'x';
        if (::write(1, &stored, 1) != 1) return 6;
    }
    return 0;
}

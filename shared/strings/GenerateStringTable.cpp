// Turns a string table file (number<TAB>text per line, sorted by number, UTF-8) into C++.
//   qz_strings_gen <table.tsv> <out.cpp> <symbol> [--line-feeds]
// With --line-feeds the two characters "\n" in a text stand for a line feed. The text is taken
// as it stands otherwise: no quoting, blanks at either end belong to it. A malformed table stops
// the build with the line at fault.
#include "shared/Cp1252.h"

#include <cstdio>
#include <fstream>
#include <iostream>
#include <sstream>
#include <string>

namespace {

int fail(const std::string& file, int line, const std::string& why)
{
    std::cerr << file << ':' << line << ": " << why << '\n';
    return 1;
}

std::string cLiteral(const std::string& s)
{
    std::string out = "\"";
    for (unsigned char c : s) {
        if (c == '"' || c == '\\') {
            out += '\\';
            out += static_cast<char>(c);
        } else if (c >= 0x20 && c < 0x7F && c != '?') {
            out += static_cast<char>(c);
        } else {
            char buf[8];
            std::snprintf(buf, sizeof buf, "\\%03o", c);
            out += buf;
        }
    }
    return out + '"';
}

} // namespace

// GCC 12 at -O3 reports std::string's inlined copies here as overlapping (-Wrestrict) with
// impossible sizes: a known false positive of its string code (GCC bug 105329).
#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wrestrict"
#endif
int main(int argc, char** argv)
{
    if (argc < 4 || argc > 5 || (argc == 5 && std::string(argv[4]) != "--line-feeds")) {
        std::cerr << "usage: qz_strings_gen <table.tsv> <out.cpp> <symbol> [--line-feeds]\n";
        return 2;
    }
    const std::string inName = argv[1];
    const bool lineFeeds = argc == 5;
    std::ifstream in(inName, std::ios::binary);
    if (!in) return fail(inName, 0, "cannot open");

    std::ostringstream body;
    std::string line;
    int lineNo = 0;
    long last = -1;
    std::size_t count = 0;
    while (std::getline(in, line)) {
        ++lineNo;
        const auto tab = line.find('\t');
        if (tab == std::string::npos || tab == 0 || tab > 5)
            return fail(inName, lineNo, "expected number<TAB>text");
        long number = 0;
        for (std::size_t i = 0; i < tab; ++i) {
            if (line[i] < '0' || line[i] > '9') return fail(inName, lineNo, "the number is not a number");
            number = number * 10 + (line[i] - '0');
        }
        if (number > 32767) return fail(inName, lineNo, "text numbers are 16-bit");
        if (number <= last) return fail(inName, lineNo, "numbers must rise strictly");
        last = number;
        std::string text = line.substr(tab + 1);
        if (text.find('\r') != std::string::npos) return fail(inName, lineNo, "carriage return in the text");
        if (text.find('\t') != std::string::npos) return fail(inName, lineNo, "tab in the text");
        // Every text must survive the trip to Windows-1252: logs and records hold that.
        if (qz::cp1252ToUtf8(qz::utf8ToCp1252(text)) != text)
            return fail(inName, lineNo, "not UTF-8 text that Windows-1252 can hold");
        if (lineFeeds) {
            for (std::size_t p = text.find("\\n"); p != std::string::npos; p = text.find("\\n", p + 1))
                text.replace(p, 2, "\n");
        }
        body << "    { " << number << ", std::string_view(" << cLiteral(text) << ", " << text.size()
             << ") },\n";
        ++count;
    }
    if (count == 0) return fail(inName, lineNo, "empty table");

    const std::string symbol = argv[3];
    std::ostringstream out;
    out << "// Generated from " << inName << " by qz_strings_gen. Do not edit.\n"
        << "#include \"shared/strings/StringTableData.h\"\n\n"
        << "namespace qz::strings {\n\n"
        << "const TextEntry " << symbol << "[] = {\n"
        << body.str() << "};\n"
        << "const std::size_t " << symbol << "Count = " << count << ";\n\n"
        << "} // namespace qz::strings\n";

    const std::string outName = argv[2];
    std::ofstream o(outName, std::ios::binary | std::ios::trunc);
    o << out.str();
    return o ? 0 : fail(outName, 0, "cannot write");
}
#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic pop
#endif

// Writes the station's five sounds (SYSTEM\NORV_SD1.SYS to NORV_SD5.SYS) as 16-bit mono WAV data,
// for a fresh program folder: alert, chat, connect, disconnect and speaker.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <fstream>
#include <string>
#include <vector>

namespace {

// Samples per second. A tone's length in samples is its seconds times this, truncated, so 0.15 s
// gives 3307 samples.
constexpr int kRate = 22050;

struct Tone {
    double hz;
    double seconds;
};

// Writes low byte first, the little-endian order that WAV headers and samples use.
void put16(std::vector<uint8_t>& b, uint16_t v)
{
    b.push_back(static_cast<uint8_t>(v));
    b.push_back(static_cast<uint8_t>(v >> 8));
}

void put32(std::vector<uint8_t>& b, uint32_t v)
{
    put16(b, static_cast<uint16_t>(v));
    put16(b, static_cast<uint16_t>(v >> 16));
}

std::vector<uint8_t> wave(const std::vector<Tone>& tones)
{
    std::vector<int16_t> samples;
    for (const Tone& t : tones) {
        const int n = static_cast<int>(t.seconds * kRate);
        for (int i = 0; i < n; ++i) {
            // A short fade at both ends keeps the tones from clicking.
            const double edge = std::min({ 1.0, i / 200.0, (n - i) / 200.0 });
            // A tone of 0 Hz is a run of silence. Other tones are sines at 0.4 of full scale, so a
            // sample peaks near 13106.
            const double v = t.hz > 0 ? std::sin(2 * M_PI * t.hz * i / kRate) * 0.4 * edge : 0.0;
            samples.push_back(static_cast<int16_t>(v * 32767));
        }
    }
    // Two bytes per mono 16-bit sample.
    const uint32_t data = static_cast<uint32_t>(samples.size() * 2);
    std::vector<uint8_t> b;
    for (char c : std::string("RIFF")) b.push_back(static_cast<uint8_t>(c));
    // The RIFF size counts everything after this field: 36 header bytes from "WAVE" through the
    // data size field, plus the sample bytes.
    put32(b, 36 + data);
    for (char c : std::string("WAVEfmt ")) b.push_back(static_cast<uint8_t>(c));
    put32(b, 16);
    put16(b, 1); // PCM
    put16(b, 1); // mono
    put32(b, kRate);
    // Byte rate is the sample rate times 2 bytes. It is followed by a block alignment of 2 and 16
    // bits per sample.
    put32(b, kRate * 2);
    put16(b, 2);
    put16(b, 16);
    for (char c : std::string("data")) b.push_back(static_cast<uint8_t>(c));
    put32(b, data);
    for (int16_t s : samples)
        put16(b, static_cast<uint16_t>(s));
    return b;
}

} // namespace

int main(int argc, char** argv)
{
    // Without exactly one folder argument, it exits with 2.
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s <folder>\n", argv[0]);
        return 2;
    }
    const std::vector<std::vector<Tone>> sounds = {
        { { 880, 0.15 }, { 0, 0.05 }, { 660, 0.15 }, { 0, 0.15 } }, // alert (repeated while it lasts)
        { { 1200, 0.08 }, { 0, 0.04 }, { 1500, 0.08 } }, // chat
        { { 523, 0.12 }, { 659, 0.12 }, { 784, 0.2 } }, // connect
        { { 784, 0.12 }, { 659, 0.12 }, { 523, 0.2 } }, // disconnect
        { { 440, 0.3 } }, // speaker
    };
    for (size_t i = 0; i < sounds.size(); ++i) {
        // Sound i goes to file number i+1, so the alert is NORV_SD1.SYS and the speaker tone is
        // NORV_SD5.SYS.
        const std::string path = std::string(argv[1]) + "/NORV_SD" + std::to_string(i + 1) + ".SYS";
        const std::vector<uint8_t> bytes = wave(sounds[i]);
        std::ofstream out(path, std::ios::binary | std::ios::trunc);
        out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
        // A failed open or write stops at that file with exit code 1. Files already written stay
        // in place.
        if (!out) {
            std::fprintf(stderr, "cannot write %s\n", path.c_str());
            return 1;
        }
    }
    return 0;
}

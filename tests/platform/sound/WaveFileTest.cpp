/*
 * Feeds parseWave byte images built with the WaveBytes helpers and checks its results. Accepted
 * integer and float formats map to a sample kind, channel count and rate, and an extensible format
 * is resolved through its sub-format. Unrelated chunks are walked past, and the data is cut to
 * what the file holds and to whole frames. Malformed or unplayable inputs give an empty result,
 * and durationMs turns a byte count into milliseconds, rounding a part millisecond up.
 */
#include "platform/sound/WaveFile.h"
#include "platform/sound/WaveBytes.h"

#include <gtest/gtest.h>

namespace qz::test {
namespace {

TEST(WaveFile, ReadsTheFormatsAStationSoundMayHold)
{
    struct Case {
        uint16_t tag;
        uint16_t channels;
        uint16_t bits;
        WaveSampleKind kind;
    };
    // Tag 1 is read as an integer kind chosen by bit width, and tag 3 with 32 bits as Float32.
    const Case cases[] = {
        { 1, 1, 8, WaveSampleKind::Unsigned8 },
        { 1, 2, 16, WaveSampleKind::Signed16 },
        { 1, 2, 24, WaveSampleKind::Signed24 },
        { 1, 1, 32, WaveSampleKind::Signed32 },
        { 3, 2, 32, WaveSampleKind::Float32 },
    };
    for (const Case& c : cases) {
        std::vector<uint8_t> chunks;
        putChunk(chunks, "fmt ", fmtBody(c.tag, c.channels, 22050, c.bits));
        // Three frames of channels × bits / 8 bytes each: 2 × 24 / 8 = 6 bytes per frame, so 18
        // bytes, all of which must come back.
        putChunk(chunks, "data", std::vector<uint8_t>(c.channels * c.bits / 8 * 3, 1));
        const auto wave = parseWave(riffWave(chunks));
        ASSERT_TRUE(wave) << c.bits;
        EXPECT_EQ(wave->format.sample, c.kind);
        EXPECT_EQ(wave->format.channels, c.channels);
        EXPECT_EQ(wave->format.sampleRate, 22050u);
        EXPECT_EQ(wave->samples.size(), 3u * c.channels * c.bits / 8);
    }
}

TEST(WaveFile, ExtensibleFormatTakesItsSubFormat)
{
    // Tag 0xFFFE gives no sample kind by itself; the 16-byte base is followed by 22 extra bytes
    // whose sub-format decides the kind, which here must come out as Signed16.
    auto fmt = fmtBody(0xFFFE, 2, 44100, 16);
    putLe(fmt, 22, 2); // extra size
    putLe(fmt, 16, 2); // valid bits
    putLe(fmt, 3, 4); // channel mask
    putLe(fmt, 1, 2); // sub-format: PCM, then the rest of the GUID
    // 2 + 2 + 4 + 2 + 14 = 24 bytes after the size field; the sub-format field's 2 + 14 = 16 bytes
    // complete it.
    fmt.insert(fmt.end(), 14, 0);
    std::vector<uint8_t> chunks;
    putChunk(chunks, "fmt ", fmt);
    putChunk(chunks, "data", std::vector<uint8_t>(8, 0));
    const auto wave = parseWave(riffWave(chunks));
    ASSERT_TRUE(wave);
    EXPECT_EQ(wave->format.sample, WaveSampleKind::Signed16);
}

// Chunks before and between the ones needed, odd sizes with their pad byte, a data chunk that
// claims more than the file holds and a last frame cut short.
TEST(WaveFile, WalksOtherChunksAndCutsShortData)
{
    std::vector<uint8_t> chunks;
    putChunk(chunks, "LIST", { 1, 2, 3 }); // odd: padded
    putChunk(chunks, "fmt ", fmtBody(1, 2, 8000, 16));
    putChunk(chunks, "fact", { 0, 0, 0, 0 });
    chunks.insert(chunks.end(), { 'd', 'a', 't', 'a' });
    putLe(chunks, 1000, 4); // claims 1000 bytes
    // A frame is 2 channels × 2 bytes = 4, so the 10 bytes give two whole frames and 2 leftover
    // bytes; parseWave ignores the claimed 1000 and drops the leftover bytes, leaving 8.
    chunks.insert(chunks.end(), 10, 7); // holds 10: two whole frames of 4 bytes
    const auto wave = parseWave(riffWave(chunks));
    ASSERT_TRUE(wave);
    EXPECT_EQ(wave->samples, std::vector<uint8_t>(8, 7));
}

TEST(WaveFile, RefusesWhatIsNotPlayableWaveData)
{
    std::vector<uint8_t> noData;
    putChunk(noData, "fmt ", fmtBody(1, 1, 8000, 16));
    std::vector<uint8_t> noFormat;
    putChunk(noFormat, "data", { 0, 0 });
    std::vector<uint8_t> adpcm;
    putChunk(adpcm, "fmt ", fmtBody(2, 1, 8000, 4));
    putChunk(adpcm, "data", { 0, 0 });
    std::vector<uint8_t> noChannels;
    putChunk(noChannels, "fmt ", fmtBody(1, 0, 8000, 16));
    putChunk(noChannels, "data", { 0, 0 });
    std::vector<uint8_t> shortFormat;
    // Only tag and channel count, 4 bytes, with no rate, byte rate, alignment or bit width.
    putChunk(shortFormat, "fmt ", { 1, 0, 1, 0 });
    putChunk(shortFormat, "data", { 0, 0 });
    auto badAlign = fmtBody(1, 2, 8000, 16);
    // Offset 12 is the low byte of the block size; 3 differs from the 2 × 16 / 8 = 4 bytes a frame
    // needs.
    badAlign[12] = 3;
    std::vector<uint8_t> misaligned;
    putChunk(misaligned, "fmt ", badAlign);
    putChunk(misaligned, "data", { 0, 0, 0, 0 });

    const std::vector<std::pair<const char*, std::vector<uint8_t>>> cases = {
        { "empty", {} },
        { "not RIFF", std::vector<uint8_t>(64, 'x') },
        { "RIFF but not WAVE", { 'R', 'I', 'F', 'F', 4, 0, 0, 0, 'A', 'V', 'I', ' ' } },
        { "no data chunk", riffWave(noData) },
        { "no format chunk", riffWave(noFormat) },
        { "compressed format", riffWave(adpcm) },
        { "no channels", riffWave(noChannels) },
        { "format chunk too short", riffWave(shortFormat) },
        { "block size not the frame size", riffWave(misaligned) },
    };
    for (const auto& [name, bytes] : cases)
        EXPECT_FALSE(parseWave(bytes)) << name;
}

TEST(WaveFile, DurationOfTheSamplesLeft)
{
    // 8000 frames of 2 bytes at 8000 Hz make 16000 bytes, exactly one second.
    const auto wave = parseWave(pcm16Wave(8000, 8000));
    ASSERT_TRUE(wave);
    EXPECT_EQ(wave->durationMs(wave->samples.size()), 1000u);
    // One 2-byte frame at 8000 Hz lasts 0.125 ms, so durationMs rounds up, not down.
    EXPECT_EQ(wave->durationMs(2), 1u); // one frame still takes a millisecond
    EXPECT_EQ(wave->durationMs(0), 0u);
}

} // namespace
} // namespace qz::test

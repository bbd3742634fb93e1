#include "platform/sound/QtWaveAudio.h"
#include "platform/TempDir.h"
#include "platform/sound/WaveBytes.h"

#include <QCoreApplication>
#include <QDeadlineTimer>

#include <gtest/gtest.h>

#include <chrono>
#include <fstream>

namespace qz::test {
namespace {

class QtWaveAudioTest : public ::testing::Test {
protected:
    QtWaveAudioTest()
    {
        audio.onDone = [this](int code) { done.push_back(code); };
    }

    std::filesystem::path write(const std::string& name, const std::vector<uint8_t>& bytes)
    {
        const auto path = dir / name;
        std::ofstream(path, std::ios::binary)
            .write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
        return path;
    }

    // Lets queued notifications through; never waits for time to pass.
    void settle()
    {
        for (int i = 0; i < 20; ++i)
            QCoreApplication::processEvents();
    }

    TempDir dir;
    QtWaveAudio audio;
    std::vector<int> done;
};

// The station's sound files are wave data under another name. A sound with no samples left ends
// at once, with or without a sound device.
TEST_F(QtWaveAudioTest, PlaysASysFileToItsEndAndAgainAfterRewinding)
{
    ASSERT_TRUE(audio.open(write("NORV_SD1.SYS", pcm16Wave(0))));
    ASSERT_TRUE(audio.play());
    EXPECT_TRUE(done.empty()) << "the end is told from the event loop, not from inside Play";
    settle();
    EXPECT_EQ(done, std::vector<int>({ WaveNotifySuccessful }));

    ASSERT_TRUE(audio.prev());
    ASSERT_TRUE(audio.play());
    settle();
    EXPECT_EQ(done, std::vector<int>({ WaveNotifySuccessful, WaveNotifySuccessful }));
}

TEST_F(QtWaveAudioTest, CloseAndReopenDropAPendingEnd)
{
    const auto file = write("NORV_SD2.SYS", pcm16Wave(0));
    ASSERT_TRUE(audio.open(file));
    audio.play();
    audio.close();
    settle();
    EXPECT_TRUE(done.empty());
    EXPECT_FALSE(audio.play()) << "nothing is open after Close";

    ASSERT_TRUE(audio.open(file));
    audio.play();
    ASSERT_TRUE(audio.open(file)); // a second Open closes the first file
    settle();
    EXPECT_TRUE(done.empty());
}

TEST_F(QtWaveAudioTest, FilesThatAreNotWaveDataDoNotOpen)
{
    EXPECT_FALSE(audio.open(dir / "missing.SYS"));
    EXPECT_FALSE(audio.open(write("NORV_SD3.SYS", std::vector<uint8_t>(100, 'x'))));
    EXPECT_FALSE(audio.play());
    EXPECT_FALSE(audio.prev());
}

// What a test output does with the samples it is given, from the event loop as a device would.
enum class Plays { All, FailsToStart, FailsPartWay, FailsAtTheEnd };

class FakeOutput final : public WaveOutput {
public:
    FakeOutput(Plays plays, QByteArray& played)
        : plays_(plays)
        , played_(played)
    {
    }
    bool start(QIODevice* source) override
    {
        if (plays_ == Plays::FailsToStart) return false;
        QMetaObject::invokeMethod(
            &context_,
            [this, source] {
                played_ += source->read(
                    plays_ == Plays::FailsPartWay ? source->bytesAvailable() / 2 : source->bytesAvailable());
                const auto& told = plays_ == Plays::All ? onDrained : onFailed;
                if (told) told();
            },
            Qt::QueuedConnection);
        return true;
    }
    void stop() override { QCoreApplication::removePostedEvents(&context_); }

private:
    Plays plays_;
    QByteArray& played_;
    QObject context_; // what is queued goes with the output
};

class WaveOutputTest : public QtWaveAudioTest {
protected:
    WaveOutputTest()
    {
        withOutput.onDone = [this](int code) { done.push_back(code); };
    }

    // Lets the event loop run until `n` ends were told; a sound that plays silently takes its time.
    bool ended(size_t n)
    {
        const QDeadlineTimer deadline(std::chrono::minutes(2));
        while (done.size() < n && !deadline.hasExpired())
            QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 50);
        settle(); // nothing more is told after it
        return done.size() == n;
    }

    Plays plays = Plays::All;
    QByteArray played;
    QtWaveAudio withOutput { nullptr,
        [this](const QAudioFormat&) { return std::make_unique<FakeOutput>(plays, played); } };
};

// A 16-bit mono wave whose samples are 0, 1, 2 ... and that lasts a millisecond or two.
std::vector<uint8_t> countingWave(std::vector<uint8_t>* samples = nullptr)
{
    std::vector<uint8_t> data;
    for (int i = 0; i < 64; ++i)
        data.push_back(static_cast<uint8_t>(i));
    if (samples) *samples = data;
    std::vector<uint8_t> chunks;
    putChunk(chunks, "fmt ", fmtBody(1, 1, 32000, 16));
    putChunk(chunks, "data", data);
    return riffWave(chunks);
}

// An output that fails instead of finishing still ends its sound (the rest plays silently), so
// the station does not wait for ever and drop every later sound; the next sound goes to the
// device again and plays whole.
TEST_F(WaveOutputTest, AnOutputThatFailsStillEndsItsSound)
{
    std::vector<uint8_t> samples;
    const auto file = write("NORV_SD2.SYS", countingWave(&samples));
    const QByteArray whole(
        reinterpret_cast<const char*>(samples.data()), static_cast<qsizetype>(samples.size()));
    for (const Plays failure : { Plays::FailsToStart, Plays::FailsPartWay, Plays::FailsAtTheEnd }) {
        const int which = static_cast<int>(failure);
        done.clear();
        plays = failure;
        ASSERT_TRUE(withOutput.open(file)) << which;
        ASSERT_TRUE(withOutput.hasDevice()) << which;
        ASSERT_TRUE(withOutput.play()) << which;
        ASSERT_TRUE(ended(1)) << which;
        EXPECT_EQ(done, std::vector<int>({ WaveNotifySuccessful })) << which;
        EXPECT_FALSE(withOutput.hasDevice()) << which;

        plays = Plays::All;
        played.clear();
        ASSERT_TRUE(withOutput.open(file)) << which;
        ASSERT_TRUE(withOutput.play()) << which;
        ASSERT_TRUE(ended(2)) << which;
        EXPECT_EQ(played, whole) << which;
    }
}

// The player is kept from one sound to the next: each file it refuses, and each it takes that
// holds no samples, leaves it as it was, and a good file after it plays whole and ends once.
TEST_F(WaveOutputTest, AGoodFileAfterEachDamagedOnePlaysWhole)
{
    std::vector<uint8_t> samples;
    const auto good = countingWave(&samples);
    const QByteArray whole(
        reinterpret_cast<const char*>(samples.data()), static_cast<qsizetype>(samples.size()));
    const auto withFormat = [](const std::vector<uint8_t>& format, const std::vector<uint8_t>& data) {
        std::vector<uint8_t> chunks;
        putChunk(chunks, "fmt ", format);
        putChunk(chunks, "data", data);
        return riffWave(chunks);
    };
    auto misaligned = fmtBody(1, 1, 32000, 16);
    misaligned[12] = 3;
    std::vector<uint8_t> noData;
    putChunk(noData, "fmt ", fmtBody(1, 1, 32000, 16));
    struct Case {
        const char* name;
        std::vector<uint8_t> bytes;
        bool opens; // and plays nothing
    };
    const Case cases[] = {
        { "empty", {}, false },
        { "header cut", std::vector<uint8_t>(good.begin(), good.begin() + 10), false },
        { "header cut in the format", std::vector<uint8_t>(good.begin(), good.begin() + 30), false },
        { "not WAVE", { 'R', 'I', 'F', 'F', 4, 0, 0, 0, 'A', 'V', 'I', ' ' }, false },
        { "compressed format", withFormat(fmtBody(2, 1, 8000, 4), { 0, 0 }), false },
        { "12-bit samples", withFormat(fmtBody(1, 1, 8000, 12), { 0, 0 }), false },
        { "no channels", withFormat(fmtBody(1, 0, 8000, 16), { 0, 0 }), false },
        { "no sample rate", withFormat(fmtBody(1, 1, 0, 16), { 0, 0 }), false },
        { "block size not the frame size", withFormat(misaligned, { 0, 0 }), false },
        { "no data chunk", riffWave(noData), false },
        { "zero-length data", withFormat(fmtBody(1, 1, 32000, 16), {}), true },
        { "data shorter than a frame", withFormat(fmtBody(1, 1, 32000, 16), { 7 }), true },
    };
    const auto goodFile = write("good.SYS", good);
    for (const Case& c : cases) {
        done.clear();
        played.clear();
        ASSERT_TRUE(withOutput.open(goodFile)) << c.name; // a file open before the damaged one
        EXPECT_EQ(withOutput.open(write("NORV_SD3.SYS", c.bytes)), c.opens) << c.name;
        if (c.opens) {
            ASSERT_TRUE(withOutput.play()) << c.name;
            ASSERT_TRUE(ended(1)) << c.name;
        } else {
            EXPECT_FALSE(withOutput.play()) << c.name;
        }
        ASSERT_TRUE(withOutput.open(goodFile)) << c.name;
        ASSERT_TRUE(withOutput.play()) << c.name;
        ASSERT_TRUE(ended(c.opens ? 2 : 1)) << c.name;
        EXPECT_EQ(played, whole) << c.name;
        EXPECT_EQ(done, std::vector<int>(c.opens ? 2 : 1, WaveNotifySuccessful)) << c.name;
    }
    EXPECT_FALSE(withOutput.open(dir / "missing.SYS"));
    EXPECT_FALSE(withOutput.open(dir.path()));
    ASSERT_TRUE(withOutput.open(goodFile));
    ASSERT_TRUE(withOutput.play());
    ASSERT_TRUE(ended(done.size() + 1));
}

} // namespace
} // namespace qz::test

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}

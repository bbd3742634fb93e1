/*
 * Plays a parsed wave file by feeding a QBuffer over its converted PCM to a WaveOutput made for
 * that file's format. When there is no output, or it fails to start or while playing, a
 * single-shot timer runs for the time left in the buffer instead. Every end and every failure is
 * handled from the event loop through a queued call that carries the run number it started under,
 * and prev(), play() and close() bump run_ so that queued calls from earlier runs are dropped.
 * open() must come before play() or prev(); close() resets everything, and open() calls it first.
 */
#include "platform/sound/QtWaveAudio.h"

#include "platform/files/StateFile.h"

#include <QAudioDevice>
#include <QAudioFormat>
#include <QAudioSink>
#include <QMediaDevices>

#include <limits>

namespace qz {

namespace {

// Qt has no 24-bit samples: they go out as 32-bit ones.
QByteArray toPcm(const WaveData& wave, QAudioFormat& format)
{
    // Fills in the caller's format as it converts, so the output is picked for the samples
    // actually produced.
    format.setChannelCount(wave.format.channels);
    format.setSampleRate(static_cast<int>(wave.format.sampleRate));
    const auto* data = reinterpret_cast<const char*>(wave.samples.data());
    const auto size = static_cast<qsizetype>(wave.samples.size());
    switch (wave.format.sample) {
    case WaveSampleKind::Unsigned8:
        format.setSampleFormat(QAudioFormat::UInt8);
        return QByteArray(data, size);
    case WaveSampleKind::Signed16:
        format.setSampleFormat(QAudioFormat::Int16);
        return QByteArray(data, size);
    case WaveSampleKind::Signed32:
        format.setSampleFormat(QAudioFormat::Int32);
        return QByteArray(data, size);
    case WaveSampleKind::Float32:
        format.setSampleFormat(QAudioFormat::Float);
        return QByteArray(data, size);
    case WaveSampleKind::Signed24:
        break;
    }
    // Each 3-byte little-endian sample gets a zero low byte, so 01 02 03 becomes 00 01 02 03: the
    // 24 bits fill the top of a little-endian 32-bit sample, scaled by 256.
    format.setSampleFormat(QAudioFormat::Int32);
    QByteArray out;
    out.reserve(size / 3 * 4);
    // Any trailing bytes short of a whole sample are dropped.
    for (qsizetype i = 0; i + 3 <= size; i += 3) {
        out.append('\0');
        out.append(data[i]);
        out.append(data[i + 1]);
        out.append(data[i + 2]);
    }
    return out;
}

class SinkOutput final : public WaveOutput {
public:
    SinkOutput(const QAudioDevice& device, const QAudioFormat& format)
        : sink_(device, format)
    {
        // With sink_ as the connection context, the lambda goes away with the sink. Idle means the
        // source ran dry; Stopped with an error means the device failed.
        QObject::connect(&sink_, &QAudioSink::stateChanged, &sink_, [this](QAudio::State state) {
            if (stopping_) return;
            if (state == QAudio::IdleState) {
                if (onDrained) onDrained();
            } else if (state == QAudio::StoppedState && sink_.error() != QAudio::NoError) {
                if (onFailed) onFailed();
            }
        });
    }
    bool start(QIODevice* source) override
    {
        sink_.start(source);
        return sink_.state() != QAudio::StoppedState;
    }
    void stop() override
    {
        // The stop asked for is no failure of the device.
        stopping_ = true;
        sink_.stop();
        stopping_ = false;
    }

private:
    QAudioSink sink_;
    bool stopping_ = false;
};

} // namespace

WaveOutputs defaultWaveOutputs()
{
    return [](const QAudioFormat& format) -> std::unique_ptr<WaveOutput> {
        // A null output means the file plays silently on the timer.
        const QAudioDevice device = QMediaDevices::defaultAudioOutput();
        if (device.isNull() || !device.isFormatSupported(format)) return nullptr;
        return std::make_unique<SinkOutput>(device, format);
    };
}

QtWaveAudio::QtWaveAudio(QObject* parent, WaveOutputs outputs)
    : QObject(parent)
    , outputs_(std::move(outputs))
{
    // The timer moves the buffer to its end first, so a later play() sees nothing left and does
    // not start the output again.
    silent_.setSingleShot(true);
    connect(&silent_, &QTimer::timeout, this, [this] {
        buffer_.seek(buffer_.size());
        reachedEnd();
    });
}

QtWaveAudio::~QtWaveAudio()
{
    // Cleared first so that no completion callback reaches the owner during teardown.
    onDone = nullptr;
    close();
}

bool QtWaveAudio::open(const std::filesystem::path& file)
{
    // Closing first means a failed open leaves nothing open.
    close();
    const auto bytes = readWholeFile(file, stateFileOptions(kWaveFileMaxSize));
    if (!bytes) return false;
    auto wave = parseWave(*bytes);
    if (!wave) return false;
    wave_ = std::move(*wave);
    QAudioFormat format;
    pcm_ = toPcm(wave_, format);
    buffer_.setData(pcm_);
    buffer_.open(QIODevice::ReadOnly);
    // A new output is made for each file, because the format can differ from file to file.
    output_ = outputs_ ? outputs_(format) : nullptr;
    if (output_) {
        output_->onDrained = [this] {
            // Reports that arrive while not playing are ignored.
            if (playing_) reachedEnd();
        };
        output_->onFailed = [this] {
            if (playing_) outputFailed();
        };
    }
    open_ = true;
    return true;
}

bool QtWaveAudio::play()
{
    if (!open_) return false;
    if (playing_) return true;
    playing_ = true;
    // A new run number turns away any end still queued from before.
    ++run_;
    // With nothing left in the buffer, the timer gets 0 ms and the completion still comes.
    if (output_ && !buffer_.atEnd())
        startOutput();
    else
        startSilent();
    return true;
}

bool QtWaveAudio::prev()
{
    if (!open_) return false;
    // The run is bumped even while paused, so a queued end from the last run cannot stop a later
    // play.
    ++run_;
    if (!playing_) {
        buffer_.seek(0);
        return true;
    }
    if (output_) {
        // The output is stopped before rewinding so it restarts from position 0.
        output_->stop();
        buffer_.seek(0);
        startOutput();
    } else {
        buffer_.seek(0);
        startSilent();
    }
    return true;
}

void QtWaveAudio::close()
{
    // The new run number makes any queued end or failure drop, so no notification follows a close.
    ++run_;
    playing_ = false;
    silent_.stop();
    if (output_) {
        output_->stop();
        output_.reset();
    }
    buffer_.close();
    buffer_.setData(QByteArray());
    pcm_.clear();
    wave_ = WaveData {};
    open_ = false;
}

void QtWaveAudio::startOutput()
{
    // A failed start takes the same path as a failure during playback: silence for the rest of the
    // file.
    if (!output_->start(&buffer_)) outputFailed();
}

void QtWaveAudio::startSilent()
{
    // Time left is computed from the unread bytes and rounded up. For 16-bit stereo at 44100 Hz
    // (176400 bytes per second), 88200 bytes left gives 500 ms. The result is clamped to int.
    const uint64_t ms = wave_.durationMs(static_cast<std::size_t>(buffer_.size() - buffer_.pos()));
    silent_.start(static_cast<int>(std::min<uint64_t>(ms, std::numeric_limits<int>::max())));
}

void QtWaveAudio::reachedEnd()
{
    // The device's state change is delivered while it is still busy: stopping it and telling the
    // station wait for the event loop.
    const uint64_t run = run_;
    QMetaObject::invokeMethod(
        this,
        [this, run] {
            // A rewind, a close or a new play since this call was queued makes it stale.
            if (run != run_ || !playing_) return;
            playing_ = false;
            if (output_) output_->stop();
            if (onDone) onDone(WaveNotifySuccessful);
        },
        Qt::QueuedConnection);
}

void QtWaveAudio::outputFailed()
{
    // An output that failed would never tell the end, and the station would wait for it for
    // ever: the rest of the file plays silently, and the next file tries the device again. The
    // output is let go from the event loop, never from inside its own signal.
    const uint64_t run = run_;
    QMetaObject::invokeMethod(
        this,
        [this, run] {
            // An output already let go by an earlier queued failure leaves nothing to do. The
            // silent part then runs from the buffer position the output had read up to.
            if (run != run_ || !playing_ || !output_) return;
            output_->stop();
            output_.reset();
            startSilent();
        },
        Qt::QueuedConnection);
}

} // namespace qz

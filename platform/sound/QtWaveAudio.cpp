#include "platform/sound/QtWaveAudio.h"

#include "platform/files/StateFile.h"

#include <QAudioDevice>
#include <QAudioFormat>
#include <QAudioSink>
#include <QMediaDevices>

#include <fstream>
#include <iterator>
#include <limits>

namespace qz {

namespace {

// Qt has no 24-bit samples: they go out as 32-bit ones.
QByteArray toPcm(const WaveData& wave, QAudioFormat& format)
{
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
    format.setSampleFormat(QAudioFormat::Int32);
    QByteArray out;
    out.reserve(size / 3 * 4);
    for (qsizetype i = 0; i + 3 <= size; i += 3) {
        out.append('\0');
        out.append(data[i]);
        out.append(data[i + 1]);
        out.append(data[i + 2]);
    }
    return out;
}

} // namespace

QtWaveAudio::QtWaveAudio(QObject* parent)
    : QObject(parent)
{
    silent_.setSingleShot(true);
    connect(&silent_, &QTimer::timeout, this, [this] {
        buffer_.seek(buffer_.size());
        reachedEnd();
    });
}

QtWaveAudio::~QtWaveAudio()
{
    onDone = nullptr;
    close();
}

bool QtWaveAudio::open(const std::filesystem::path& file)
{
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
    const QAudioDevice device = QMediaDevices::defaultAudioOutput();
    if (!device.isNull() && device.isFormatSupported(format)) {
        sink_ = std::make_unique<QAudioSink>(device, format);
        connect(sink_.get(), &QAudioSink::stateChanged, this, [this](QAudio::State state) {
            if (state == QAudio::IdleState && playing_) reachedEnd();
        });
    }
    open_ = true;
    return true;
}

bool QtWaveAudio::play()
{
    if (!open_) return false;
    if (playing_) return true;
    playing_ = true;
    ++run_;
    if (sink_ && !buffer_.atEnd())
        sink_->start(&buffer_);
    else
        startSilent();
    return true;
}

bool QtWaveAudio::prev()
{
    if (!open_) return false;
    ++run_;
    if (!playing_) {
        buffer_.seek(0);
        return true;
    }
    if (sink_) {
        sink_->stop();
        buffer_.seek(0);
        sink_->start(&buffer_);
    } else {
        buffer_.seek(0);
        startSilent();
    }
    return true;
}

void QtWaveAudio::close()
{
    ++run_;
    playing_ = false;
    silent_.stop();
    if (sink_) {
        sink_->stop();
        sink_.reset();
    }
    buffer_.close();
    buffer_.setData(QByteArray());
    pcm_.clear();
    wave_ = WaveData {};
    open_ = false;
}

void QtWaveAudio::startSilent()
{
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
            if (run != run_ || !playing_) return;
            playing_ = false;
            if (sink_) sink_->stop();
            if (onDone) onDone(WaveNotifySuccessful);
        },
        Qt::QueuedConnection);
}

} // namespace qz

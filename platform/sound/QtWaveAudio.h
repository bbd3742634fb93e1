// The wave-audio control on Qt Multimedia: the file's samples played through the default audio
// output; without one (or when it cannot take the file's format, or fails while playing) a timer
// stands in for the playing, so the completion comes when the sound would have ended.
#pragma once

#include "platform/sound/WaveAudio.h"
#include "platform/sound/WaveFile.h"

#include <QAudioFormat>
#include <QBuffer>
#include <QByteArray>
#include <QObject>
#include <QTimer>

#include <functional>
#include <memory>

namespace qz {

// Where an open file's samples go.
class WaveOutput {
public:
    virtual ~WaveOutput() = default;
    // Plays the samples of `source` from its current place; false when the output cannot start.
    virtual bool start(QIODevice* source) = 0;
    virtual void stop() = 0;

    // From the event loop (possibly from inside the output's own signal): all of the source has
    // been played, or the output failed and stopped.
    std::function<void()> onDrained;
    std::function<void()> onFailed;
};

// The output for samples of a format; null when there is none that takes it.
using WaveOutputs = std::function<std::unique_ptr<WaveOutput>(const QAudioFormat& format)>;

// The system's default audio output.
WaveOutputs defaultWaveOutputs();

class QtWaveAudio final : public QObject, public WaveAudio {
    Q_OBJECT
public:
    explicit QtWaveAudio(QObject* parent = nullptr, WaveOutputs outputs = defaultWaveOutputs());
    ~QtWaveAudio() override;

    bool open(const std::filesystem::path& file) override;
    bool play() override;
    bool prev() override;
    void close() override;

    // Whether the open file goes to a sound device (false: it plays silently).
    bool hasDevice() const { return output_ != nullptr; }

private:
    void startOutput();
    void startSilent();
    void reachedEnd();
    void outputFailed();

    WaveOutputs outputs_;
    WaveData wave_;
    QByteArray pcm_;
    QBuffer buffer_;
    std::unique_ptr<WaveOutput> output_;
    QTimer silent_;
    bool open_ = false;
    bool playing_ = false;
    // Playing that was stopped, rewound or closed may still have its end queued; a stale end is
    // recognised by its number and dropped.
    uint64_t run_ = 0;
};

} // namespace qz

// The wave-audio control on Qt Multimedia: the file's samples played through the default audio
// output; without one (or when it cannot take the file's format) a timer stands in for the
// playing, so the completion comes when the sound would have ended.
#pragma once

#include "platform/sound/WaveAudio.h"
#include "platform/sound/WaveFile.h"

#include <QBuffer>
#include <QByteArray>
#include <QObject>
#include <QTimer>

#include <memory>

class QAudioSink;

namespace qz {

class QtWaveAudio final : public QObject, public WaveAudio {
    Q_OBJECT
public:
    explicit QtWaveAudio(QObject* parent = nullptr);
    ~QtWaveAudio() override;

    bool open(const std::filesystem::path& file) override;
    bool play() override;
    bool prev() override;
    void close() override;

    // Whether the open file goes to a sound device (false: it plays silently).
    bool hasDevice() const { return sink_ != nullptr; }

private:
    void startSilent();
    void reachedEnd();

    WaveData wave_;
    QByteArray pcm_;
    QBuffer buffer_;
    std::unique_ptr<QAudioSink> sink_;
    QTimer silent_;
    bool open_ = false;
    bool playing_ = false;
    // Playing that was stopped, rewound or closed may still have its end queued; a stale end is
    // recognised by its number and dropped.
    uint64_t run_ = 0;
};

} // namespace qz

// Reads an AVI clip back with libavformat: what its one video stream holds, for tests that check
// what the writer made. Link PkgConfig::FFMPEG.
#pragma once

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
}

#include <string>

namespace qz::test {

struct AviProbe {
    bool opened = false; // the file opened as AVI with a video stream
    std::string format;
    std::string codec;
    int width = 0;
    int height = 0;
    int frames = 0; // video packets read to the end
};

inline AviProbe probeAvi(const std::string& file)
{
    AviProbe probe;
    AVFormatContext* f = nullptr;
    if (avformat_open_input(&f, ("file:" + file).c_str(), nullptr, nullptr) < 0) return probe;
    if (avformat_find_stream_info(f, nullptr) >= 0) {
        const int video = av_find_best_stream(f, AVMEDIA_TYPE_VIDEO, -1, -1, nullptr, 0);
        if (video >= 0) {
            const AVCodecParameters* p = f->streams[video]->codecpar;
            probe.opened = true;
            probe.format = f->iformat->name;
            probe.codec = avcodec_get_name(p->codec_id);
            probe.width = p->width;
            probe.height = p->height;
            AVPacket* packet = av_packet_alloc();
            while (av_read_frame(f, packet) >= 0) {
                if (packet->stream_index == video) ++probe.frames;
                av_packet_unref(packet);
            }
            av_packet_free(&packet);
        }
    }
    avformat_close_input(&f);
    return probe;
}

} // namespace qz::test

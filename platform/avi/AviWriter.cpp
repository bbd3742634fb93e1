/*
 * Writes AVI clips of MPEG-4 video through FFmpeg. FfmpegAviWriter holds at most one Clip.
 * startFile opens its ReplacingFile and an output context whose I/O goes to that file's descriptor
 * through writeOut and seekTo. The first frame fixes the encoder's size, quality and rate and
 * writes the header. Each frame is converted from RGB or BGR to YUV 4:2:0 and encoded, and
 * stopFile drains the encoder, writes the trailer and commits the file under its name.
 */
#include "platform/avi/AviWriter.h"

#include "platform/imaging/FileBytes.h"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/imgutils.h>
#include <libswscale/swscale.h>
}

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <optional>
#include <sys/stat.h>
#include <unistd.h>

namespace qz {

int aviQuantiserFor(int quality)
{
    // Quality 0..100 maps linearly onto quantiser 31..2, so a lower quantiser means finer output.
    // 100 gives 2, 0 gives 31, and 75 gives 2 + 25 × 0.29 = 9.25, which rounds to 9.
    const double q = 2 + (100 - std::clamp(quality, 0, 100)) * 29.0 / 100;
    return std::clamp(static_cast<int>(std::nearbyint(q)), 2, 31);
}

namespace {

constexpr int kEmptyClipSide = 16;
constexpr int kEmptyClipRate = 5;

constexpr int kIoBufferSize = 64 * 1024;

struct FormatCloser {
    void operator()(AVFormatContext* f) const { avformat_free_context(f); }
};
struct IoCloser {
    void operator()(AVIOContext* io) const
    {
        // The I/O buffer is freed on its own before the context, because freeing the context does
        // not free it.
        av_freep(&io->buffer);
        avio_context_free(&io);
    }
};
struct CodecCloser {
    void operator()(AVCodecContext* c) const { avcodec_free_context(&c); }
};
struct FrameCloser {
    void operator()(AVFrame* f) const { av_frame_free(&f); }
};
struct PacketCloser {
    void operator()(AVPacket* p) const { av_packet_free(&p); }
};
struct ScalerCloser {
    void operator()(SwsContext* s) const { sws_freeContext(s); }
};

// One open clip: the file from its start, the encoder and stream from its first frame. The clip
// is written under a name of its own beside the one chosen and takes that name when it is
// finished: the name is chosen long before the clip is written, and whatever is put there
// meanwhile (a link to another file) is replaced, never written through.
class Clip {
public:
    bool open(const std::string& fileName)
    {
        struct stat st { };
        // lstat does not follow a link, so only a real directory is refused; a link at the name is
        // later replaced.
        if (::lstat(fileName.c_str(), &st) == 0 && S_ISDIR(st.st_mode)) return false;
        file_.emplace(fileName.c_str());
        if (!file_->open()) return false;
        AVFormatContext* f = nullptr;
        if (avformat_alloc_output_context2(&f, nullptr, "avi", nullptr) < 0 || !f) return false;
        format_.reset(f);
        auto* buffer = static_cast<unsigned char*>(av_malloc(kIoBufferSize));
        if (!buffer) return false;
        io_.reset(avio_alloc_context(buffer, kIoBufferSize, 1, this, nullptr, &writeOut, &seekTo));
        if (!io_) {
            av_free(buffer);
            return false;
        }
        format_->pb = io_.get();
        // With custom I/O set, freeing the format context leaves pb to io_. io_ is declared before
        // format_, so it is destroyed after format_.
        format_->flags |= AVFMT_FLAG_CUSTOM_IO;
        return true;
    }

    bool add(const PixelView& picture, int quality, int framesPerSecond)
    {
        if (!picture.data || !validPictureSize(picture.width, picture.height)) return false;
        // Only the first frame's size, quality and rate shape the stream. Later quality and rate
        // arguments are ignored, and later pictures of another size are scaled to the encoder's
        // size.
        if (!encoder_ && !begin(picture.width, picture.height, quality, framesPerSecond)) return false;
        // The encoder may still hold a reference to the frame's buffers from the last send.
        if (av_frame_make_writable(frame_.get()) < 0) return false;
        const AVPixelFormat source = picture.order == ChannelOrder::Bgr ? AV_PIX_FMT_BGR24 : AV_PIX_FMT_RGB24;
        // The cached context is reused while the sizes and source order stay the same, and rebuilt
        // otherwise.
        scaler_.reset(sws_getCachedContext(scaler_.release(), picture.width, picture.height, source,
            encoder_->width, encoder_->height, AV_PIX_FMT_YUV420P, SWS_BILINEAR, nullptr, nullptr, nullptr));
        if (!scaler_) return false;
        const uint8_t* planes[1] = { picture.data };
        const int strides[1] = { static_cast<int>(picture.stride) };
        sws_scale(scaler_.get(), planes, strides, 0, picture.height, frame_->data, frame_->linesize);
        // Timestamps count frames in a time base of 1/rate.
        frame_->pts = nextPts_++;
        frame_->quality = encoder_->global_quality;
        return encode(frame_.get());
    }

    // Writes what is pending and the file's index, and gives the clip its name; false (and the
    // name left as it was) when any of it failed.
    bool finish()
    {
        bool ok = true;
        // A clip with no frames still gets a 16×16, 5 fps stream and a header, so a complete file
        // is written.
        if (!encoder_) ok = begin(kEmptyClipSide, kEmptyClipSide, 75, kEmptyClipRate);
        if (ok) ok = encode(nullptr);
        // The trailer is written only when a header was written, and a failure earlier in
        // finishing still fails the whole call.
        if (headerWritten_) ok = av_write_trailer(format_.get()) >= 0 && ok;
        avio_flush(io_.get());
        // The name is taken only when every step before succeeded and no write failed.
        return ok && io_->error == 0 && file_->commit();
    }

private:
    // The writer's output, to the clip's own file. (The buffer is const in later FFmpeg.)
    template <typename Byte>
    static int writeOut(void* opaque, Byte* data, int size)
    {
        const int fd = static_cast<Clip*>(opaque)->file_->fd();
        // Short writes are continued and EINTR is retried. A write of zero bytes is reported as
        // EIO.
        for (int put = 0; put < size;) {
            const ssize_t n = ::write(fd, data + put, static_cast<size_t>(size - put));
            if (n < 0 && errno == EINTR) continue;
            if (n <= 0) return AVERROR(n < 0 ? errno : EIO);
            put += static_cast<int>(n);
        }
        return size;
    }

    static int64_t seekTo(void* opaque, int64_t offset, int whence)
    {
        const int fd = static_cast<Clip*>(opaque)->file_->fd();
        // With AVSEEK_SIZE set, the caller wants the file's size, not a seek.
        if (whence & AVSEEK_SIZE) {
            struct stat st { };
            return ::fstat(fd, &st) == 0 ? static_cast<int64_t>(st.st_size) : AVERROR(errno);
        }
        // AVSEEK_FORCE is masked off, leaving only SEEK_SET, SEEK_CUR or SEEK_END for lseek.
        const off_t at = ::lseek(fd, static_cast<off_t>(offset), whence & ~AVSEEK_FORCE);
        return at < 0 ? AVERROR(errno) : static_cast<int64_t>(at);
    }

    bool begin(int width, int height, int quality, int framesPerSecond)
    {
        const AVCodec* codec = avcodec_find_encoder(AV_CODEC_ID_MPEG4);
        if (!codec) return false;
        AVStream* stream = avformat_new_stream(format_.get(), nullptr);
        encoder_.reset(avcodec_alloc_context3(codec));
        frame_.reset(av_frame_alloc());
        packet_.reset(av_packet_alloc());
        if (!stream || !encoder_ || !frame_ || !packet_) return false;
        const int rate = std::clamp(framesPerSecond, 1, 60);
        // 4:2:0 needs even sides, so each is rounded down to even with a floor of 2: 331×7 becomes
        // 330×6, and 1×1 becomes 2×2.
        encoder_->width = std::max(2, width & ~1);
        encoder_->height = std::max(2, height & ~1);
        encoder_->pix_fmt = AV_PIX_FMT_YUV420P;
        encoder_->time_base = { 1, rate };
        encoder_->framerate = { rate, 1 };
        encoder_->gop_size = 12;
        // QSCALE together with global_quality set to FF_QP2LAMBDA × quantiser keeps the quantiser
        // fixed rather than aiming at a bitrate.
        encoder_->flags |= AV_CODEC_FLAG_QSCALE;
        encoder_->global_quality = FF_QP2LAMBDA * aviQuantiserFor(quality);
        if (format_->oformat->flags & AVFMT_GLOBALHEADER) encoder_->flags |= AV_CODEC_FLAG_GLOBAL_HEADER;
        if (avcodec_open2(encoder_.get(), codec, nullptr) < 0) return false;
        if (avcodec_parameters_from_context(stream->codecpar, encoder_.get()) < 0) return false;
        stream->time_base = encoder_->time_base;
        stream_ = stream;
        frame_->format = encoder_->pix_fmt;
        frame_->width = encoder_->width;
        frame_->height = encoder_->height;
        if (av_frame_get_buffer(frame_.get(), 0) < 0) return false;
        // The header goes out only after the stream's parameters are copied from the opened
        // encoder.
        if (avformat_write_header(format_.get(), nullptr) < 0) return false;
        headerWritten_ = true;
        return true;
    }

    // Sends a frame (nullptr: the end) and writes every packet the encoder has ready.
    bool encode(AVFrame* frame)
    {
        if (!headerWritten_ || avcodec_send_frame(encoder_.get(), frame) < 0) return false;
        for (;;) {
            const int r = avcodec_receive_packet(encoder_.get(), packet_.get());
            // EAGAIN means the encoder wants more input; EOF follows the drain started by a
            // nullptr frame.
            if (r == AVERROR(EAGAIN) || r == AVERROR_EOF) return true;
            if (r < 0) return false;
            // The muxer may change the stream's time base when the header is written, so packets
            // are rescaled from the encoder's time base.
            av_packet_rescale_ts(packet_.get(), encoder_->time_base, stream_->time_base);
            packet_->stream_index = stream_->index;
            if (av_interleaved_write_frame(format_.get(), packet_.get()) < 0) return false;
        }
    }

    std::optional<ReplacingFile> file_;
    std::unique_ptr<AVIOContext, IoCloser> io_;
    std::unique_ptr<AVFormatContext, FormatCloser> format_;
    std::unique_ptr<AVCodecContext, CodecCloser> encoder_;
    std::unique_ptr<AVFrame, FrameCloser> frame_;
    std::unique_ptr<AVPacket, PacketCloser> packet_;
    std::unique_ptr<SwsContext, ScalerCloser> scaler_;
    // The stream belongs to format_ and is not freed on its own.
    AVStream* stream_ = nullptr;
    int64_t nextPts_ = 0;
    bool headerWritten_ = false;
};

class FfmpegAviWriter : public AviWriter {
public:
    FfmpegAviWriter() { av_log_set_level(AV_LOG_ERROR); }
    ~FfmpegAviWriter() override { stopFile(); }

    bool codecInstalled() const override
    {
        return avcodec_find_encoder(AV_CODEC_ID_MPEG4) && av_guess_format("avi", nullptr, nullptr);
    }

    void initLibrary() override { stopFile(); }

    bool startFile(const std::string& fileName) override
    {
        // Any open clip is finished first, and its result is dropped.
        stopFile();
        if (fileName.empty()) return false;
        auto clip = std::make_unique<Clip>();
        if (!clip->open(fileName)) return false;
        clip_ = std::move(clip);
        return true;
    }

    bool addFrameToFile(const PixelView& picture, int quality, int framesPerSecond) override
    {
        return clip_ && clip_->add(picture, quality, framesPerSecond);
    }

    bool stopFile() override
    {
        // Returns false when no clip is open; a clip that failed to finish is discarded all the
        // same.
        if (!clip_) return false;
        const bool named = clip_->finish();
        clip_.reset();
        return named;
    }

private:
    std::unique_ptr<Clip> clip_;
};

} // namespace

std::unique_ptr<AviWriter> makeFfmpegAviWriter()
{
    return std::make_unique<FfmpegAviWriter>();
}

} // namespace qz

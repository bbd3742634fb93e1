// The AVI writer: one clip at a time, initialised, started on a file, fed frames and stopped.
// Clips are AVI files of MPEG-4 Part 2 video (FFmpeg's encoder and muxer).
//
// - Every frame of a clip has the size of its first frame, rounded down to even sides (the codec
//   needs them); a later frame of another size is scaled to it.
// - The frame rate is the one given with the first frame (1 to 60 frames a second).
// - Quality 0 to 100 maps to the codec's fixed quantiser, q = 2 + (100 - quality) x 29 / 100
//   rounded: 100 gives 2 (best), 75 gives 9, 0 gives 31 (smallest).
// - A clip stopped before any frame is still a valid file: one video stream of 16 x 16 pixels at
//   5 frames a second with no frame.
#pragma once

#include "platform/imaging/Image.h"

#include <memory>
#include <string>

namespace qz {

class AviWriter {
public:
    virtual ~AviWriter() = default;

    // The MPEG-4 encoder and the AVI muxer are present.
    virtual bool codecInstalled() const = 0;
    // Forgets a clip left open without writing more to it.
    virtual void initLibrary() = 0;
    // Starts a clip for the file name and keeps it open; false when it cannot be created there
    // (a missing folder, a folder of that name). The clip replaces what has the name when it is
    // stopped, never writing through a link there.
    virtual bool startFile(const std::string& fileName) = 0;
    // Appends one frame to the open clip; false when none is open or encoding failed.
    virtual bool addFrameToFile(const PixelView& picture, int quality, int framesPerSecond) = 0;
    // Finishes and closes the open clip, which then takes its name; true when it did. A clip that
    // could not be written whole, or could not take its name, leaves the name as it was (false);
    // with none open, false.
    virtual bool stopFile() = 0;
};

std::unique_ptr<AviWriter> makeFfmpegAviWriter();

// Maps a quality of 0 to 100 to the MPEG-4 quantiser 2 to 31.
int aviQuantiserFor(int quality);

} // namespace qz

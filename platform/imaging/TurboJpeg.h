// What the TurboJPEG decodes of the imaging layer and of the camera frames share: a decompressor
// kept from picture to picture, and the reading of a picture's header.
#pragma once

#include <cstdint>
#include <span>

namespace qz {

struct JpegHeader {
    int width = 0;
    int height = 0;
    int subsampling = -1; // TJSAMP_*
    int colorspace = -1; // TJCS_*
};

// Whether a TurboJPEG call on that decompressor did its work: a warning (stray bytes before a
// marker, a corrupt tail) keeps what was read.
bool turboJpegSucceeded(int result, void* decompressor);

// Reads the frame header. A warning (a few stray bytes before a marker) keeps what was read, as
// the decodes take a picture that warns. False when the header was not read whole: damaged,
// tables alone, or a sampling TurboJPEG has no name for.
bool readJpegHeader(void* decompressor, std::span<const uint8_t> jpeg, JpegHeader& header);

// A TurboJPEG decompressor for one thread at a time.
class TurboJpegDecompressor {
public:
    TurboJpegDecompressor();
    ~TurboJpegDecompressor();
    TurboJpegDecompressor(const TurboJpegDecompressor&) = delete;
    TurboJpegDecompressor& operator=(const TurboJpegDecompressor&) = delete;

    // Null when none could be made.
    void* handle() const { return handle_; }
    // Makes a new handle when `ok` is false; returns `ok`.
    bool renewedAfter(bool ok);

private:
    void* handle_;
};

} // namespace qz

/*
 * Decodes BMP files into RGB pixels and encodes 24-bit ones. decodeBmp checks the 'BM' signature
 * and one of six info-header sizes. It then reads the dimensions and depth, builds channels for
 * 16- and 32-bit pixels or a palette for indexed depths, and checks that all rows lie inside the
 * file. Only then does it allocate out and convert each row to three bytes per pixel. encodeBmp
 * writes the reverse: a 14-byte file header, a 40-byte info header and bottom-up BGR rows.
 * channelOf and extract turn a bit-field mask into a shift and a width, and scale the field to 8
 * bits.
 */
#include "platform/imaging/Bmp.h"

#include "platform/imaging/Endian.h"

#include <bit>
#include <cstring>
#include <new>

namespace qz {
namespace {

// The file header holds the signature, the file size and, at byte 10, the offset of the pixel
// data.
constexpr size_t kFileHeaderSize = 14;

// Where one colour sits in a pixel word: the shift down to its lowest used bit and its width,
// capped at 8.
struct Channel {
    uint32_t mask = 0;
    int shift = 0;
    int bits = 0;
};

// For mask 0x7C00 there are 10 trailing zeros and 0x1F has 5 bits set, so shift is 10 and bits is
// 5. A 10-bit mask 0x3FF00000 gives shift 22 and bits 8. A zero mask leaves bits at 0, so that
// channel always reads 0.
Channel channelOf(uint32_t mask)
{
    Channel c;
    c.mask = mask;
    if (mask == 0) return c;
    c.shift = std::countr_zero(mask);
    c.bits = std::popcount(mask >> c.shift);
    if (c.bits > 8) { // keep the top 8 bits only
        c.shift += c.bits - 8;
        c.bits = 8;
    }
    return c;
}

// For a 5-bit field x = 31, the loop runs for have 0 and 5, giving out = (31 << 5) | 31 = 1023.
// total is (7 / 5 + 1) * 5 = 10, so the result is 1023 >> 2 = 255. For x = 16 the result is 528 >>
// 2 = 132. total is always bits times the loop count.
uint8_t extract(uint32_t v, const Channel& c)
{
    if (c.bits == 0) return 0;
    const uint32_t x = (v >> c.shift) & ((1u << c.bits) - 1);
    // Stretch n bits to 8 by repeating them (so all ones stays 255).
    uint32_t out = 0;
    for (int have = 0; have < 8; have += c.bits)
        out = (out << c.bits) | x;
    const int total = ((7 / c.bits) + 1) * c.bits;
    return static_cast<uint8_t>(out >> (total - 8));
}

} // namespace

bool decodeBmp(std::span<const uint8_t> file, RgbImage& out, int maxWidth, int maxHeight)
{
    out.reset();
    const uint8_t* f = file.data();
    const uint64_t size = file.size();
    // 26 bytes cover the file header plus the smallest (12-byte) info header. A longer header is
    // checked against the size before its fields are read.
    if (size < kFileHeaderSize + 12 || f[0] != 'B' || f[1] != 'M') return false;
    const uint64_t dataOffset = readLe32(f + 10);
    const uint8_t* h = f + kFileHeaderSize;
    const uint32_t headerSize = readLe32(h);
    if (headerSize != 12 && headerSize != 40 && headerSize != 52 && headerSize != 56 && headerSize != 108
        && headerSize != 124)
        return false;
    if (kFileHeaderSize + uint64_t(headerSize) > size) return false;

    int64_t width, height;
    uint32_t bits, compression = 0, coloursUsed = 0;
    // The 12-byte header has 16-bit unsigned sides and no compression or colour count, so both of
    // those stay 0.
    if (headerSize == 12) {
        width = readLe16(h + 4);
        height = readLe16(h + 6);
        bits = readLe16(h + 10);
    } else {
        width = readLe32s(h + 4);
        height = readLe32s(h + 8);
        bits = readLe16(h + 14);
        compression = readLe32(h + 16);
        coloursUsed = readLe32(h + 32);
    }
    // A negative height marks top-down rows. The height is an int64_t, so even the most negative
    // 32-bit value negates without overflow.
    const bool topDown = height < 0;
    const int64_t rows = topDown ? -height : height;
    if (!validPictureSize(width, rows, maxWidth, maxHeight)) return false;
    if (bits != 1 && bits != 4 && bits != 8 && bits != 16 && bits != 24 && bits != 32) return false;

    // Bit fields: inside the header from 52 bytes on, else right after a 40-byte header.
    Channel red, green, blue;
    uint64_t tableAt = kFileHeaderSize + headerSize;
    // Compression 3 and 6 are the bit-field modes; 6 adds an alpha mask, which is skipped. After a
    // 40-byte header the masks follow it, taking 12 or 16 bytes, and the palette offset moves past
    // them. From 52 bytes on, the header itself holds the masks at offset 40.
    if (compression == 3 || compression == 6) {
        if (bits != 16 && bits != 32) return false;
        const uint8_t* masks = h + 40;
        if (headerSize == 40) {
            const uint64_t n = compression == 6 ? 16 : 12;
            if (tableAt + n > size) return false;
            tableAt += n;
        }
        red = channelOf(readLe32(masks));
        green = channelOf(readLe32(masks + 4));
        blue = channelOf(readLe32(masks + 8));
    } else if (compression == 0) {
        if (bits == 16) {
            red = channelOf(0x7C00);
            green = channelOf(0x03E0);
            blue = channelOf(0x001F);
        } else if (bits == 32) {
            red = channelOf(0x00FF0000);
            green = channelOf(0x0000FF00);
            blue = channelOf(0x000000FF);
        }
    } else {
        return false;
    }

    // Colour table for the indexed depths; indices past its end read black.
    uint8_t palette[256][3] = {};
    // A count of 0, or one above 2^bits, means a full table: 4 bits with a count of 0 gives 16
    // entries of 4 bytes. Entries are stored B, G, R and copied reversed. Indices past the count
    // read the zeroed entries.
    if (bits <= 8) {
        const uint32_t entrySize = headerSize == 12 ? 3 : 4;
        const uint32_t most = 1u << bits;
        const uint32_t count = coloursUsed == 0 || coloursUsed > most ? most : coloursUsed;
        if (tableAt + uint64_t(count) * entrySize > size) return false;
        for (uint32_t i = 0; i < count; ++i) {
            const uint8_t* e = f + tableAt + uint64_t(i) * entrySize;
            palette[i][0] = e[2];
            palette[i][1] = e[1];
            palette[i][2] = e[0];
        }
    }

    // Each row is padded to a multiple of 4 bytes. For width 3 at 24 bits, (72 + 31) / 32 * 4 = 12
    // bytes. dataOffset is checked against size first, so size - dataOffset cannot wrap.
    const uint64_t stride = ((uint64_t(width) * bits + 31) / 32) * 4;
    if (dataOffset < kFileHeaderSize + headerSize || dataOffset > size
        || stride * uint64_t(rows) > size - dataOffset)
        return false;
    if (!out.allocate(int(width), int(rows), maxWidth, maxHeight)) return false;

    for (int64_t y = 0; y < rows; ++y) {
        // A bottom-up file stores the last picture row first.
        const uint8_t* s = f + dataOffset + stride * uint64_t(topDown ? y : rows - 1 - y);
        uint8_t* d = out.row(int(y));
        for (int64_t x = 0; x < width; ++x, d += 3) {
            switch (bits) {
            case 1:
            case 4:
            case 8: {
                // Indexed pixels are packed most significant first. At 4 bits, x = 3 gives bit 12,
                // so byte 1 with shift 8 - 4 - 4 = 0: the low nibble.
                const uint64_t bit = uint64_t(x) * bits;
                const unsigned shift = 8 - bits - unsigned(bit % 8);
                const unsigned index = (s[bit / 8] >> shift) & ((1u << bits) - 1);
                std::memcpy(d, palette[index], 3);
                break;
            }
            case 16: {
                const uint32_t v = readLe16(s + x * 2);
                d[0] = extract(v, red);
                d[1] = extract(v, green);
                d[2] = extract(v, blue);
                break;
            }
            case 24:
                // 24-bit pixels are stored B, G, R.
                d[0] = s[x * 3 + 2];
                d[1] = s[x * 3 + 1];
                d[2] = s[x * 3];
                break;
            case 32: {
                const uint32_t v = readLe32(s + x * 4);
                d[0] = extract(v, red);
                d[1] = extract(v, green);
                d[2] = extract(v, blue);
                break;
            }
            }
        }
    }
    return true;
}

bool encodeBmp(const PixelView& pixels, std::vector<uint8_t>& file)
{
    if (!pixels.data || !validPictureSize(pixels.width, pixels.height)) return false;
    // Rows are padded to 4 bytes: width 5 gives 15 bytes, rounded up to 16. The file is
    // zero-filled, so the padding and the header fields left unset read 0.
    const size_t stride = ((size_t(pixels.width) * 3 + 3) / 4) * 4;
    const size_t imageBytes = stride * size_t(pixels.height);
    const size_t total = kFileHeaderSize + 40 + imageBytes;
    try {
        file.assign(total, 0);
    } catch (const std::bad_alloc&) {
        return false;
    }
    uint8_t* f = file.data();
    f[0] = 'B';
    f[1] = 'M';
    writeLe32(f + 2, uint32_t(total));
    writeLe32(f + 10, uint32_t(kFileHeaderSize + 40));
    uint8_t* h = f + kFileHeaderSize;
    writeLe32(h, 40);
    writeLe32(h + 4, uint32_t(pixels.width));
    // A positive height marks bottom-up rows. Next come one plane and 24 bits per pixel.
    writeLe32(h + 8, uint32_t(pixels.height));
    writeLe16(h + 12, 1);
    writeLe16(h + 14, 24);
    writeLe32(h + 20, uint32_t(imageBytes));
    // The file stores B, G, R. An Rgb source has its first and third bytes swapped; any other
    // order is copied as it is.
    const bool rgb = pixels.order == ChannelOrder::Rgb;
    for (int y = 0; y < pixels.height; ++y) {
        const uint8_t* s = pixels.row(y);
        uint8_t* d = f + kFileHeaderSize + 40 + stride * size_t(pixels.height - 1 - y);
        for (int x = 0; x < pixels.width; ++x, s += 3, d += 3) {
            d[0] = rgb ? s[2] : s[0];
            d[1] = s[1];
            d[2] = rgb ? s[0] : s[2];
        }
    }
    return true;
}

} // namespace qz

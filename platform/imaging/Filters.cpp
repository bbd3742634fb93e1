/*
 * Applies grey scale, unsharp masking and a 3 x 3 median to 3-byte pixels. The two neighbourhood
 * filters clamp rows and zero the side offsets at the borders, so an edge pixel stands in for its
 * missing neighbours. sharpenPixels reads either channel order into a separate RGB view; the other
 * two rewrite their view in place.
 */
#include "platform/imaging/Filters.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <new>
#include <vector>

namespace qz {
namespace {

// Rows y-1, y, y+1 and columns x-1, x, x+1 with the borders repeated.
struct Neighbourhood {
    const uint8_t* rows[3];
    int left, right; // byte offsets to the left and right neighbour
};

// Clamping y and zeroing the offset at the first or last column makes a missing neighbour read the
// centre's row or column again.
Neighbourhood around(const PixelView& p, int x, int y)
{
    Neighbourhood n;
    n.rows[0] = p.row(std::max(0, y - 1));
    n.rows[1] = p.row(y);
    n.rows[2] = p.row(std::min(p.height - 1, y + 1));
    n.left = x > 0 ? -3 : 0;
    n.right = x + 1 < p.width ? 3 : 0;
    return n;
}

inline void sort2(uint8_t& a, uint8_t& b)
{
    const uint8_t lo = std::min(a, b), hi = std::max(a, b);
    a = lo;
    b = hi;
}

// Median of nine by the classic 19-exchange network.
uint8_t median9(std::array<uint8_t, 9> v)
{
    auto& p = v;
    sort2(p[1], p[2]);
    sort2(p[4], p[5]);
    sort2(p[7], p[8]);
    sort2(p[0], p[1]);
    sort2(p[3], p[4]);
    sort2(p[6], p[7]);
    sort2(p[1], p[2]);
    sort2(p[4], p[5]);
    sort2(p[7], p[8]);
    sort2(p[0], p[3]);
    sort2(p[5], p[8]);
    sort2(p[4], p[7]);
    sort2(p[3], p[6]);
    sort2(p[1], p[4]);
    sort2(p[2], p[5]);
    sort2(p[4], p[7]);
    sort2(p[4], p[2]);
    sort2(p[6], p[4]);
    sort2(p[4], p[2]);
    return p[4];
}

} // namespace

void toGreyScale(const RgbView& pixels)
{
    for (int y = 0; y < pixels.height; ++y) {
        uint8_t* p = pixels.row(y);
        for (int x = 0; x < pixels.width; ++x, p += 3) {
            // The weights sum to 256 and the 128 rounds, so white gives (256 x 255 + 128) >> 8 =
            // 255 and the result always fits a byte.
            const auto g = static_cast<uint8_t>((77 * p[0] + 150 * p[1] + 29 * p[2] + 128) >> 8);
            p[0] = p[1] = p[2] = g;
        }
    }
}

bool sharpenPixels(const PixelView& from, const RgbView& to, int level, int channels)
{
    if (!from.data || !to.data || from.width != to.width || from.height != to.height || from.width <= 0
        || from.height <= 0)
        return false;
    // src maps an output channel to its source byte: {0, 1, 2} for RGB, {2, 1, 0} for BGR, so the
    // output is RGB either way.
    const int r = from.order == ChannelOrder::Rgb ? 0 : 2;
    const int src[3] = { r, 1, 2 - r };
    for (int y = 0; y < to.height; ++y) {
        uint8_t* d = to.row(y);
        for (int x = 0; x < to.width; ++x, d += 3) {
            const Neighbourhood n = around(from, x, y);
            const int at = x * 3;
            for (int c = 0; c < 3; ++c) {
                const int sc = src[c];
                const int centre = n.rows[1][at + sc];
                if (!(channels & (1 << c))) {
                    d[c] = static_cast<uint8_t>(centre);
                    continue;
                }
                int sum = 0;
                for (const uint8_t* row : n.rows)
                    sum += row[at + n.left + sc] + row[at + sc] + row[at + n.right + sc];
                // level x (9 centre - sum) / 900 is level / 100 times centre minus the 3 x 3 mean,
                // in integers. Example: centre 100, eight neighbours 80, level 100: sum 740, 160 x
                // 100 / 900 = 17 after truncation, so 117.
                const int v = centre + (level * (9 * centre - sum)) / 900;
                d[c] = static_cast<uint8_t>(std::clamp(v, 0, 255));
            }
        }
    }
    return true;
}

bool despecklePixels(const RgbView& pixels, int channels)
{
    if (!pixels.data || pixels.width <= 0 || pixels.height <= 0) return false;
    // The median reads the unfiltered rows above, so keep a copy of the previous and current row.
    const size_t bytes = size_t(pixels.width) * 3;
    std::vector<uint8_t> above, here;
    try {
        above.resize(bytes);
        here.resize(bytes);
    } catch (const std::bad_alloc&) {
        return false;
    }
    std::memcpy(here.data(), pixels.row(0), bytes);
    // Row 0 has no row above, so above starts as a copy of it, as the border rule asks.
    std::memcpy(above.data(), here.data(), bytes);
    for (int y = 0; y < pixels.height; ++y) {
        const uint8_t* rows[3]
            = { above.data(), here.data(), y + 1 < pixels.height ? pixels.row(y + 1) : here.data() };
        uint8_t* d = pixels.row(y);
        for (int x = 0; x < pixels.width; ++x) {
            const int at = x * 3, l = x > 0 ? -3 : 0, rt = x + 1 < pixels.width ? 3 : 0;
            for (int c = 0; c < 3; ++c) {
                if (!(channels & (1 << c))) continue;
                const int i = at + c;
                d[i] = median9({ rows[0][i + l], rows[0][i], rows[0][i + rt], rows[1][i + l], rows[1][i],
                    rows[1][i + rt], rows[2][i + l], rows[2][i], rows[2][i + rt] });
            }
        }
        // After the swap, above holds this row's unfiltered copy, and here is refilled with the
        // next row before that row is overwritten.
        std::swap(above, here);
        if (y + 1 < pixels.height) std::memcpy(here.data(), pixels.row(y + 1), bytes);
    }
    return true;
}

} // namespace qz

/*
 * Draws one line of Windows-1252 text into an RGB picture. Each byte becomes a Unicode code point,
 * and a process-wide font book opens one FreeType face per family name through fontconfig, sized
 * so its cell spans the requested height. Each glyph's coverage is then blended into the pixels
 * inside the clip rectangle. The book's lock is held from sizing the face to the last glyph,
 * because the face's size and glyph slot are shared.
 */
#include "platform/imaging/Text.h"

#include <fontconfig/fontconfig.h>
#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_TRUETYPE_TABLES_H

#include <algorithm>
#include <cmath>
#include <map>
#include <mutex>
#include <string>

namespace qz {
namespace {

// Unicode for the bytes 0x80..0x9F of Windows-1252 (0 where the code page has no character);
// every other byte is the Latin-1 code point of the same value.
constexpr char16_t kCp1252High[32] = { 0x20AC, 0, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6,
    0x2030, 0x0160, 0x2039, 0x0152, 0, 0x017D, 0, 0, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,
    0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0, 0x017E, 0x0178 };

uint32_t codePoint(unsigned char c)
{
    // Only 0x80..0x9F go through the table; every other byte maps to itself, as in Latin-1.
    if (c >= 0x80 && c < 0xA0) return kCp1252High[c - 0x80];
    return c;
}

// The process's fonts: one FreeType library and one face per family name asked for, opened on
// first use. FreeType faces are not safe to share between threads, so every use holds the lock.
class FontBook {
public:
    static FontBook& instance()
    {
        // Built once, on first use; its destructor closes every open face and then the library.
        static FontBook book;
        return book;
    }

    std::mutex& lock() { return mutex_; }

    // The face for the family at the cell height, or null. Call with the lock held.
    FT_Face face(const char* family, int cellHeight, int& ascent)
    {
        if (!library_ || cellHeight <= 0) return nullptr;
        const std::string key = family ? family : "";
        auto it = faces_.find(key);
        // A family that fails to open is stored as null, so later calls return null without
        // searching again.
        if (it == faces_.end()) it = faces_.emplace(key, open(key)).first;
        FT_Face f = it->second;
        if (!f) return nullptr;
        // Scale so that the Windows cell (ascent plus descent) spans cellHeight pixels.
        int up = f->ascender, down = -f->descender;
        // The OS/2 Windows metrics win when present and nonzero; otherwise the face's own ascender
        // and descender are used.
        if (const auto* os2 = static_cast<const TT_OS2*>(FT_Get_Sfnt_Table(f, FT_SFNT_OS2));
            os2 && os2->usWinAscent + os2->usWinDescent > 0) {
            up = os2->usWinAscent;
            down = os2->usWinDescent;
        }
        if (up + down <= 0) return nullptr;
        // For example, cellHeight 20, 2048 units per em and up plus down of 2500 give em 16.384
        // pixels. That is 1049 in 26.6 units at 72 dpi, where points equal pixels, and an up of
        // 2000 gives an ascent of 16.
        const double em = double(cellHeight) * f->units_per_EM / (up + down);
        if (FT_Set_Char_Size(f, 0, static_cast<FT_F26Dot6>(std::lround(em * 64)), 72, 72) != 0)
            return nullptr;
        ascent = static_cast<int>(std::lround(double(up) * em / f->units_per_EM));
        return f;
    }

private:
    FontBook()
    {
        if (FT_Init_FreeType(&library_) != 0) library_ = nullptr;
    }
    ~FontBook()
    {
        for (auto& [name, f] : faces_)
            if (f) FT_Done_Face(f);
        if (library_) FT_Done_FreeType(library_);
    }

    FT_Face open(const std::string& family)
    {
        FcPattern* pattern = FcNameParse(reinterpret_cast<const FcChar8*>(family.c_str()));
        if (!pattern) return nullptr;
        // Defaults are filled in so that FcFontMatch can return the closest installed face even
        // for an unknown name.
        FcConfigSubstitute(nullptr, pattern, FcMatchPattern);
        FcDefaultSubstitute(pattern);
        FcResult result = FcResultNoMatch;
        FcPattern* match = FcFontMatch(nullptr, pattern, &result);
        FcPatternDestroy(pattern);
        if (!match) return nullptr;
        FT_Face f = nullptr;
        FcChar8* file = nullptr;
        int index = 0;
        if (FcPatternGetString(match, FC_FILE, 0, &file) == FcResultMatch) {
            // The index picks a face inside a collection file and stays 0 when the match has none.
            FcPatternGetInteger(match, FC_INDEX, 0, &index);
            if (FT_New_Face(library_, reinterpret_cast<const char*>(file), index, &f) != 0) f = nullptr;
        }
        FcPatternDestroy(match);
        return f;
    }

    std::mutex mutex_;
    FT_Library library_ = nullptr;
    std::map<std::string, FT_Face> faces_;
};

// Blends one glyph's coverage into the pixels inside the clip rectangle.
void blendGlyph(
    const RgbView& px, const FT_Bitmap& bm, int left, int top, const TextRect& clip, const uint8_t rgb[3])
{
    // The glyph box is cut to the clip; an empty range skips the loops.
    const int x0 = std::max(left, clip.left), x1 = std::min(left + int(bm.width) - 1, clip.right);
    const int y0 = std::max(top, clip.top), y1 = std::min(top + int(bm.rows) - 1, clip.bottom);
    for (int y = y0; y <= y1; ++y) {
        const uint8_t* cov = bm.buffer + ptrdiff_t(y - top) * bm.pitch;
        uint8_t* d = px.row(y) + ptrdiff_t(x0) * 3;
        for (int x = x0; x <= x1; ++x, d += 3) {
            const int a = cov[x - left];
            if (a == 0) continue;
            for (int c = 0; c < 3; ++c)
                d[c] = static_cast<uint8_t>(d[c] + ((rgb[c] - d[c]) * a + 127) / 255);
        }
    }
}

} // namespace

bool drawText(const RgbView& pixels, std::string_view text, const char* family, int cellHeight,
    const TextRect& rect, uint32_t colour)
{
    if (!pixels.data || pixels.width <= 0 || pixels.height <= 0) return false;
    FontBook& book = FontBook::instance();
    // The face's size and glyph slot stay set for this text until the lock is released.
    std::lock_guard guard(book.lock());
    int ascent = 0;
    FT_Face f = book.face(family, cellHeight, ascent);
    if (!f) return false;
    const TextRect clip { std::max(0, rect.left), std::max(0, rect.top),
        std::min(pixels.width - 1, rect.right), std::min(pixels.height - 1, rect.bottom) };
    // The red channel is in the low byte.
    const uint8_t rgb[3]
        = { uint8_t(colour & 0xFF), uint8_t((colour >> 8) & 0xFF), uint8_t((colour >> 16) & 0xFF) };
    const int64_t baseline = int64_t(rect.top) + ascent;
    int64_t pen = rect.left;
    for (const char ch : text) {
        if (pen > clip.right) break;
        if (FT_Load_Char(f, codePoint(static_cast<unsigned char>(ch)), FT_LOAD_RENDER) != 0) continue;
        const FT_GlyphSlot g = f->glyph;
        // An empty clip, from a rectangle outside the picture, still advances the pen but draws
        // nothing.
        if (g->bitmap.pixel_mode == FT_PIXEL_MODE_GRAY && clip.left <= clip.right
            && clip.top <= clip.bottom) {
            const int64_t gx = pen + g->bitmap_left, gy = baseline - g->bitmap_top;
            // These bounds keep the narrowing to int and the row offsets in range.
            if (gx > -65536 && gx < 65536 && gy > -65536 && gy < 65536)
                blendGlyph(pixels, g->bitmap, int(gx), int(gy), clip, rgb);
        }
        // The advance is 26.6 fixed point; adding 32 rounds to the nearest pixel, so 612 (9.56)
        // becomes 10.
        pen += (g->advance.x + 32) >> 6;
    }
    return true;
}

} // namespace qz

// Writes the fields of a server record at their byte offsets: little-endian integers, IEEE
// doubles and blank-padded text. Kept apart from the station's record helpers on purpose, so that
// the station's readers are checked against a writer of their own.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <span>
#include <stdexcept>
#include <string_view>

namespace qz::peers {

class RecordWriter {
public:
    explicit RecordWriter(std::span<uint8_t> record)
        : r_(record)
    {
    }

    void u8(size_t at, uint8_t v) { put(at, v, 1); }
    void i16(size_t at, int16_t v) { put(at, static_cast<uint16_t>(v), 2); }
    void u32(size_t at, uint32_t v) { put(at, v, 4); }
    void f64(size_t at, double v)
    {
        uint64_t bits = 0;
        std::memcpy(&bits, &v, sizeof bits);
        put(at, bits, 8);
    }
    // Windows-1252 text cut to the field and padded with blanks.
    void text(size_t at, size_t width, std::string_view s)
    {
        need(at, width);
        for (size_t i = 0; i < width; ++i)
            r_[at + i] = i < s.size() ? static_cast<uint8_t>(s[i]) : ' ';
    }
    void fill(size_t at, size_t n, uint8_t v)
    {
        need(at, n);
        std::memset(r_.data() + at, v, n);
    }

private:
    void put(size_t at, uint64_t v, size_t width)
    {
        need(at, width);
        for (size_t i = 0; i < width; ++i)
            r_[at + i] = static_cast<uint8_t>(v >> (8 * i));
    }
    void need(size_t at, size_t width) const
    {
        if (at > r_.size() || width > r_.size() - at) throw std::out_of_range("field outside its record");
    }

    std::span<uint8_t> r_;
};

} // namespace qz::peers

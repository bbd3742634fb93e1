// Little-endian fields of records, files and frames, read and written at byte offsets of a span.
// Every access is bounds-checked: a field that does not fit is refused, nothing is touched.
#pragma once

#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <type_traits>

namespace qz {

template <typename T>
concept LeField = (std::is_integral_v<T> && !std::is_same_v<T, bool>)
    || std::is_same_v<T, float> || std::is_same_v<T, double>;

// True when [offset, offset + width) lies inside a buffer of `size` bytes (no overflow).
constexpr bool fieldFits(std::size_t size, std::size_t offset, std::size_t width) noexcept
{
    return offset <= size && width <= size - offset;
}

template <LeField T> std::optional<T> readLE(std::span<const uint8_t> data, std::size_t offset) noexcept
{
    if (!fieldFits(data.size(), offset, sizeof(T))) return std::nullopt;
    using U = std::make_unsigned_t<std::conditional_t<std::is_floating_point_v<T>,
        std::conditional_t<sizeof(T) == 8, uint64_t, uint32_t>, T>>;
    U bits = 0;
    for (std::size_t i = 0; i < sizeof(T); ++i)
        bits = static_cast<U>(bits | static_cast<U>(static_cast<U>(data[offset + i]) << (8 * i)));
    return std::bit_cast<T>(bits);
}

template <LeField T> bool writeLE(std::span<uint8_t> data, std::size_t offset, T value) noexcept
{
    if (!fieldFits(data.size(), offset, sizeof(T))) return false;
    using U = std::make_unsigned_t<std::conditional_t<std::is_floating_point_v<T>,
        std::conditional_t<sizeof(T) == 8, uint64_t, uint32_t>, T>>;
    const U bits = std::bit_cast<U>(value);
    for (std::size_t i = 0; i < sizeof(T); ++i)
        data[offset + i] = static_cast<uint8_t>(bits >> (8 * i));
    return true;
}

// Reads a record field by field from its start (or a given offset). A field that does not fit
// marks the reader failed; from then on every read gives 0 or an empty text, so a codec reads
// all its fields and checks ok() once.
class FieldReader {
public:
    explicit FieldReader(std::span<const uint8_t> data, std::size_t offset = 0) noexcept
        : data_(data)
        , offset_(offset)
        , ok_(offset <= data.size())
    {
    }

    template <LeField T> T read() noexcept
    {
        if (!ok_) return T {};
        if (auto v = readLE<T>(data_, offset_)) {
            offset_ += sizeof(T);
            return *v;
        }
        ok_ = false;
        return T {};
    }
    uint8_t u8() noexcept { return read<uint8_t>(); }
    int16_t i16() noexcept { return read<int16_t>(); }
    uint16_t u16() noexcept { return read<uint16_t>(); }
    int32_t i32() noexcept { return read<int32_t>(); }
    uint32_t u32() noexcept { return read<uint32_t>(); }
    int64_t i64() noexcept { return read<int64_t>(); }
    float f32() noexcept { return read<float>(); }
    double f64() noexcept { return read<double>(); }

    // A fixed-width Windows-1252 text field, trimmed (see TextField.h).
    std::string text(std::size_t width);
    // The raw bytes of a field, untouched.
    std::span<const uint8_t> bytes(std::size_t width) noexcept;
    void skip(std::size_t width) noexcept { (void)bytes(width); }

    std::size_t offset() const noexcept { return offset_; }
    bool ok() const noexcept { return ok_; }

private:
    std::span<const uint8_t> data_;
    std::size_t offset_;
    bool ok_;
};

// Writes a record field by field. A field that does not fit marks the writer failed and is not
// written; nothing after it is written either.
class FieldWriter {
public:
    explicit FieldWriter(std::span<uint8_t> data, std::size_t offset = 0) noexcept
        : data_(data)
        , offset_(offset)
        , ok_(offset <= data.size())
    {
    }

    template <LeField T> FieldWriter& write(T value) noexcept
    {
        if (ok_ && writeLE<T>(data_, offset_, value))
            offset_ += sizeof(T);
        else
            ok_ = false;
        return *this;
    }
    FieldWriter& u8(uint8_t v) noexcept { return write(v); }
    FieldWriter& i16(int16_t v) noexcept { return write(v); }
    FieldWriter& u16(uint16_t v) noexcept { return write(v); }
    FieldWriter& i32(int32_t v) noexcept { return write(v); }
    FieldWriter& u32(uint32_t v) noexcept { return write(v); }
    FieldWriter& i64(int64_t v) noexcept { return write(v); }
    FieldWriter& f32(float v) noexcept { return write(v); }
    FieldWriter& f64(double v) noexcept { return write(v); }

    // A fixed-width Windows-1252 text field: cut to the width, blank-padded.
    FieldWriter& text(std::string_view text1252, std::size_t width) noexcept;
    FieldWriter& bytes(std::span<const uint8_t> raw) noexcept;
    // Fills the next `width` bytes with `value` (reserved areas).
    FieldWriter& fill(std::size_t width, uint8_t value = 0) noexcept;

    std::size_t offset() const noexcept { return offset_; }
    bool ok() const noexcept { return ok_; }

private:
    std::span<uint8_t> data_;
    std::size_t offset_;
    bool ok_;
};

} // namespace qz

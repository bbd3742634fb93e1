#include "shared/ByteFields.h"

#include <gtest/gtest.h>

#include <array>
#include <limits>
#include <vector>

namespace {

using Bytes = std::vector<uint8_t>;

template <typename T> Bytes encoded(T value, std::size_t offset = 0)
{
    Bytes b(offset + sizeof(T), 0xAA);
    EXPECT_TRUE(qz::writeLE<T>(b, offset, value));
    return Bytes(b.begin() + static_cast<std::ptrdiff_t>(offset), b.end());
}

// The byte order on disk is fixed whatever the host: these are the layouts the files hold.
TEST(ByteFields, WritesLittleEndianLayouts)
{
    EXPECT_EQ(encoded<int16_t>(-2), (Bytes { 0xFE, 0xFF }));
    EXPECT_EQ(encoded<uint16_t>(0x1234), (Bytes { 0x34, 0x12 }));
    EXPECT_EQ(encoded<int32_t>(0x12345678, 3), (Bytes { 0x78, 0x56, 0x34, 0x12 }));
    EXPECT_EQ(encoded<int32_t>(-1), (Bytes { 0xFF, 0xFF, 0xFF, 0xFF }));
    EXPECT_EQ(encoded<int64_t>(0x0102030405060708), (Bytes { 8, 7, 6, 5, 4, 3, 2, 1 }));
    EXPECT_EQ(encoded<double>(1.0), (Bytes { 0, 0, 0, 0, 0, 0, 0xF0, 0x3F }));
    EXPECT_EQ(encoded<float>(-2.0f), (Bytes { 0, 0, 0, 0xC0 }));
}

TEST(ByteFields, RoundTripsAtOffsets)
{
    Bytes buf(40, 0);
    ASSERT_TRUE(qz::writeLE<uint8_t>(buf, 0, 0xFE));
    ASSERT_TRUE(qz::writeLE<int16_t>(buf, 1, std::numeric_limits<int16_t>::min()));
    ASSERT_TRUE(qz::writeLE<uint32_t>(buf, 3, 0xDEADBEEF));
    ASSERT_TRUE(qz::writeLE<int64_t>(buf, 7, -1234567890123LL));
    ASSERT_TRUE(qz::writeLE<double>(buf, 15, 40242.5));
    ASSERT_TRUE(qz::writeLE<float>(buf, 23, 0.1f));
    const std::span<const uint8_t> in(buf);
    EXPECT_EQ(qz::readLE<uint8_t>(in, 0), 0xFE);
    EXPECT_EQ(qz::readLE<int16_t>(in, 1), std::numeric_limits<int16_t>::min());
    EXPECT_EQ(qz::readLE<uint32_t>(in, 3), 0xDEADBEEFu);
    EXPECT_EQ(qz::readLE<int64_t>(in, 7), -1234567890123LL);
    EXPECT_EQ(qz::readLE<double>(in, 15), 40242.5);
    EXPECT_EQ(qz::readLE<float>(in, 23), 0.1f);
}

// A field that reaches past the end is refused and leaves the buffer as it was, also for offsets
// near the top of size_t where offset + width would wrap.
TEST(ByteFields, RefusesFieldsOutsideTheBuffer)
{
    Bytes buf(8, 0x11);
    const Bytes before = buf;
    EXPECT_TRUE(qz::readLE<int32_t>(std::span<const uint8_t>(buf), 4).has_value());
    EXPECT_FALSE(qz::readLE<int32_t>(std::span<const uint8_t>(buf), 5).has_value());
    EXPECT_FALSE(qz::readLE<double>(std::span<const uint8_t>(buf), 1).has_value());
    EXPECT_FALSE(qz::readLE<uint8_t>(std::span<const uint8_t>(buf), 8).has_value());
    EXPECT_FALSE(qz::readLE<int16_t>(std::span<const uint8_t>(buf), std::numeric_limits<std::size_t>::max()));
    EXPECT_FALSE(qz::writeLE<int32_t>(buf, 5, 0));
    EXPECT_FALSE(qz::writeLE<int64_t>(buf, std::numeric_limits<std::size_t>::max() - 2, 0));
    EXPECT_FALSE(qz::readLE<uint8_t>(std::span<const uint8_t>(), 0).has_value());
    EXPECT_EQ(buf, before);
}

TEST(FieldCursor, WritesAndReadsARecordInSequence)
{
    std::array<uint8_t, 2 + 4 + 6 + 8 + 3> rec {};
    qz::FieldWriter w(rec);
    w.i16(-1).i32(257).text("ABC", 6).f64(40242.25).fill(3, 0x7F);
    ASSERT_TRUE(w.ok());
    EXPECT_EQ(w.offset(), rec.size());

    qz::FieldReader r(rec);
    EXPECT_EQ(r.i16(), -1);
    EXPECT_EQ(r.i32(), 257);
    EXPECT_EQ(r.text(6), "ABC");
    EXPECT_EQ(r.f64(), 40242.25);
    auto reserved = r.bytes(3);
    EXPECT_EQ(Bytes(reserved.begin(), reserved.end()), (Bytes { 0x7F, 0x7F, 0x7F }));
    EXPECT_TRUE(r.ok());
}

// Once a field does not fit, the cursor stays failed: later fields read as zero and nothing more
// is written, so a truncated record is never half-read as if it were whole.
TEST(FieldCursor, FailureIsStickyOnTruncatedRecords)
{
    const Bytes shortRec { 1, 0, 2 };
    qz::FieldReader r(shortRec);
    EXPECT_EQ(r.i16(), 1);
    EXPECT_EQ(r.i16(), 0);
    EXPECT_FALSE(r.ok());
    EXPECT_EQ(r.u8(), 0);
    EXPECT_EQ(r.text(1), "");

    Bytes out(5, 0);
    qz::FieldWriter w(out);
    w.i32(-1).i16(7).u8(9);
    EXPECT_FALSE(w.ok());
    EXPECT_EQ(out, (Bytes { 0xFF, 0xFF, 0xFF, 0xFF, 0 }));

    EXPECT_FALSE(qz::FieldReader(shortRec, 4).ok());
}

} // namespace

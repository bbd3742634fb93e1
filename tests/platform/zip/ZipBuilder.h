// Builds zip archives byte by byte for tests: any entry name (duplicates, paths, "..") and any
// attributes (links, folders), stored or deflated, so that hostile archives can be made that a
// zip library would refuse to write.
#pragma once

#include <zlib.h>

#include <cstdint>
#include <string>
#include <vector>

namespace qz::test {

// One archive entry. By default it is a regular file, deflated, with its real size and a correct
// check sum; add() fills only the first three fields.
struct ZipBuilderEntry {
    std::string name;
    std::vector<uint8_t> data;
    bool deflate = true;
    // Written into the high 16 bits of the central record's external attributes.
    uint32_t unixMode = 0100644; // S_IFREG | 0644; 0120777 makes a link, 040755 a folder
    uint16_t flags = 0; // general-purpose bits: 1 = encrypted
    // Written as the uncompressed size in both headers, cut to 32 bits; the compressed size is
    // always the real body length.
    int64_t declaredSize = -1; // the size the headers claim; -1 = the real one
    bool badCrc = false; // a check sum that does not match the data
};

// Keeps entries in the order they are added; each add returns *this so calls can be chained before
// build().
class ZipBuilder {
public:
    // Deflated by default.
    ZipBuilder& add(std::string name, std::vector<uint8_t> data, bool deflate = true)
    {
        entries_.push_back({ std::move(name), std::move(data), deflate });
        return *this;
    }
    ZipBuilder& add(std::string name, const std::string& text, bool deflate = true)
    {
        return add(std::move(name), std::vector<uint8_t>(text.begin(), text.end()), deflate);
    }
    ZipBuilder& add(ZipBuilderEntry entry)
    {
        entries_.push_back(std::move(entry));
        return *this;
    }

    // Each local header and its data go to out, and the matching central record goes to central.
    // After all entries, central is appended, then the end record. No extra fields and no data
    // descriptors are written, so each local header already carries the check sum and sizes.
    std::vector<uint8_t> build() const
    {
        std::vector<uint8_t> out;
        std::vector<uint8_t> central;
        for (const ZipBuilderEntry& e : entries_) {
            // The check sum is over the uncompressed data. XOR with a non-zero mask always changes
            // it, so badCrc never matches.
            const uint32_t crc
                = static_cast<uint32_t>(crc32(0, e.data.data(), static_cast<uInt>(e.data.size())))
                ^ (e.badCrc ? 0x5A5A5A5Au : 0u);
            const uint32_t size = e.declaredSize < 0 ? static_cast<uint32_t>(e.data.size())
                                                     : static_cast<uint32_t>(e.declaredSize);
            // Method 8 expects raw deflate data, with no zlib header or trailer.
            const std::vector<uint8_t> body = e.deflate ? rawDeflate(e.data) : e.data;
            const uint16_t method = e.deflate ? 8 : 0;
            // The local header's position, written into the central record so a reader can find
            // the entry.
            const uint32_t offset = static_cast<uint32_t>(out.size());
            put32(out, 0x04034b50);
            put16(out, 20);
            put16(out, e.flags);
            put16(out, method);
            put16(out, 0); // time
            // Version 20 is needed for deflate.
            put16(out, 0x21); // date 1980-01-01
            put32(out, crc);
            put32(out, static_cast<uint32_t>(body.size()));
            put32(out, size);
            put16(out, static_cast<uint16_t>(e.name.size()));
            put16(out, 0);
            out.insert(out.end(), e.name.begin(), e.name.end());
            out.insert(out.end(), body.begin(), body.end());

            put32(central, 0x02014b50);
            put16(central, 0x0314); // made by Unix, version 2.0
            put16(central, 20);
            put16(central, e.flags);
            put16(central, method);
            put16(central, 0);
            put16(central, 0x21);
            put32(central, crc);
            put32(central, static_cast<uint32_t>(body.size()));
            put32(central, size);
            put16(central, static_cast<uint16_t>(e.name.size()));
            put16(central, 0); // extra
            put16(central, 0); // comment
            put16(central, 0); // disk
            put16(central, 0); // internal attributes
            put32(central, e.unixMode << 16);
            put32(central, offset);
            central.insert(central.end(), e.name.begin(), e.name.end());
        }
        // The central directory starts right after the last entry's data.
        const uint32_t centralOffset = static_cast<uint32_t>(out.size());
        out.insert(out.end(), central.begin(), central.end());
        put32(out, 0x06054b50);
        // Both disk numbers are 0; the two counts are this disk's entries and the total.
        put16(out, 0);
        put16(out, 0);
        put16(out, static_cast<uint16_t>(entries_.size()));
        put16(out, static_cast<uint16_t>(entries_.size()));
        put32(out, static_cast<uint32_t>(central.size()));
        put32(out, centralOffset);
        put16(out, 0);
        return out;
    }

    // windowBits -15 gives raw deflate. The buffer is deflateBound plus slack, so a single
    // Z_FINISH call finishes, and it is then cut to total_out.
    static std::vector<uint8_t> rawDeflate(const std::vector<uint8_t>& data)
    {
        z_stream z {};
        deflateInit2(&z, Z_BEST_COMPRESSION, Z_DEFLATED, -15, 9, Z_DEFAULT_STRATEGY);
        std::vector<uint8_t> out(deflateBound(&z, static_cast<uLong>(data.size())) + 16);
        z.next_in = const_cast<Bytef*>(data.data());
        z.avail_in = static_cast<uInt>(data.size());
        z.next_out = out.data();
        z.avail_out = static_cast<uInt>(out.size());
        deflate(&z, Z_FINISH);
        out.resize(z.total_out);
        deflateEnd(&z);
        return out;
    }

private:
    // Little-endian, low byte first, as zip headers are.
    static void put16(std::vector<uint8_t>& v, uint16_t x)
    {
        v.push_back(static_cast<uint8_t>(x));
        v.push_back(static_cast<uint8_t>(x >> 8));
    }
    static void put32(std::vector<uint8_t>& v, uint32_t x)
    {
        put16(v, static_cast<uint16_t>(x));
        put16(v, static_cast<uint16_t>(x >> 16));
    }

    // build() is const, so the same entries can be built more than once.
    std::vector<ZipBuilderEntry> entries_;
};

} // namespace qz::test

/*
 * Builds zip archives in memory with libzip and reads them back. zipFiles adds the files in order
 * into a growable buffer source. Because libzip refuses a repeated name, each repeat goes in under
 * a unique name of the same length. After the archive is written, renameEntries overwrites those
 * names in the raw bytes with the real one, which leaves an archive whose names repeat. unzipFiles
 * opens a byte span read-only and returns every entry's name, bytes and link flag, or nullopt if
 * any entry fails.
 */
#include "peers/SnapshotZip.h"

#include <sys/stat.h>
#include <zip.h>

#include <cstring>
#include <set>
#include <string>

namespace qz::peers {

namespace {

// Reads little-endian fields as the ZIP format stores them; the top byte is widened to uint32_t
// first so that shifting it by 24 cannot overflow int.
uint32_t le32(const Bytes& b, size_t at)
{
    return b[at] | (b[at + 1] << 8) | (b[at + 2] << 16) | (static_cast<uint32_t>(b[at + 3]) << 24);
}
uint16_t le16(const Bytes& b, size_t at)
{
    return static_cast<uint16_t>(b[at] | (b[at + 1] << 8));
}

// libzip keeps names unique: a repeated name goes in under a stand-in of the same length, which is
// then written over in the local header and the central directory.
bool renameEntries(Bytes& zip, const std::vector<std::pair<std::string, std::string>>& renames)
{
    if (renames.empty()) return true;
    // Fewer than 22 bytes cannot hold the end-of-central-directory record that the search below
    // needs.
    if (zip.size() < 22) return false;
    size_t eocd = zip.size() - 22;
    // Scans backwards from the last offset where the end-of-central-directory record can start,
    // since a trailing comment may follow it; reaching offset 0 without its signature means the
    // bytes are not a zip.
    while (le32(zip, eocd) != 0x06054b50) {
        if (eocd == 0) return false;
        --eocd;
    }
    const uint16_t entries = le16(zip, eocd + 10);
    // The entry count and the offset of the first central-directory header both come from the end
    // record.
    size_t at = le32(zip, eocd + 16);
    for (uint16_t e = 0; e < entries; ++e) {
        if (at + 46 > zip.size() || le32(zip, at) != 0x02014b50) return false;
        const uint16_t nameLength = le16(zip, at + 28);
        const size_t local = le32(zip, at + 42);
        // Each name must fit inside the buffer both in the central header and in the entry's local
        // header before anything is read or written.
        if (at + 46 + nameLength > zip.size() || local + 30 + nameLength > zip.size()) return false;
        const std::string name(zip.begin() + at + 46, zip.begin() + at + 46 + nameLength);
        for (const auto& [standIn, real] : renames) {
            if (name != standIn) continue;
            // The real name has the same length as the substitute, so its bytes are overwritten in
            // place and no offset in the archive changes.
            std::memcpy(zip.data() + at + 46, real.data(), real.size());
            std::memcpy(zip.data() + local + 30, real.data(), real.size());
        }
        // The next central header follows the fixed 46 bytes, the name, the extra field and the
        // comment.
        at += 46 + nameLength + le16(zip, at + 30) + le16(zip, at + 32);
    }
    return true;
}

} // namespace

std::optional<Bytes> zipFiles(const std::vector<NamedFile>& files, const ZipOptions& options)
{
    zip_error_t error;
    zip_error_init(&error);
    // An empty buffer source that grows as libzip writes the archive into it.
    zip_source_t* target = zip_source_buffer_create(nullptr, 0, 0, &error);
    if (!target) {
        zip_error_fini(&error);
        return std::nullopt;
    }
    // An extra reference keeps the buffer alive after zip_close, so the written bytes can still be
    // read from it below.
    zip_source_keep(target);
    zip_t* archive = zip_open_from_source(target, ZIP_CREATE | ZIP_TRUNCATE, &error);
    zip_error_fini(&error);
    if (!archive) {
        zip_source_free(target);
        return std::nullopt;
    }
    // Every requested name goes in this set, so a substitute never takes a name that a later file
    // still needs.
    std::set<std::string> names;
    for (const NamedFile& f : files)
        names.insert(f.name);
    std::set<std::string> used;
    std::vector<std::pair<std::string, std::string>> renames;
    bool ok = true;
    for (size_t k = 0; ok && k < files.size(); ++k) {
        const NamedFile& f = files[k];
        std::string name = f.name;
        // Example: a second "NORV.SYS" (8 characters) tries "#######0", then "#######1", and so
        // on. A repeated one-character name fails the whole archive once "0" to "9" are all taken.
        if (used.count(name)) {
            name.clear();
            for (int n = 0;; ++n) {
                const std::string tag = std::to_string(n);
                if (tag.size() > f.name.size()) break;
                const std::string standIn = std::string(f.name.size() - tag.size(), '#') + tag;
                if (!used.count(standIn) && !names.count(standIn)) {
                    name = standIn;
                    break;
                }
            }
            if (name.empty()) {
                ok = false;
                break;
            }
            renames.emplace_back(name, f.name);
        }
        used.insert(name);
        // With freep 0, libzip does not free these bytes, so files must outlive zip_close below,
        // as it does within this call.
        zip_source_t* data = zip_source_buffer(archive, f.bytes.data(), f.bytes.size(), 0);
        const zip_int64_t index = data ? zip_file_add(archive, name.c_str(), data, ZIP_FL_ENC_RAW) : -1;
        if (index < 0) {
            // A source that zip_file_add did not take is still ours to free.
            if (data) zip_source_free(data);
            ok = false;
            break;
        }
        const auto i = static_cast<zip_uint64_t>(index);
        // Level 0 stores the entry and any other level deflates at that level; the fixed mtime
        // makes one input give the same bytes each time.
        ok = zip_set_file_compression(archive, i, options.level == 0 ? ZIP_CM_STORE : ZIP_CM_DEFLATE,
                 static_cast<zip_uint32_t>(options.level))
                == 0
            && zip_file_set_mtime(archive, i, options.mtime, 0) == 0;
        // A link is marked by a Unix mode of S_IFLNK | 0777 in the high 16 bits of the external
        // attributes; the entry's bytes are taken as the link's target.
        if (ok && f.symlink)
            ok = zip_file_set_external_attributes(archive, i, 0, ZIP_OPSYS_UNIX, (S_IFLNK | 0777u) << 16)
                == 0;
    }
    if (!ok) {
        zip_discard(archive);
        zip_source_free(target);
        return std::nullopt;
    }
    // zip_close writes the archive into target; when it fails, the archive is still open and must
    // be discarded.
    if (zip_close(archive) != 0) {
        zip_discard(archive);
        zip_source_free(target);
        return std::nullopt;
    }
    Bytes out;
    zip_stat_t st;
    zip_stat_init(&st);
    // The finished archive is read back whole from the kept buffer source.
    if (zip_source_open(target) == 0) {
        if (zip_source_stat(target, &st) == 0 && (st.valid & ZIP_STAT_SIZE)) {
            out.resize(st.size);
            if (zip_source_read(target, out.data(), st.size) != static_cast<zip_int64_t>(st.size)) ok = false;
        } else {
            ok = false;
        }
        zip_source_close(target);
    } else {
        ok = false;
    }
    zip_source_free(target);
    // Renaming works on the finished bytes because libzip itself never writes a repeated name.
    if (!ok || !renameEntries(out, renames)) return std::nullopt;
    return out;
}

std::optional<std::vector<NamedFile>> unzipFiles(std::span<const uint8_t> archive)
{
    zip_error_t error;
    zip_error_init(&error);
    // The source reads the caller's span in place, so archive must stay valid until zip_discard
    // below.
    zip_source_t* source = zip_source_buffer_create(archive.data(), archive.size(), 0, &error);
    if (!source) {
        zip_error_fini(&error);
        return std::nullopt;
    }
    zip_t* za = zip_open_from_source(source, ZIP_RDONLY, &error);
    zip_error_fini(&error);
    if (!za) {
        zip_source_free(source);
        return std::nullopt;
    }
    std::vector<NamedFile> out;
    const zip_int64_t count = zip_get_num_entries(za, 0);
    bool ok = true;
    for (zip_int64_t i = 0; ok && i < count; ++i) {
        zip_stat_t st;
        if (zip_stat_index(za, static_cast<zip_uint64_t>(i), ZIP_FL_ENC_RAW, &st) != 0) {
            ok = false;
            break;
        }
        NamedFile f;
        f.name = st.name;
        zip_uint8_t system = 0;
        zip_uint32_t attributes = 0;
        // An entry counts as a link only when its attributes come from Unix and their high 16 bits
        // carry a link mode; attributes that cannot be read leave it a plain file.
        if (zip_file_get_external_attributes(za, static_cast<zip_uint64_t>(i), 0, &system, &attributes) == 0)
            f.symlink = system == ZIP_OPSYS_UNIX && S_ISLNK(attributes >> 16);
        zip_file_t* file = zip_fopen_index(za, static_cast<zip_uint64_t>(i), 0);
        if (!file) {
            ok = false;
            break;
        }
        f.bytes.resize(st.size);
        // A short read fails the whole unzip; the partial entry is still pushed, but the result is
        // dropped at the end.
        ok = zip_fread(file, f.bytes.data(), st.size) == static_cast<zip_int64_t>(st.size);
        zip_fclose(file);
        out.push_back(std::move(f));
    }
    zip_discard(za);
    if (!ok) return std::nullopt;
    return out;
}

} // namespace qz::peers

/*
 * Reads one image back by checking, in order, the entry number, the file's size, the header's
 * count, the entry's camera and the entry's data bounds, and only then reading the JPEG into the
 * caller's buffer. Any failed check or read returns nothing.
 */
#include "viewer/RecordedImage.h"

#include "platform/files/File.h"
#include "shared/recfiles/ImageFile.h"

#include <array>

namespace qz::viewer {

std::optional<RecordedImage> readRecordedImage(
    const std::filesystem::path& file, int entryNumber, uint8_t camera, std::span<uint8_t> buffer)
{
    if (entryNumber < 1 || entryNumber > kImageEntryCount) return std::nullopt;
    const File fd = File::open(file, FileOpen::Read, { .regularOnly = true });
    const auto fileSize = fd.size();
    if (!fileSize) return std::nullopt;

    std::array<uint8_t, kImageFileHeadSize> headBytes {};
    if (!fd.readAt(0, headBytes)) return std::nullopt;
    const auto head = ImageFileHead::decode(headBytes);
    if (!head || !head->countValid() || entryNumber > head->count) return std::nullopt;

    std::array<uint8_t, kImageEntrySize> entryBytes {};
    // Entry numbers are 1-based and the offset helper takes the 0-based index, so entry 1 is read
    // at imageEntryOffset(0).
    if (!fd.readAt(imageEntryOffset(entryNumber - 1), entryBytes)) return std::nullopt;
    const auto entry = ImageEntry::decode(entryBytes);
    if (!entry || entry->camera < 1 || entry->camera > 32 || entry->camera != camera) return std::nullopt;
    if (!entry->dataWithin(*fileSize) || entry->size > buffer.size()) return std::nullopt;
    if (!fd.readAt(entry->offset, buffer.first(entry->size))) return std::nullopt;
    return RecordedImage { entry->camera, entry->size };
}

} // namespace qz::viewer

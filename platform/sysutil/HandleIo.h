// Reading, writing and measuring a file through a handle of _qzCreateFile_Msc: each call names
// its own position, so no shared file pointer moves under another reader or writer.
#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <span>

namespace qz {

// Writes all the bytes at the offset; false when not all could be written.
bool writeHandleAt(int32_t handle, uint64_t offset, std::span<const uint8_t> data);

// Reads exactly data.size() bytes from the offset; false on an error or a short read.
bool readHandleAt(int32_t handle, uint64_t offset, std::span<uint8_t> data);

// The file's size in bytes; nothing for a handle that is not open.
std::optional<uint64_t> handleSize(int32_t handle);

// The names the file still has in its folders: 0 once every one was deleted; nothing for a handle
// that is not open.
std::optional<uint64_t> handleLinkCount(int32_t handle);

// Puts the file's data on the disk; false when it could not.
bool syncHandleData(int32_t handle);

// Puts the names in the folder on the disk (a file made or renamed there); false when it could not.
bool syncFolder(const std::filesystem::path& folder);

// Closes the handle; false when it was not open.
bool closeFileHandle(int32_t handle);

} // namespace qz

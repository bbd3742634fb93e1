// What may stand where a program keeps a state file, besides a good file: a FIFO, a folder, a
// link to a device that reads without end, a 1 TB sparse file, an empty file. Readers of state
// files are tested against each, and run with bounds so that a reader that waits or reads on
// fails its test instead of hanging or filling the machine.
#pragma once

#include "support/FifoOpen.h"

#include <csignal>
#include <filesystem>
#include <string>
#include <sys/resource.h>
#include <system_error>
#include <unistd.h>

namespace qz::test {

enum class SpecialFile { Fifo, Folder, LinkToDevice, Sparse1TB, Empty };

constexpr SpecialFile kSpecialFiles[] = { SpecialFile::Fifo, SpecialFile::Folder, SpecialFile::LinkToDevice,
    SpecialFile::Sparse1TB, SpecialFile::Empty };

inline std::string specialFileName(SpecialFile kind)
{
    switch (kind) {
    case SpecialFile::Fifo:
        return "FIFO";
    case SpecialFile::Folder:
        return "folder";
    case SpecialFile::LinkToDevice:
        return "link to /dev/zero";
    case SpecialFile::Sparse1TB:
        return "sparse 1 TB";
    case SpecialFile::Empty:
        return "0 bytes";
    }
    return "?";
}

constexpr uint64_t kSparseSize = uint64_t { 1 } << 40;

// Replaces whatever is at the path; false when the kind could not be made here.
inline bool makeSpecialFile(const std::filesystem::path& path, SpecialFile kind)
{
    std::error_code ec;
    std::filesystem::remove_all(path, ec);
    switch (kind) {
    case SpecialFile::Fifo:
        return makeFifo(path);
    case SpecialFile::Folder:
        return std::filesystem::create_directory(path, ec);
    case SpecialFile::LinkToDevice:
        std::filesystem::create_symlink("/dev/zero", path, ec);
        return !ec;
    case SpecialFile::Sparse1TB:
    case SpecialFile::Empty: {
        const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
        if (fd < 0) return false;
        const bool sized
            = kind == SpecialFile::Empty || ::ftruncate(fd, static_cast<off_t>(kSparseSize)) == 0;
        ::close(fd);
        return sized;
    }
    }
    return false;
}

// Runs `call` so that it can neither wait on a FIFO for ever (a writer releases it, and the call
// counts as hung) nor write more than 64 MiB into one file (the write fails instead). True when it
// returned without a writer's help.
template <typename Call> bool returnsUnaided(const std::filesystem::path& path, SpecialFile kind, Call call)
{
    struct rlimit before { };
    ::getrlimit(RLIMIT_FSIZE, &before);
    struct rlimit bounded = before;
    bounded.rlim_cur = std::min<rlim_t>(before.rlim_max, rlim_t { 64 } << 20);
    const auto oldHandler = std::signal(SIGXFSZ, SIG_IGN);
    ::setrlimit(RLIMIT_FSIZE, &bounded);
    bool returned = true;
    if (kind == SpecialFile::Fifo)
        returned = returnsWithoutAWriter(path, std::move(call));
    else
        call();
    ::setrlimit(RLIMIT_FSIZE, &before);
    std::signal(SIGXFSZ, oldHandler);
    return returned;
}

} // namespace qz::test

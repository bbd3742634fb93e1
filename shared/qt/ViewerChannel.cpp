#include "shared/qt/ViewerChannel.h"

#include "platform/files/File.h"

#include <QLocalSocket>

#include <cstdio>
#include <cstdlib>
#include <unistd.h>

namespace qz {

namespace {
constexpr int kConnectWaitMs = 1000;
}

std::string viewerSocketName(const Paths& paths)
{
    std::error_code ec;
    auto dir = std::filesystem::weakly_canonical(paths.programDir(), ec);
    if (ec) dir = paths.programDir();
    // FNV-1a of the program folder.
    uint64_t hash = 1469598103934665603ull;
    for (unsigned char c : dir.string())
        hash = (hash ^ c) * 1099511628211ull;
    char name[64];
    std::snprintf(name, sizeof name, "norvplay-%u-%016llx", static_cast<unsigned>(::getuid()),
        static_cast<unsigned long long>(hash));
    // Not in the shared temporary folder, where any user could take the name first: in the
    // user's runtime folder when it is the user's alone, else in the program folder.
    const char* runtime = std::getenv("XDG_RUNTIME_DIR");
    const bool useRuntime = runtime && runtime[0] == '/' && isOwnerOnlyFolder(runtime);
    return ((useRuntime ? std::filesystem::path(runtime) : dir) / name).string();
}

bool requestViewerRaise(const QString& name)
{
    QLocalSocket socket;
    socket.connectToServer(name);
    if (!socket.waitForConnected(kConnectWaitMs)) return false;
    socket.write(kViewerRaiseRequest);
    const bool sent = socket.waitForBytesWritten(kConnectWaitMs);
    socket.disconnectFromServer();
    return sent;
}

} // namespace qz

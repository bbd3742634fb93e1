// The one running viewer: the first to take the instance holds it, a second cannot, and the
// station's request brings the holder to the front.
#include "viewer/qt/SingleInstance.h"

#include "shared/qt/ViewerChannel.h"

#include "platform/TempDir.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QLocalServer>
#include <QLockFile>
#include <QUuid>

#include <cstdlib>
#include <filesystem>
#include <optional>

namespace qz::viewer {
namespace {

QString uniqueName()
{
    return "norvplay-test-" + QUuid::createUuid().toString(QUuid::Id128);
}

// How often the viewer is asked to come to the front after the station's request by the name.
int raisesOnRequest(SingleInstance& viewer, const QString& name)
{
    int raised = 0;
    const auto connection = QObject::connect(&viewer, &SingleInstance::raiseRequested, [&] { ++raised; });
    EXPECT_TRUE(requestViewerRaise(name));
    QElapsedTimer waited;
    waited.start();
    while (raised == 0 && waited.elapsed() < 5000)
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 100);
    QObject::disconnect(connection);
    return raised;
}

TEST(SingleInstance, OneViewerTakesItAndTheStationRaisesIt)
{
    const QString name = uniqueName();
    SingleInstance first(name);
    ASSERT_TRUE(first.claim());
    EXPECT_TRUE(first.listening());

    SingleInstance second(name);
    EXPECT_FALSE(second.claim());
    EXPECT_FALSE(second.listening());

    EXPECT_EQ(raisesOnRequest(first, name), 1);
}

TEST(SingleInstance, AnEndedViewerLeavesItFreeAndItsSocketFileIsReplaced)
{
    const QString name = uniqueName();
    {
        SingleInstance ended(name);
        ASSERT_TRUE(ended.claim());
    }
    // a socket file of a viewer that was killed
    QFile left(QDir(QDir::tempPath()).filePath(name));
    ASSERT_TRUE(left.open(QIODevice::WriteOnly));
    left.close();

    SingleInstance next(name);
    EXPECT_TRUE(next.claim());
    EXPECT_TRUE(next.listening());
    EXPECT_TRUE(requestViewerRaise(name));
}

// The XDG_RUNTIME_DIR of the process while it exists, restored after.
class RuntimeFolder {
public:
    explicit RuntimeFolder(const std::optional<std::string>& value)
    {
        if (const char* old = std::getenv("XDG_RUNTIME_DIR")) old_ = old;
        if (value)
            ::setenv("XDG_RUNTIME_DIR", value->c_str(), 1);
        else
            ::unsetenv("XDG_RUNTIME_DIR");
    }
    ~RuntimeFolder()
    {
        if (old_)
            ::setenv("XDG_RUNTIME_DIR", old_->c_str(), 1);
        else
            ::unsetenv("XDG_RUNTIME_DIR");
    }

private:
    std::optional<std::string> old_;
};

// The viewer's lock and socket lie in a folder of the user's alone (the runtime folder when it is
// the user's alone, else the program folder), never in the shared temporary folder: a lock and a
// socket of the same name that another user put there keep no viewer from starting and answer
// none of the station's requests.
TEST(SingleInstance, ALockAndSocketOfThatNameInTheTemporaryFolderAreNotTheViewers)
{
    namespace fs = std::filesystem;
    test::TempDir dir;
    fs::create_directories(dir / "prog");
    fs::create_directory(dir / "run");
    fs::permissions(dir / "run", fs::perms::owner_all);
    fs::create_directory(dir / "shared");
    fs::permissions(dir / "shared", fs::perms::all);
    const Paths paths(PathSettings { dir / "prog", dir / "WINDOWS", {} });

    struct Case {
        const char* what;
        std::optional<std::string> runtime;
        fs::path folder;
    };
    const Case cases[] = {
        { "no runtime folder", std::nullopt, dir / "prog" },
        { "the user's runtime folder", (dir / "run").string(), dir / "run" },
        { "a runtime folder others can write to", (dir / "shared").string(), dir / "prog" },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const RuntimeFolder runtime(c.runtime);
        const QString name = QString::fromStdString(viewerSocketName(paths));
        EXPECT_EQ(fs::path(name.toStdString()).parent_path(), fs::weakly_canonical(c.folder));

        const QString planted = QDir(QDir::tempPath()).filePath(QFileInfo(name).fileName());
        QLockFile foreignLock(planted + ".lock");
        ASSERT_TRUE(foreignLock.tryLock(0));
        QLocalServer foreignSocket;
        QLocalServer::removeServer(planted);
        ASSERT_TRUE(foreignSocket.listen(planted));

        SingleInstance viewer(name);
        ASSERT_TRUE(viewer.claim());
        EXPECT_EQ(raisesOnRequest(viewer, name), 1);
        EXPECT_FALSE(foreignSocket.hasPendingConnections());
    }
}

TEST(SingleInstance, NobodyToRaise)
{
    EXPECT_FALSE(requestViewerRaise(uniqueName()));
}

} // namespace
} // namespace qz::viewer

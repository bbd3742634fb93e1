// The program itself: any command line but the station's word ends it before a window opens;
// with the word it goes on to look for a running viewer.
#include "viewer/ViewerInstance.h"

#include "viewer/RecordingFixture.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QLocalServer>
#include <QLocalSocket>
#include <QProcess>

namespace qz::viewer {
namespace {

struct ViewerRun {
    QProcess process;
    test::TempDir home;
    QLocalServer viewer; // stands for a viewer that runs already

    explicit ViewerRun(const QStringList& arguments)
    {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert("NORV_HOME", QString::fromStdString(home.path().string()));
        env.insert("NORV_WINDIR", QString::fromStdString((home.path() / "WINDOWS").string()));
        env.insert("NORV_DRIVES", "C=" + QString::fromStdString(home.path().string()));
        env.insert("QT_QPA_PLATFORM", "offscreen");
        process.setProcessEnvironment(env);
        const Paths paths(PathSettings { home.path(), home.path() / "WINDOWS", {} });
        const QString name = QString::fromStdString(viewerSocketName(paths));
        QLocalServer::removeServer(name);
        EXPECT_TRUE(viewer.listen(name));
        process.start(NORVPLAY_PATH, arguments);
        EXPECT_TRUE(process.waitForStarted(10000));
    }
    ~ViewerRun()
    {
        if (process.state() != QProcess::NotRunning) {
            process.kill();
            process.waitForFinished(10000);
        }
    }
};

TEST(NorvplayProcess, OtherCommandLinesEndWithoutAWindow)
{
    const QStringList cases[]
        = { {}, { "hjcr_dl_o" }, { "Hjcr_dl_O", "mais" }, { "Hjcr_dl_O2" }, { "-platform", "offscreen" } };
    for (const auto& arguments : cases) {
        ViewerRun run(arguments);
        ASSERT_TRUE(run.process.waitForFinished(30000)) << arguments.join(' ').toStdString();
        EXPECT_EQ(run.process.exitStatus(), QProcess::NormalExit);
        EXPECT_EQ(run.process.exitCode(), 0);
        // it never looked for a running viewer
        EXPECT_FALSE(run.viewer.hasPendingConnections()) << arguments.join(' ').toStdString();
    }
}

TEST(NorvplayProcess, TheStationsWordStartsTheViewer)
{
    const QStringList cases[] = { { "Hjcr_dl_O" }, { "  Hjcr_dl_O  " }, { "", "Hjcr_dl_O" } };
    for (const auto& arguments : cases) {
        ViewerRun run(arguments);
        // A started viewer first asks whether one runs already: its probe reaches the socket.
        EXPECT_TRUE(run.viewer.waitForNewConnection(30000)) << arguments.join('|').toStdString();
    }
}

} // namespace
} // namespace qz::viewer

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}

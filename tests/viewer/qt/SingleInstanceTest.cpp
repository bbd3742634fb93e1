// The one running viewer: the first to take the instance holds it, a second cannot, and the
// station's request brings the holder to the front.
#include "viewer/qt/SingleInstance.h"

#include "shared/qt/ViewerChannel.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QUuid>

namespace qz::viewer {
namespace {

QString uniqueName()
{
    return "norvplay-test-" + QUuid::createUuid().toString(QUuid::Id128);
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

    int raised = 0;
    QObject::connect(&first, &SingleInstance::raiseRequested, [&] { ++raised; });
    ASSERT_TRUE(requestViewerRaise(name));
    QElapsedTimer waited;
    waited.start();
    while (raised == 0 && waited.elapsed() < 5000)
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 100);
    EXPECT_EQ(raised, 1);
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

TEST(SingleInstance, NobodyToRaise)
{
    EXPECT_FALSE(requestViewerRaise(uniqueName()));
}

} // namespace
} // namespace qz::viewer

// The viewer's own socket: a second viewer learns that one runs, and the station's request
// brings the running one to the front.
#include "viewer/qt/SingleInstance.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QLocalServer>
#include <QUuid>

namespace qz::viewer {
namespace {

QString uniqueName()
{
    return "norvplay-test-" + QUuid::createUuid().toString(QUuid::Id128);
}

TEST(SingleInstance, ASecondViewerFindsTheFirstAndTheStationRaisesIt)
{
    const QString name = uniqueName();
    SingleInstance first(name);
    EXPECT_FALSE(first.otherInstanceRunning());
    ASSERT_TRUE(first.listen());

    SingleInstance second(name);
    EXPECT_TRUE(second.otherInstanceRunning());
    EXPECT_FALSE(second.listen());

    int raised = 0;
    QObject::connect(&first, &SingleInstance::raiseRequested, [&] { ++raised; });
    // a probe that sends nothing raises nothing
    EXPECT_TRUE(second.otherInstanceRunning());
    ASSERT_TRUE(SingleInstance::requestRaise(name));
    QElapsedTimer waited;
    waited.start();
    while (raised == 0 && waited.elapsed() < 5000)
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 100);
    EXPECT_EQ(raised, 1);
}

TEST(SingleInstance, NobodyToRaise)
{
    const QString name = uniqueName();
    EXPECT_FALSE(SingleInstance::requestRaise(name));
    SingleInstance alone(name);
    EXPECT_FALSE(alone.otherInstanceRunning());
}

} // namespace
} // namespace qz::viewer

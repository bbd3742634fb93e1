// A display of two X screens, each a desktop of its own at 0,0 and both named "screen" (the test
// runs on an offscreen display set up so): the name that one program passes to another still
// finds the screen it meant.
#include "shared/qt/DesktopWindows.h"

#include <QGuiApplication>
#include <QScreen>
#include <QWidget>
#include <gtest/gtest.h>

namespace {

TEST(SameNamedScreens, EachScreenIsFoundByTheNameItIsPassedOn)
{
    const QList<QScreen*> screens = QGuiApplication::screens();
    ASSERT_EQ(screens.size(), 2);
    ASSERT_EQ(screens[0]->name(), screens[1]->name());
    for (QScreen* screen : screens) {
        EXPECT_EQ(qz::screenNamed(qz::screenKey(screen)), screen) << qz::screenKey(screen).toStdString();
        QWidget window;
        window.setFixedSize(1024, 768);
        qz::placeOnScreen(&window, qz::screenNamed(qz::screenKey(screen)));
        window.show();
        EXPECT_EQ(window.screen(), screen);
    }
    EXPECT_EQ(qz::screenKey(screens[0]), QStringLiteral("screen")); // a lone name stays as it is
    EXPECT_EQ(qz::screenNamed(QStringLiteral("screen#2")), QGuiApplication::primaryScreen());
}

} // namespace

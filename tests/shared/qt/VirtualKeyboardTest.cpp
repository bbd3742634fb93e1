/*
 * Checks VirtualKeyboard, which starts a command line as a process on open and ends it on close,
 * using a long sleep as the program it starts. The command comes from the NORV_OSK environment
 * variable, with a default when the variable is unset. The free open and close functions use that
 * configured command.
 */
#include "shared/qt/VirtualKeyboard.h"

#include <QStandardPaths>
#include <gtest/gtest.h>

#include <cstdlib>

namespace {

// The full path to sleep, found on the search path, with a 600-second argument so the process is
// still running while the test checks it.
QString sleepCommand()
{
    return QStandardPaths::findExecutable(QStringLiteral("sleep")) + QStringLiteral(" 600");
}

TEST(VirtualKeyboard, OpensOnceAndClosesByItsProcess)
{
    qz::VirtualKeyboard keyboard(sleepCommand());
    EXPECT_FALSE(keyboard.isOpen());
    keyboard.close(); // nothing to close: nothing happens
    ASSERT_TRUE(keyboard.open());
    EXPECT_TRUE(keyboard.isOpen());
    EXPECT_TRUE(keyboard.open()); // already open
    keyboard.close();
    EXPECT_FALSE(keyboard.isOpen());
    ASSERT_TRUE(keyboard.open()); // and again
    keyboard.close();
}

TEST(VirtualKeyboard, ReportsAProgramThatCannotStart)
{
    // A bare program name without a path, an empty command and a directory must all fail to open.
    for (const char* command : { "/nonexistent/keyboard", "sleep 600", "", "/" })
        EXPECT_FALSE(qz::VirtualKeyboard(QString::fromUtf8(command)).open()) << command;
}

TEST(VirtualKeyboard, ProgramComesFromTheSetting)
{
    unsetenv("NORV_OSK");
    EXPECT_EQ(qz::VirtualKeyboard::configuredCommand(), QStringLiteral("/usr/bin/onboard"));
    setenv("NORV_OSK", sleepCommand().toLocal8Bit().constData(), 1);
    EXPECT_EQ(qz::VirtualKeyboard::configuredCommand(), sleepCommand());

    ASSERT_TRUE(qz::qzOpenVirtualKeyboard());
    qz::qzCloseVirtualKeyboard();
    // A second close with nothing open does nothing.
    qz::qzCloseVirtualKeyboard();
    unsetenv("NORV_OSK");
}

} // namespace

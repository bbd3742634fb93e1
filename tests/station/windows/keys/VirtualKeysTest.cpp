// Qt key events to the virtual-key codes of the keyboard camera control, and held keys through
// the tiles' filter: auto-repeat, flagged or not, is never a new press.
#include "station/windows/keys/VirtualKeys.h"
#include "station/core/keys/KeysFixture.h"
#include "station/windows/keys/TileKeys.h"

#include <QApplication>
#include <QKeyEvent>
#include <QTest>
#include <QWidget>

namespace qz::test {
namespace {

TEST(VirtualKeys, QtKeysToVirtualKeyCodes)
{
    struct Case {
        int key;
        Qt::KeyboardModifiers modifiers;
        uint32_t scanCode;
        int16_t code;
    };
    const Qt::KeyboardModifiers none = Qt::NoModifier;
    const Qt::KeyboardModifiers pad = Qt::KeypadModifier;
    const Case cases[] = {
        { Qt::Key_Right, none, 0, 39 },
        { Qt::Key_Up, pad, 0, 38 }, // the keypad's 8 with Num Lock off
        { Qt::Key_Insert, pad, 0, 45 },
        { Qt::Key_PageUp, none, 0, 33 },
        { Qt::Key_Home, none, 0, 36 },
        { Qt::Key_8, none, 0, 56 },
        { Qt::Key_8, pad, 0, 104 },
        { Qt::Key_0, pad, 0, 96 },
        { Qt::Key_Plus, pad, 0, 107 },
        { Qt::Key_Minus, pad, 0, 109 },
        { Qt::Key_Plus, none, 0, 187 }, // the main keyboard's + is not the speed key
        { Qt::Key_Minus, none, 0, 189 },
        { Qt::Key_Control, Qt::ControlModifier, 0, 17 },
        { Qt::Key_M, Qt::ShiftModifier, 0, 77 },
        { Qt::Key_A, none, 0, 65 },
        { 0x044c, none, 58, 77 }, // a Cyrillic letter on the M key
        { Qt::Key_Ampersand, none, 10, 49 }, // the digit row's first key on a French layout
        { Qt::Key_Exclam, Qt::ShiftModifier, 10, 49 },
        { Qt::Key_Ampersand, none, 0, 0 }, // no scan code: no code
        { Qt::Key_Comma, none, 0, 0 },
        { Qt::Key_Asterisk, none, 0, 0 },
    };
    for (const Case& c : cases)
        EXPECT_EQ(virtualKeyOf(c.key, c.modifiers, c.scanCode), c.code) << std::hex << c.key;

    EXPECT_EQ(shiftStateOf(Qt::ShiftModifier | Qt::AltModifier), 5);
    EXPECT_EQ(shiftStateOf(Qt::ControlModifier | Qt::KeypadModifier), 2);
}

class TileKeysTest : public KeyboardPtzTest {
public:
    TileKeysTest() { installTileKeys(&tile, 2); }

    void send(QEvent::Type type, int key, Qt::KeyboardModifiers modifiers = Qt::NoModifier,
        bool repeat = false, ulong timestamp = 0)
    {
        QKeyEvent event(type, key, modifiers, QString(), repeat);
        event.setTimestamp(timestamp);
        QApplication::sendEvent(&tile, &event);
    }

    // A release reaches the control a moment after it came: waits until `count` records are out.
    std::vector<std::string> sentOnceThere(std::size_t count)
    {
        EXPECT_TRUE(QTest::qWaitFor([&] { return sent().size() >= count; }, 60000));
        return sent();
    }

    QWidget tile;
};

// Window systems repeat a held key as presses, or as release and press pairs: either way one
// start and one stop reach the server.
TEST_F(TileKeysTest, HeldKeySendsOneStartAndOneStop)
{
    send(QEvent::KeyPress, Qt::Key_Right);
    for (int i = 0; i < 3; ++i) {
        send(QEvent::KeyRelease, Qt::Key_Right, Qt::NoModifier, true);
        send(QEvent::KeyPress, Qt::Key_Right, Qt::NoModifier, true);
    }
    send(QEvent::KeyPress, Qt::Key_Right, Qt::NoModifier, true);
    send(QEvent::KeyRelease, Qt::Key_Right);
    EXPECT_EQ(sentOnceThere(2), std::vector<std::string>({ "2/12/1/3/2/0", "2/12/0/3/2/0" }));
}

// Under X11 the pairs of a held key come unflagged, a release and a press with the same time; a
// press at another time is the key pressed again, and another key lets the release go first.
TEST_F(TileKeysTest, UnflaggedRepeatPairsAreOneHold)
{
    const auto right = Qt::Key_Right;
    send(QEvent::KeyPress, right, Qt::NoModifier, false, 1000);
    for (ulong t = 1500; t <= 1700; t += 100) {
        send(QEvent::KeyRelease, right, Qt::NoModifier, false, t);
        send(QEvent::KeyPress, right, Qt::NoModifier, false, t);
    }
    EXPECT_EQ(sent(), std::vector<std::string>({ "2/12/1/3/2/0" }));

    send(QEvent::KeyRelease, right, Qt::NoModifier, false, 1800);
    send(QEvent::KeyPress, right, Qt::NoModifier, false, 1900); // let go, then pressed again
    EXPECT_EQ(sent(), std::vector<std::string>({ "2/12/1/3/2/0", "2/12/0/3/2/0", "2/12/1/3/2/0" }));

    send(QEvent::KeyRelease, right, Qt::NoModifier, false, 2000);
    send(QEvent::KeyPress, Qt::Key_Up, Qt::NoModifier, false, 2000);
    send(QEvent::KeyRelease, Qt::Key_Up, Qt::NoModifier, false, 2100);
    EXPECT_EQ(sentOnceThere(6),
        std::vector<std::string>({ "2/12/1/3/2/0", "2/12/0/3/2/0", "2/12/1/3/2/0", "2/12/0/3/2/0",
            "2/9/1/3/2/0", "2/9/0/3/2/0" }));
}

// The Ctrl key's own press may come without the Ctrl state; it still opens the camera entry.
TEST_F(TileKeysTest, CtrlAndADigitFromQtEvents)
{
    send(QEvent::KeyPress, Qt::Key_Control);
    send(QEvent::KeyPress, Qt::Key_5, Qt::ControlModifier);
    send(QEvent::KeyRelease, Qt::Key_5, Qt::ControlModifier);
    send(QEvent::KeyRelease, Qt::Key_Control);
    send(QEvent::KeyPress, Qt::Key_Plus, Qt::KeypadModifier);
    EXPECT_EQ(sent(), std::vector<std::string>({ "9/0/5/0/0/0", "2/24/1/3/3/0" }));
}

} // namespace
} // namespace qz::test

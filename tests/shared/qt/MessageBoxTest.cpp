/*
 * Checks how execMessageBox turns style flags into a Qt message box and its answer, how
 * TitledMessageBoxes supplies a default title, and how winColor converts colour values.
 * answerNextBox queues a zero-delay timer before the modal call, so the timer fires inside the
 * box's own event loop. There it records what the box shows and then clicks a button or presses
 * Escape. The test then compares the recorded values and the returned answer.
 */
#include "shared/qt/QtMessageBox.h"
#include "shared/qt/WinColour.h"

#include <QApplication>
#include <QMessageBox>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <gtest/gtest.h>

namespace {

// Answers the box that opens next: clicks the button with that text, or presses Escape when the
// text is empty; keeps what the box showed.
struct BoxSeen {
    QString title, text;
    QMessageBox::Icon icon = QMessageBox::NoIcon;
    QString defaultButton;
};

void answerNextBox(const QString& button, BoxSeen& seen)
{
    // seen is captured by reference, so it must live until the box has been answered. Each caller
    // meets this by calling execMessageBox in the same scope.
    QTimer::singleShot(0, [button, &seen] {
        auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        ASSERT_NE(box, nullptr);
        seen = { box->windowTitle(), box->text(), box->icon(),
            box->defaultButton() ? box->defaultButton()->text() : QString() };
        // Each box must show its text as plain text, so the markup in the message is shown
        // literally.
        EXPECT_EQ(box->textFormat(), Qt::PlainText);
        if (button.isEmpty()) {
            QTest::keyClick(box, Qt::Key_Escape);
            return;
        }
        // Once the matching button is clicked, returning from the lambda stops the search.
        for (QAbstractButton* b : box->buttons())
            if (b->text() == button) return b->click();
        ADD_FAILURE() << "no button " << button.toStdString();
        // Rejecting still closes the box, so the modal call returns and the remaining cases can
        // run.
        box->reject();
    });
}

TEST(MessageBox, ButtonsIconsAndAnswersByStyle)
{
    struct Case {
        uint32_t style;
        QString press; // empty: Escape
        int answer;
        QMessageBox::Icon icon;
        QString defaultButton;
    };
    // Escape on a critical OK-only box still answers MsgAnswerOk, while on a yes/no box it answers
    // MsgAnswerNo. MsgDefaultButton2 moves the default from "Sim" to "Não".
    for (const Case& c : std::initializer_list<Case> {
             { qz::MsgOkOnly, "OK", qz::MsgAnswerOk, QMessageBox::NoIcon, "" },
             { qz::MsgCritical, "", qz::MsgAnswerOk, QMessageBox::Critical, "" },
             { qz::MsgInformation, "OK", qz::MsgAnswerOk, QMessageBox::Information, "" },
             { qz::MsgYesNo | qz::MsgQuestion, "Sim", qz::MsgAnswerYes, QMessageBox::Question, "Sim" },
             { qz::MsgYesNo | qz::MsgExclamation | qz::MsgDefaultButton2, "Sim", qz::MsgAnswerYes,
                 QMessageBox::Warning, "Não" },
             { qz::MsgYesNo | qz::MsgQuestion, "Não", qz::MsgAnswerNo, QMessageBox::Question, "Sim" },
             { qz::MsgYesNo, "", qz::MsgAnswerNo, QMessageBox::NoIcon, "Sim" },
         }) {
        BoxSeen seen;
        answerNextBox(c.press, seen);
        EXPECT_EQ(qz::execMessageBox(nullptr, "Título", "a <b>text</b>", c.style), c.answer) << c.style;
        EXPECT_EQ(seen.title, "Título");
        EXPECT_EQ(seen.text, "a <b>text</b>");
        EXPECT_EQ(seen.icon, c.icon) << c.style;
        // An empty expected default means that case does not check the default button.
        if (!c.defaultButton.isEmpty()) {
            EXPECT_EQ(seen.defaultButton, c.defaultButton) << c.style;
        }
    }
}

TEST(MessageBox, AProgramsBoxesCarryItsTitleUnlessGivenOne)
{
    int titleReads = 0;
    // The title callback is expected to have run exactly once across both boxes, including the one
    // given its own title.
    qz::TitledMessageBoxes boxes([&titleReads] {
        ++titleReads;
        return std::string("Norv");
    });
    BoxSeen seen;
    answerNextBox("OK", seen);
    EXPECT_EQ(boxes.msgBox("x", qz::MsgOkOnly), qz::MsgAnswerOk);
    EXPECT_EQ(seen.title, "Norv");
    answerNextBox("Não", seen);
    EXPECT_EQ(boxes.msgBoxTitled("y", qz::MsgYesNo, "Outro"), qz::MsgAnswerNo);
    EXPECT_EQ(seen.title, "Outro");
    EXPECT_EQ(titleReads, 1);
}

TEST(WinColour, PlainColoursAreBlueGreenRedAndSystemColoursComeFromThePalette)
{
    // Plain values keep red in the low byte and blue in the high byte, so 0xD7C7BD gives red 0xBD,
    // green 0xC7 and blue 0xD7.
    EXPECT_EQ(qz::winColor(0xD7C7BD), QColor(0xBD, 0xC7, 0xD7));
    EXPECT_EQ(qz::winColor(0x800000), QColor(0, 0, 0x80));
    EXPECT_EQ(qz::winColor(0x00FFFF), QColor(0xFF, 0xFF, 0));
    // kButtonFaceColour and 0x80000008 are looked up in the application palette rather than read
    // as bytes.
    EXPECT_EQ(qz::winColor(qz::kButtonFaceColour), QApplication::palette().color(QPalette::Button));
    EXPECT_EQ(qz::winColor(0x80000008), QApplication::palette().color(QPalette::Text));
}

} // namespace

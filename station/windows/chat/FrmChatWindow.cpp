/*
 * Shows the chat window as a single modeless Qt dialog and passes each user action to its FrmChat
 * controller, which writes back through the ChatView setters below. A function-local QPointer
 * holds the one open window. showChatWindow builds a new dialog only when that pointer is null.
 * Because the dialog deletes itself on close, the pointer then empties and the next call builds a
 * fresh one. The controller's Form_Load runs at the end of construction, after the form texts are
 * loaded, and Form_Unload runs from done and again from the destructor.
 */
#include "station/windows/chat/FrmChatWindow.h"

#include "shared/qt/FormTexts.h"
#include "shared/qt/WinColour.h"
#include "station/core/link/LinkHooks.h"

#include <QComboBox>
#include <QFrame>
#include <QGridLayout>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QScreen>
#include <QScrollBar>
#include <QSignalBlocker>
#include <QTextCursor>

namespace qz::inline station {

namespace {

constexpr uint32_t kSendColour = 0xFFC0C0; // light blue
constexpr uint32_t kLineColour = 0x800000; // dark blue

// The QPointer turns null by itself once the window is deleted, so callers can test it instead of
// tracking closes.
QPointer<FrmChatWindow>& openWindow()
{
    static QPointer<FrmChatWindow> window;
    return window;
}

QFrame* separator(QWidget* parent)
{
    // Makes a two-pixel horizontal rule whose background is kLineColour converted by winColor.
    // Each call makes a new widget because one widget can sit in only one grid cell.
    auto* line = new QFrame(parent);
    line->setFrameShape(QFrame::HLine);
    line->setFixedHeight(2);
    line->setStyleSheet(
        QStringLiteral("background-color: %1; border: none;").arg(winColor(kLineColour).name()));
    return line;
}

} // namespace

FrmChatWindow::FrmChatWindow(ChatPorts ports, QWidget* parent)
    : QDialog(parent)
    , received_(new QPlainTextEdit(this))
    , destinations_(new QComboBox(this))
    , message_(new QPlainTextEdit(this))
    , send_(new QPushButton(this))
    , controller_(*this, std::move(ports))
{
    setObjectName(QStringLiteral("FrmChat"));
    setProperty(kTagProperty, QStringLiteral("243"));
    setWindowFlag(Qt::WindowContextHelpButtonHint, false);
    // Closing deletes the dialog, which clears the pointer in openWindow so the next show builds a
    // new window.
    setAttribute(Qt::WA_DeleteOnClose);

    // Text from a server is shown as it stands, never as markup.
    received_->setReadOnly(true);
    received_->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    QPalette white = received_->palette();
    white.setColor(QPalette::Base, Qt::white);
    received_->setPalette(white);
    // Tab moves focus out of the message box instead of typing a tab character.
    message_->setTabChangesFocus(true);
    send_->setProperty(kTagProperty, QStringLiteral("144"));
    // Not auto-default, so Enter while typing does not press Send; Send starts disabled until
    // messageChanged finds sendable text.
    send_->setAutoDefault(false);
    send_->setEnabled(false);
    send_->setStyleSheet(QStringLiteral("background-color: %1;").arg(winColor(kSendColour).name()));

    auto* destinationLabel = new QLabel(this);
    destinationLabel->setProperty(kTagProperty, QStringLiteral("192"));
    auto* messageLabel = new QLabel(this);
    messageLabel->setProperty(kTagProperty, QStringLiteral("145"));

    auto* grid = new QGridLayout(this);
    grid->addWidget(received_, 0, 0, 1, 3);
    grid->addWidget(separator(this), 1, 0, 1, 3);
    grid->addWidget(destinationLabel, 2, 0);
    grid->addWidget(destinations_, 2, 1, 1, 2);
    grid->addWidget(separator(this), 3, 0, 1, 3);
    grid->addWidget(messageLabel, 4, 0, Qt::AlignTop);
    grid->addWidget(message_, 4, 1);
    grid->addWidget(send_, 4, 2, Qt::AlignBottom);
    grid->setColumnStretch(1, 1);
    received_->setMinimumSize(440, 200);
    message_->setFixedHeight(64);

    connect(destinations_, &QComboBox::activated, this,
        [this](int index) { controller_.CmbConnection_Click(index); });
    connect(message_, &QPlainTextEdit::textChanged, this, [this] { messageChanged(); });
    connect(send_, &QPushButton::clicked, this,
        [this] { controller_.CmdEnviar_Click(message_->toPlainText().toStdString()); });

    qzLoadFormTexts(this, Program::Station);
    controller_.Form_Load();
    // Sized after the texts are loaded and the controller has filled the lists, so the hint covers
    // the final captions.
    setFixedSize(sizeHint()); // a fixed dialog frame

    // A fifth of the free height from the top, centred across.
    const QWidget* over = parentWidget() ? parentWidget()->window() : nullptr;
    const QRect area = over ? over->geometry() : screen()->availableGeometry();
    // Example: a 1000 by 800 area at the origin and a 480 by 300 dialog give x = 260 and y = 100.
    move(area.left() + (area.width() - width()) / 2, area.top() + (area.height() - height()) / 5);
}

FrmChatWindow::~FrmChatWindow()
{
    controller_.Form_Unload();
}

void FrmChatWindow::messageChanged()
{
    QString text = message_->toPlainText();
    // Over-long text, typed or pasted, is cut back to kChatMessageChars. The blocker keeps
    // setPlainText from re-entering this slot, and the cursor is put back at the end because
    // replacing the text moves it.
    if (text.size() > static_cast<int>(kChatMessageChars)) {
        const QSignalBlocker block(message_);
        text.truncate(static_cast<int>(kChatMessageChars));
        message_->setPlainText(text);
        message_->moveCursor(QTextCursor::End);
    }
    // Send is enabled from the possibly cut text, so the button follows what would actually be
    // sent.
    send_->setEnabled(FrmChat::canSend(text.toStdString()));
}

void FrmChatWindow::lockInput()
{
    destinations_->setEnabled(false);
    message_->setReadOnly(true);
}

void FrmChatWindow::setDestinations(const std::vector<std::string>& names, int current)
{
    // Blocking signals keeps the clear and refill from emitting the combo's change signals while
    // the list is rebuilt.
    const QSignalBlocker block(destinations_);
    destinations_->clear();
    for (const std::string& name : names)
        destinations_->addItem(QString::fromStdString(name));
    destinations_->setCurrentIndex(current);
}

void FrmChatWindow::setReceivedText(const std::string& text)
{
    received_->setPlainText(QString::fromStdString(text));
}

void FrmChatWindow::selectReceivedText()
{
    received_->selectAll();
    // The scroll is set after selectAll so the newest text at the bottom is in view.
    received_->verticalScrollBar()->setValue(received_->verticalScrollBar()->maximum());
}

void FrmChatWindow::clearMessage()
{
    message_->clear();
}

void FrmChatWindow::focusMessage()
{
    message_->setFocus(Qt::OtherFocusReason);
}

void FrmChatWindow::done(int result)
{
    // Every close path through done runs Form_Unload before QDialog hides the dialog.
    controller_.Form_Unload();
    QDialog::done(result);
}

FrmChatWindow* openChatWindow()
{
    return openWindow().data();
}

FrmChatWindow& showChatWindow(QWidget* owner, const ChatPorts& ports)
{
    QPointer<FrmChatWindow>& window = openWindow();
    // owner is used only when a new window is built; an open window keeps its first parent and its
    // first ports.
    if (!window) window = new FrmChatWindow(ports, owner);
    window->show();
    window->raise();
    window->activateWindow();
    return *window;
}

void closeChatWindow()
{
    // With no window open this does nothing; closing an open one deletes it through
    // WA_DeleteOnClose.
    if (FrmChatWindow* window = openWindow().data()) window->close();
}

} // namespace qz::station

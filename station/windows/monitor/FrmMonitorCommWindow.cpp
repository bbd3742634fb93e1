/*
 * Builds the connection monitor as a Qt dialog that deletes itself on close, with its
 * FrmMonitorComm controller built over it and the MonitorList and MonitorView calls mapped onto a
 * list widget, labels and buttons. A static QPointer keeps one window: showMonitorWindow creates a
 * dialog only when none is open, and the pointer empties when the dialog is destroyed. Whenever
 * the redial frame or its countdown line appears or disappears, fitContents fixes the size again.
 * The controller loads at the end of construction and unloads from done and from the destructor.
 */
#include "station/windows/monitor/FrmMonitorCommWindow.h"

#include "shared/qt/FormTexts.h"
#include "shared/qt/WinColour.h"
#include "station/core/StationHooks.h"
#include "station/core/link/LinkHooks.h"

#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPointer>
#include <QPushButton>
#include <QVBoxLayout>

namespace qz::inline station {

namespace {

constexpr uint32_t kValueColour = 0x800000; // dark blue
constexpr uint32_t kGivenUpColour = 0xC0; // dark red

// A function-local static; QPointer turns null once the window is destroyed, so it does not dangle
// after WA_DeleteOnClose.
QPointer<FrmMonitorCommWindow>& openWindow()
{
    static QPointer<FrmMonitorCommWindow> window;
    return window;
}

// The label gets only its tag here; its text is left to the form-text load that runs later over
// the whole dialog.
QLabel* taggedLabel(QWidget* parent, const char* tag)
{
    auto* label = new QLabel(parent);
    label->setProperty(kTagProperty, QString::fromLatin1(tag));
    return label;
}

// Setting both roles colours labels, which draw with WindowText, and the read-only line edit,
// which draws with Text.
void paint(QWidget* widget, uint32_t colour)
{
    QPalette palette = widget->palette();
    palette.setColor(QPalette::WindowText, winColor(colour));
    palette.setColor(QPalette::Text, winColor(colour));
    widget->setPalette(palette);
}

} // namespace

// redial_ is declared before attempts_ and countdown_, so it exists when they are parented to it,
// and every widget exists before controller_ is built over this window.
FrmMonitorCommWindow::FrmMonitorCommWindow(MonitorLinks& links, QWidget* parent)
    : QDialog(parent)
    , computer_(new QLineEdit(this))
    , time_(new QLabel(this))
    , type_(new QLabel(this))
    , redial_(new QGroupBox(this))
    , attempts_(new QLabel(redial_))
    , countdown_(new QLabel(redial_))
    , list_(new QListWidget(this))
    , disconnect_(new QPushButton(this))
    , close_(new QPushButton(this))
    , controller_(*this, links)
{
    setObjectName(QStringLiteral("FrmMonitorComm"));
    setProperty(kTagProperty, QStringLiteral("120"));
    setWindowFlag(Qt::WindowContextHelpButtonHint, false);
    // With this attribute, close from closeWindow or closeMonitorWindow destroys the dialog, which
    // runs the destructor's unload and empties the static pointer.
    setAttribute(Qt::WA_DeleteOnClose);

    computer_->setReadOnly(true);
    for (QWidget* value :
        { static_cast<QWidget*>(computer_), static_cast<QWidget*>(time_), static_cast<QWidget*>(type_) })
        paint(value, kValueColour);
    disconnect_->setProperty(kTagProperty, QStringLiteral("124"));
    close_->setProperty(kTagProperty, QStringLiteral("17"));
    // Neither button takes the default role when focused, so Enter does not press Disconnect or
    // Close.
    for (QPushButton* b : { disconnect_, close_ })
        b->setAutoDefault(false);
    connect(disconnect_, &QPushButton::clicked, this, [this] { controller_.CmdDisconnect_Click(); });
    connect(close_, &QPushButton::clicked, this, [this] { controller_.CmdClose_Click(); });

    auto* values = new QGridLayout;
    values->addWidget(taggedLabel(this, "122"), 0, 0);
    values->addWidget(computer_, 0, 1);
    values->addWidget(taggedLabel(this, "121"), 1, 0);
    values->addWidget(time_, 1, 1);
    values->addWidget(taggedLabel(this, "123"), 2, 0);
    values->addWidget(type_, 2, 1);
    // Only the value column stretches, so the caption column keeps its natural width.
    values->setColumnStretch(1, 1);

    auto* redialLines = new QVBoxLayout(redial_);
    redialLines->addWidget(attempts_);
    redialLines->addWidget(countdown_);
    // Both start hidden and are shown only through showRedialFrame and showRedialCountdown.
    redial_->hide();
    countdown_->hide();

    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(disconnect_);
    buttons->addWidget(close_);

    auto* column = new QVBoxLayout(this);
    column->addLayout(values);
    column->addWidget(redial_);
    // Stretch 1 gives the list alone any extra height.
    column->addWidget(list_, 1);
    column->addLayout(buttons);
    computer_->setMinimumWidth(260);
    list_->setMinimumSize(380, 140);

    qzLoadFormTexts(this, Program::Station);
    // The load shows the window: its frame is fixed before then, or a window manager maps it as
    // a resizable window and keeps the resizing edge it drew.
    fitContents();
    controller_.Form_Load();
    // Fitted again after the load, which has filled the computer name and link type and written
    // the first status line.
    fitContents();
}

void FrmMonitorCommWindow::fitContents()
{
    // A fixed single border: the size the controls need once they hold their texts, taken again
    // when the redial lines come or go, so that they never squeeze the list under the buttons.
    layout()->invalidate();
    setFixedSize(sizeHint().expandedTo(QSize(420, 0)));
}

FrmMonitorCommWindow::~FrmMonitorCommWindow()
{
    controller_.Form_Unload();
}

void FrmMonitorCommWindow::showRedialFrame(bool visible)
{
    // isVisibleTo reads the frame's own state even while the dialog is hidden, and an unchanged
    // state skips the refit.
    if (redial_->isVisibleTo(this) == visible) return;
    redial_->setVisible(visible);
    fitContents();
}

void FrmMonitorCommWindow::setRedialAttempts(const std::string& text)
{
    attempts_->setText(QString::fromStdString(text));
}

void FrmMonitorCommWindow::showRedialCountdown(const std::string& text, bool givenUp)
{
    QPalette palette = countdown_->palette();
    // Given up, the countdown takes kGivenUpColour; otherwise the dialog's ButtonText colour,
    // which also clears an earlier given-up colour.
    palette.setColor(QPalette::WindowText,
        givenUp ? winColor(kGivenUpColour) : this->palette().color(QPalette::ButtonText));
    countdown_->setPalette(palette);
    countdown_->setText(QString::fromStdString(text));
    // The text and colour change on every call, but the refit happens only when the line first
    // appears.
    if (countdown_->isVisibleTo(this)) return;
    countdown_->show();
    fitContents();
}

void FrmMonitorCommWindow::hideRedialCountdown()
{
    if (!countdown_->isVisibleTo(this)) return;
    countdown_->hide();
    fitContents();
}

int FrmMonitorCommWindow::count() const
{
    return list_->count();
}

void FrmMonitorCommWindow::clear()
{
    list_->clear();
}

void FrmMonitorCommWindow::add(const std::string& line)
{
    list_->addItem(QString::fromStdString(line));
}

void FrmMonitorCommWindow::replaceLast(const std::string& line)
{
    // On an empty list the line is appended instead, so the call always leaves the line in the
    // list.
    if (list_->count() == 0) {
        add(line);
        return;
    }
    list_->item(list_->count() - 1)->setText(QString::fromStdString(line));
}

void FrmMonitorCommWindow::selectLast()
{
    if (list_->count() > 0) list_->setCurrentRow(list_->count() - 1);
}

void FrmMonitorCommWindow::showWindow()
{
    // Only shows; unlike showMonitorWindow it neither raises nor activates the window.
    if (!isVisible()) show();
}

void FrmMonitorCommWindow::setComputerName(const std::string& name)
{
    computer_->setText(QString::fromStdString(name));
}

void FrmMonitorCommWindow::setLinkType(const std::string& text)
{
    type_->setText(QString::fromStdString(text));
}

void FrmMonitorCommWindow::setConnectedTime(const std::string& text)
{
    time_->setText(QString::fromStdString(text));
}

void FrmMonitorCommWindow::focusClose()
{
    close_->setFocus(Qt::OtherFocusReason);
}

void FrmMonitorCommWindow::closeWindow()
{
    close();
}

void FrmMonitorCommWindow::done(int result)
{
    // Accept, reject and Escape all pass through here, so the controller unloads before the dialog
    // hides; its loaded_ guard makes the destructor's later unload do nothing.
    controller_.Form_Unload();
    QDialog::done(result);
}

FrmMonitorCommWindow* openMonitorWindow()
{
    return openWindow().data();
}

void showMonitorWindow(QWidget* owner, MonitorLinks& links)
{
    QPointer<FrmMonitorCommWindow>& window = openWindow();
    // An open window is reused as it is, and the links passed now are then ignored.
    if (!window) window = new FrmMonitorCommWindow(links, owner);
    window->show();
    window->raise();
    window->activateWindow();
}

void closeMonitorWindow()
{
    // Does nothing when no monitor is open.
    if (FrmMonitorCommWindow* window = openWindow().data()) window->close();
}

} // namespace qz::station

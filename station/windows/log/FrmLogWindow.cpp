/*
 * Qt dialog for the event-log viewer. It lays out a heading, the day list and a read-only text
 * pane, then hands the work to its FrmLog, which calls back through the four LogView overrides. A
 * change of list row reaches FrmLog::ListLog_Click. The dialog is sized 50 pixels smaller than its
 * owner's window, or than the screen, and it loads the list in its constructor.
 */
#include "station/windows/log/FrmLogWindow.h"

#include "shared/Twips.h"
#include "shared/qt/FormTexts.h"
#include "shared/qt/WinColour.h"

#include <QGridLayout>
#include <QLabel>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QScreen>
#include <QSignalBlocker>

namespace qz::inline station {

namespace {

constexpr uint32_t kHeadingColour = 0xFF8080; // light blue
// Subtracted from both the width and the height of the covered area.
constexpr int kMarginPixels = 50;

} // namespace

FrmLogWindow::FrmLogWindow(std::function<std::string()> userName, QWidget* parent)
    : QDialog(parent)
    , heading_(new QLabel(this))
    , list_(new QListWidget(this))
    , text_(new QPlainTextEdit(this))
    , controller_(*this, std::move(userName))
{
    setObjectName(QStringLiteral("FrmLog"));
    setProperty(kTagProperty, QStringLiteral("28"));
    setWindowFlag(Qt::WindowContextHelpButtonHint, false);

    heading_->setProperty(kTagProperty, QStringLiteral("150"));
    heading_->setAlignment(Qt::AlignCenter);
    heading_->setFrameShape(QFrame::Box);
    heading_->setStyleSheet(QStringLiteral("background-color: %1; color: white; font-weight: bold;")
                                .arg(winColor(kHeadingColour).name()));
    text_->setReadOnly(true);
    text_->setLineWrapMode(QPlainTextEdit::NoWrap);

    auto* grid = new QGridLayout(this);
    grid->setHorizontalSpacing(twipsToPixelsRounded(10) + 1);
    grid->addWidget(heading_, 0, 0);
    grid->addWidget(list_, 1, 0);
    grid->addWidget(text_, 0, 1, 2, 1);
    grid->setColumnStretch(1, 1);
    // Thirty '0' widths is enough for a row of logDayRow's 25 characters.
    list_->setFixedWidth(list_->fontMetrics().horizontalAdvance(QString(30, QLatin1Char('0'))));

    // Every change of current row, including one made by setCurrentRow, reaches the controller.
    // setDayRows blocks this signal while it refills the list.
    connect(
        list_, &QListWidget::currentRowChanged, this, [this](int row) { controller_.ListLog_Click(row); });

    qzLoadFormTexts(this, Program::Station);
    // 50 pixels narrower and lower than the screen.
    const QRect area = (parent ? parent->window()->geometry() : screen()->availableGeometry());
    // The size is never below 400 by 300 pixels, even on a small owner or screen.
    setFixedSize(std::max(area.width() - kMarginPixels, 400), std::max(area.height() - kMarginPixels, 300));
    // The list is filled last, once the widgets, texts and size are set.
    controller_.Form_Load();
}

void FrmLogWindow::setDayRows(const std::vector<std::string>& rows)
{
    // The blocker stops clear(), addItem and the -1 selection from sending row changes that FrmLog
    // would take as clicks.
    const QSignalBlocker block(list_);
    list_->clear();
    for (const std::string& row : rows)
        list_->addItem(QString::fromStdString(row));
    list_->setCurrentRow(-1);
}

int FrmLogWindow::currentRow() const
{
    return list_->currentRow();
}

void FrmLogWindow::setCurrentRow(int row)
{
    // The signal is not blocked here, so this fires ListLog_Click. FrmLog raises busy_ first so
    // that the call returns at once.
    list_->setCurrentRow(row);
}

void FrmLogWindow::setLogText(const std::string& textUtf8)
{
    text_->setPlainText(QString::fromStdString(textUtf8));
}

void showLogWindow(QWidget* owner, std::function<std::string()> userName)
{
    // The dialog lives on the stack, so its controller and widgets go when exec's modal loop ends.
    FrmLogWindow window(std::move(userName), owner);
    window.exec();
}

} // namespace qz::station

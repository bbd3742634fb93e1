/*
 * Implements FrmCfgDisk's DiskView as a Qt dialog: a four-column check list of drives, a framed
 * reserve slider, an alert check box whose caption carries a small percent box, and OK and Cancel.
 * User signals go to the controller with list rows turned 1-based. View updates from the
 * controller run under a QSignalBlocker wherever the widget would otherwise signal back, so those
 * writes never re-enter the controller. The controller is activated on show, and every close,
 * including Escape and the window's close button, passes through CmdCancel_Click or CmdOK_Click to
 * closeWindow.
 */
#include "station/windows/disk/FrmCfgDiskWindow.h"

#include "shared/Twips.h"
#include "shared/qt/FormTexts.h"
#include "shared/qt/KeyFilters.h"
#include "shared/qt/WinColour.h"

#include <QApplication>
#include <QCheckBox>
#include <QEvent>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalBlocker>
#include <QSlider>
#include <QStyle>
#include <QStyleOptionButton>
#include <QTreeWidget>
#include <QVBoxLayout>

namespace qz::inline station {

namespace {

// Both values go through winColor before use; the comments name the colours that result.
constexpr uint32_t kFrameColour = 0x800000; // dark blue
constexpr uint32_t kAlertColour = 0x0000FF; // red

struct Column {
    const char* tag;
    int widthTwips;
    Qt::Alignment alignment;
};
// Header tags are stored under kTagRole so qzLoadFormTexts fills the captions; widths are in
// twips.
constexpr Column kColumns[] = {
    { "46", 1700, Qt::AlignLeft },
    { "47", 1440, Qt::AlignRight },
    { "48", 1400, Qt::AlignRight },
    { "49", 1400, Qt::AlignRight },
};

void setTextColour(QWidget* widget, uint32_t colour)
{
    QPalette palette = widget->palette();
    palette.setColor(QPalette::WindowText, winColor(colour));
    palette.setColor(QPalette::Text, winColor(colour));
    widget->setPalette(palette);
}

} // namespace

FrmCfgDiskWindow::FrmCfgDiskWindow(DiskPorts ports, QWidget* parent)
    : QDialog(parent)
    , list_(new QTreeWidget(this))
    , frame_(new QGroupBox(this))
    , slider_(new QSlider(Qt::Horizontal, frame_))
    , alert_(new QCheckBox(this))
    , alertBox_(new QLineEdit(alert_))
    , ok_(new QPushButton(this))
    , cancel_(new QPushButton(this))
    , controller_(*this, std::move(ports))
{
    setObjectName(QStringLiteral("FrmCfgDisk"));
    setProperty(kTagProperty, QStringLiteral("45"));
    setWindowFlag(Qt::WindowContextHelpButtonHint, false);

    auto* icon = new QLabel(this);
    icon->setPixmap(style()->standardIcon(QStyle::SP_DriveHDIcon).pixmap(32, 32));
    auto* explanation = new QLabel(this);
    explanation->setProperty(kTagProperty, QStringLiteral("43"));
    explanation->setWordWrap(true);

    list_->setRootIsDecorated(false);
    list_->setColumnCount(4);
    list_->setAllColumnsShowFocus(true);
    int listWidth = 0;
    for (int c = 0; c < 4; ++c) {
        list_->headerItem()->setData(c, kTagRole, QString::fromLatin1(kColumns[c].tag));
        list_->headerItem()->setTextAlignment(c, kColumns[c].alignment | Qt::AlignVCenter);
        list_->setColumnWidth(c, twipsToPixelsRounded(kColumns[c].widthTwips));
        listWidth += twipsToPixelsRounded(kColumns[c].widthTwips);
    }
    // Room for all four columns plus 24 pixels.
    list_->setMinimumSize(listWidth + 24, 170);

    setTextColour(frame_, kFrameColour);
    // The full range 0 to 100 is allowed here; the controller clamps values to 10 and above.
    slider_->setRange(0, 100);
    slider_->setTickPosition(QSlider::TicksBelow);
    slider_->setTickInterval(10);
    slider_->setPageStep(10);
    slider_->setSingleStep(1);
    slider_->setEnabled(false);
    // Filtered for mouse and key releases, which end a change and trigger SliderReserve_Release.
    slider_->installEventFilter(this);
    auto* frameLayout = new QVBoxLayout(frame_);
    frameLayout->addWidget(slider_);

    alert_->setProperty(kTagProperty, QStringLiteral("304"));
    alert_->setStyleSheet(QStringLiteral("QCheckBox { color: %1; }").arg(winColor(kAlertColour).name()));
    // At most two digits can be typed.
    alertBox_->setMaxLength(2);
    alertBox_->setAlignment(Qt::AlignCenter);
    alertBox_->setStyleSheet(QStringLiteral("QLineEdit { color: %1; }").arg(winColor(kAlertColour).name()));
    // Replaced as soon as a checked row becomes current.
    alertBox_->setText(QStringLiteral("90"));
    installKeyFilter(alertBox_, KeyFilter::Numeric);
    alertBox_->installEventFilter(this);
    // Enabled through setAlert only while the current row's unit is in use.
    alert_->setEnabled(false);

    ok_->setProperty(kTagProperty, QStringLiteral("16"));
    cancel_->setProperty(kTagProperty, QStringLiteral("23"));
    // Neither button becomes the default, so pressing Enter presses neither button.
    ok_->setAutoDefault(false);
    cancel_->setAutoDefault(false);

    auto* top = new QHBoxLayout;
    top->addWidget(icon, 0, Qt::AlignTop);
    top->addWidget(explanation, 1);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(ok_);
    buttons->addWidget(cancel_);
    auto* column = new QVBoxLayout(this);
    column->addLayout(top);
    column->addWidget(list_, 1);
    column->addWidget(frame_);
    column->addWidget(alert_);
    column->addLayout(buttons);

    connect(list_, &QTreeWidget::itemChanged, this, [this](QTreeWidgetItem* item, int c) {
        // Only column 0 carries the check box; changes in the other columns are ignored.
        if (c == 0)
            controller_.ListDisk_ItemCheck(
                list_->indexOfTopLevelItem(item) + 1, item->checkState(0) == Qt::Checked);
    });
    connect(list_, &QTreeWidget::itemClicked, this, [this](QTreeWidgetItem* item, int) {
        controller_.ListDisk_ItemClick(list_->indexOfTopLevelItem(item) + 1);
    });
    connect(
        slider_, &QSlider::sliderMoved, this, [this](int value) { controller_.SliderReserve_Scroll(value); });
    // Handles single steps, page steps and keys, leaving SliderMove to sliderMoved. When this
    // signal fires, sliderPosition already holds the new position but value does not yet.
    connect(slider_, &QSlider::actionTriggered, this, [this](int action) {
        if (action != QAbstractSlider::SliderMove)
            controller_.SliderReserve_Scroll(slider_->sliderPosition());
    });
    connect(alert_, &QCheckBox::clicked, this, [this](bool checked) { controller_.ChkAlert_Click(checked); });
    // textEdited fires only on user edits, never on setAlertText.
    connect(alertBox_, &QLineEdit::textEdited, this,
        [this](const QString& text) { controller_.TxtAlert_Change(text.toStdString()); });
    connect(ok_, &QPushButton::clicked, this, [this] { controller_.CmdOK_Click(); });
    connect(cancel_, &QPushButton::clicked, this, [this] { controller_.CmdCancel_Click(); });

    qzLoadFormTexts(this, Program::Station);
    // Fixed after the texts are loaded, so the size fits the loaded captions.
    setFixedSize(sizeHint()); // a fixed dialog frame
}

FrmCfgDiskWindow::~FrmCfgDiskWindow()
{
    setBusy(false);
}

void FrmCfgDiskWindow::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    // Form_Activate ignores every show after the first; the box is placed after the base show,
    // once the dialog is laid out.
    controller_.Form_Activate();
    placeAlertBox();
}

void FrmCfgDiskWindow::resizeEvent(QResizeEvent* event)
{
    QDialog::resizeEvent(event);
    placeAlertBox();
}

// The box sits over the blanks of the check box's caption.
void FrmCfgDiskWindow::placeAlertBox()
{
    const QString caption = alert_->text();
    // Looks for the first double blank; without one, the box keeps its place.
    const int blanks = static_cast<int>(caption.indexOf(QStringLiteral("  ")));
    if (blanks < 0) return;
    int end = blanks;
    while (end < caption.size() && caption[end] == QLatin1Char(' '))
        ++end;
    QStyleOptionButton option;
    option.initFrom(alert_);
    const QRect textArea = alert_->style()->subElementRect(QStyle::SE_CheckBoxContents, &option, alert_);
    const QFontMetrics metrics(alert_->font());
    // For example, with the text area at 20 and the caption before the blanks 60 pixels wide, the
    // box starts at 83.
    const int left = textArea.left() + metrics.horizontalAdvance(caption.left(blanks)) + 3;
    // The box is 6 pixels narrower than the blanks, but never narrower than two zeros plus 8
    // pixels.
    const int width = std::max(metrics.horizontalAdvance(caption.mid(blanks, end - blanks)) - 6,
        metrics.horizontalAdvance(QStringLiteral("00")) + 8);
    // y is 0 in alert_'s coordinates, since the box is its child.
    alertBox_->setGeometry(left, 0, width, alert_->height());
}

bool FrmCfgDiskWindow::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == slider_
        && (event->type() == QEvent::MouseButtonRelease || event->type() == QEvent::KeyRelease))
        controller_.SliderReserve_Release();
    // Selects the whole text on focus, so typing replaces the value.
    if (watched == alertBox_ && focusArrives(event)) qzSelectText(alertBox_);
    return QDialog::eventFilter(watched, event);
}

void FrmCfgDiskWindow::setBusy(bool busy)
{
    busy_.set(busy);
}

void FrmCfgDiskWindow::addRow(const DiskRowTexts& texts, bool checked)
{
    // Blocked so that setting the check state does not emit itemChanged into ListDisk_ItemCheck.
    const QSignalBlocker block(list_);
    auto* item = new QTreeWidgetItem(list_,
        { QString::fromStdString(texts.drive), QString::fromStdString(texts.capacity),
            QString::fromStdString(texts.reserved), QString::fromStdString(texts.used) });
    item->setFlags(item->flags() | Qt::ItemIsUserCheckable);
    item->setCheckState(0, checked ? Qt::Checked : Qt::Unchecked);
    for (int c = 0; c < 4; ++c)
        item->setTextAlignment(c, kColumns[c].alignment | Qt::AlignVCenter);
}

void FrmCfgDiskWindow::setRowChecked(int row, bool checked)
{
    // Needed because ListDisk_ItemCheck calls this while it handles itemChanged; unblocked, the
    // change would call it again.
    const QSignalBlocker block(list_);
    if (QTreeWidgetItem* item = list_->topLevelItem(row - 1))
        item->setCheckState(0, checked ? Qt::Checked : Qt::Unchecked);
}

void FrmCfgDiskWindow::setRowUse(int row, const std::string& reserved, const std::string& used)
{
    const QSignalBlocker block(list_);
    if (QTreeWidgetItem* item = list_->topLevelItem(row - 1)) {
        item->setText(2, QString::fromStdString(reserved));
        item->setText(3, QString::fromStdString(used));
    }
}

void FrmCfgDiskWindow::selectRow(int row)
{
    const QSignalBlocker block(list_);
    if (QTreeWidgetItem* item = list_->topLevelItem(row - 1)) list_->setCurrentItem(item);
}

void FrmCfgDiskWindow::setFrameCaption(const std::string& text)
{
    frame_->setTitle(QString::fromStdString(text));
}

void FrmCfgDiskWindow::setSlider(int value, int selection, bool enabled)
{
    // Blocked so the change of value emits no signal.
    const QSignalBlocker block(slider_);
    slider_->setValue(value);
    slider_->setEnabled(enabled);
    // The selected range always runs from 0 to the value: the groove before the handle shows it.
    (void)selection;
}

void FrmCfgDiskWindow::setAlert(bool checked, bool checkEnabled, bool boxEnabled)
{
    // setChecked does not emit clicked, so nothing reaches ChkAlert_Click even without a blocker.
    alert_->setChecked(checked);
    alert_->setEnabled(checkEnabled);
    alertBox_->setEnabled(boxEnabled);
}

void FrmCfgDiskWindow::setAlertText(const std::string& text)
{
    const QSignalBlocker block(alertBox_);
    alertBox_->setText(QString::fromStdString(text));
}

void FrmCfgDiskWindow::focusAlertBox()
{
    alertBox_->setFocus(Qt::OtherFocusReason);
    qzSelectText(alertBox_);
}

void FrmCfgDiskWindow::closeWindow()
{
    // Ends the exec loop in showDiskWindow, which does not read the result.
    done(QDialog::Accepted);
}

void FrmCfgDiskWindow::reject()
{
    // Escape and the close button arrive here. Routing them through CmdCancel_Click ends in
    // closeWindow, so QDialog::reject itself is not called.
    controller_.CmdCancel_Click();
}

void showDiskWindow(QWidget* owner, const DiskPorts& ports)
{
    // Built on the stack: exec blocks until closeWindow, and the window is destroyed on return.
    FrmCfgDiskWindow window(ports, owner);
    window.exec();
}

} // namespace qz::station

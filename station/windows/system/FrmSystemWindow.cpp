/*
 * Builds the system options dialog as a Qt view over an FrmSystem controller, and supplies the
 * process-wide SystemShell that forwards to the system-utility library. The constructor lays out a
 * one-column checkable list with OK and Cancel. It routes each check change and button click to
 * the controller, then calls Form_Load, which fills the list through addRows. Closing through done
 * runs Form_Unload before Qt ends the dialog, and the destructor calls Form_Unload again.
 * showSystemWindow runs the dialog modally as a stack object.
 */
#include "station/windows/system/FrmSystemWindow.h"

#include "platform/sysutil/qzMSC32.h"
#include "shared/qt/FormTexts.h"
#include "station/core/StationText.h"
#include "station/windows/WinUnits.h"

#include <QHBoxLayout>
#include <QHeaderView>
#include <QPushButton>
#include <QSignalBlocker>
#include <QTreeWidget>
#include <QVBoxLayout>

#include <array>

namespace qz::inline station {

namespace {

constexpr uint32_t kListTextColour = 0x800000; // dark blue

// Each override forwards to one library routine; only appWin does extra work, copying the
// routine's text through a local buffer.
class Msc32Shell final : public SystemShell {
public:
    std::string appWin() override
    {
        // The buffer is 257 zero-filled bytes, and the last one is forced to zero, so the returned
        // string ends within the buffer whatever the routine writes into the first 256.
        std::array<char, 257> buffer {};
        _qzGetAppWin_Msc(buffer.data());
        buffer.back() = '\0';
        return buffer.data();
    }
    void putAppWin(const std::string& program) override { _qzPutAppWin_Msc(program.c_str()); }
    void ctrlAltDel(int32_t lock) override { _qzCtrlAltDel_Msc(lock); }
    void keys(int32_t lock) override { _qzKeys_Msc(lock); }
    int16_t isSoundCard() override { return _qzIsSoundCard_Msc(); }
    void exitWindows(int32_t how) override { _qzExitWindows_Msc(how); }
};

} // namespace

SystemShell& qzMsc32Shell()
{
    // A function-local static is built on the first call, and every later caller shares that one
    // instance.
    static Msc32Shell shell;
    return shell;
}

// controller_ is declared after the widgets, so list_, ok_ and cancel_ already exist when the
// controller is built with this dialog as its view.
FrmSystemWindow::FrmSystemWindow(SystemOptionsPorts ports, QWidget* parent)
    : QDialog(parent)
    , list_(new QTreeWidget(this))
    , ok_(new QPushButton(this))
    , cancel_(new QPushButton(this))
    , controller_(*this, std::move(ports))
{
    setObjectName(QStringLiteral("FrmSystem"));
    setProperty(kTagProperty, QStringLiteral("89"));
    // Removes the title bar's context-help button.
    setWindowFlag(Qt::WindowContextHelpButtonHint, false);

    list_->setHeaderHidden(true);
    list_->setRootIsDecorated(false);
    list_->setColumnCount(1);
    QPalette palette = list_->palette();
    palette.setColor(QPalette::Text, winColor(kListTextColour));
    list_->setPalette(palette);
    list_->setMinimumSize(320, 80);
    ok_->setProperty(kTagProperty, QStringLiteral("16"));
    cancel_->setProperty(kTagProperty, QStringLiteral("23"));
    // With auto-default off, pressing Enter does not click OK or Cancel on its own.
    ok_->setAutoDefault(false);
    cancel_->setAutoDefault(false);

    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(ok_);
    buttons->addWidget(cancel_);
    auto* column = new QVBoxLayout(this);
    column->addWidget(list_);
    column->addLayout(buttons);

    // The controller gets the row's position among the top-level items: 0 for the first row
    // addRows made, 1 for the second.
    connect(list_, &QTreeWidget::itemChanged, this, [this](QTreeWidgetItem* item, int) {
        controller_.ListSystem_ItemCheck(
            list_->indexOfTopLevelItem(item), item->checkState(0) == Qt::Checked);
    });
    connect(ok_, &QPushButton::clicked, this, [this] { controller_.CmdOK_Click(); });
    connect(cancel_, &QPushButton::clicked, this, [this] { controller_.CmdCancel_Click(); });

    // Texts load before Form_Load. The size is fixed only afterwards, so sizeHint already includes
    // the rows the controller added.
    qzLoadFormTexts(this, Program::Station);
    controller_.Form_Load();
    setFixedSize(sizeHint());
}

FrmSystemWindow::~FrmSystemWindow()
{
    controller_.Form_Unload();
}

void FrmSystemWindow::addRows(bool dvr, bool sound)
{
    // The blocker silences itemChanged while rows are built, so filling the list never reaches
    // ListSystem_ItemCheck as a user check.
    const QSignalBlocker block(list_);
    // Row 0 takes dvr and row 1 takes sound; the numbers are stationText ids for the row texts.
    for (const auto& [text, checked] : { std::pair { 90, dvr }, std::pair { 277, sound } }) {
        auto* item = new QTreeWidgetItem(list_, { QString::fromStdString(stationText(text)) });
        item->setFlags(item->flags() | Qt::ItemIsUserCheckable);
        item->setCheckState(0, checked ? Qt::Checked : Qt::Unchecked);
    }
}

void FrmSystemWindow::setRowChecked(int row, bool checked)
{
    // Same blocking as addRows, so a check set by the controller is not echoed back to it.
    const QSignalBlocker block(list_);
    // A row outside the list gives a null item, and the call does nothing.
    if (QTreeWidgetItem* item = list_->topLevelItem(row))
        item->setCheckState(0, checked ? Qt::Checked : Qt::Unchecked);
}

void FrmSystemWindow::closeWindow()
{
    // This goes through the overridden done, so the controller unloads.
    done(QDialog::Accepted);
}

void FrmSystemWindow::reject()
{
    // Esc and the title bar's close do not close the dialog here; whether it closes is left to
    // CmdCancel_Click.
    controller_.CmdCancel_Click();
}

void FrmSystemWindow::done(int result)
{
    // Unloading comes before QDialog::done, whatever result is passed.
    controller_.Form_Unload();
    QDialog::done(result);
}

void showSystemWindow(QWidget* owner, const SystemOptionsPorts& ports)
{
    // exec blocks until the dialog closes. The window is then destroyed at scope end, and its
    // destructor calls Form_Unload once more.
    FrmSystemWindow window(ports, owner);
    window.exec();
}

} // namespace qz::station

/*
 * Builds the export dialog's widgets at fixed positions, tags its labels and buttons with text
 * numbers for qzLoadFormTexts, and implements ExportAviView so that logic_ can read and write the
 * boxes. Button clicks and time-box keys go to logic_. Each scheduleStep() posts one logic_.step()
 * behind the waiting events. startProgress puts the bar in the buttons' place, and reject()
 * refuses to close while logic_ reports an export running.
 */
#include "viewer/qt/FrmExportaAvi.h"

#include "shared/qt/FormTexts.h"
#include "viewer/qt/TimeBoxFilter.h"

#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QTimer>

namespace qz::viewer {

FrmExportaAvi::FrmExportaAvi(PrincipalController& principal, QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowTitleHint)
    , logic_(principal, *this)
    , txtFile_(new QLineEdit(this))
    , txtData_(new QLineEdit(this))
    , txtHorarioDE_(new QLineEdit(this))
    , txtHorarioATE_(new QLineEdit(this))
    , progressBarAvi_(new QProgressBar(this))
    , mbOK_(new QPushButton(this))
    , mbCancel_(new QPushButton(this))
{
    setObjectName("FrmExportaAvi");
    setWindowTitle("Exportar AVI");
    setModal(true);
    setFixedSize(420, 170);

    // The third label is centred and sits between the two time boxes, at x 170: the first box ends
    // at 168 and the second starts at 202.
    const int labelTexts[4] = { 25, 26, 5, 29 };
    const QRect labelRects[4] = { { 10, 14, 70, 20 }, { 10, 46, 70, 20 }, { 170, 46, 30, 20 }, { 10, 78, 70, 20 } };
    for (int i = 0; i < 4; ++i) {
        auto* label = new QLabel(this);
        label->setObjectName(QString("LblAvi%1").arg(i));
        label->setProperty(kTagProperty, QString::number(labelTexts[i]));
        label->setGeometry(labelRects[i]);
        if (i == 2) label->setAlignment(Qt::AlignCenter);
    }
    txtData_->setObjectName("TxtData");
    txtData_->setReadOnly(true);
    txtData_->setGeometry(84, 12, 90, 24);
    txtHorarioDE_->setObjectName("TxtHorarioDE");
    txtHorarioDE_->setMaxLength(kTimeBoxMaxLength);
    txtHorarioDE_->setGeometry(84, 44, 84, 24);
    txtHorarioATE_->setObjectName("TxtHorarioATE");
    txtHorarioATE_->setMaxLength(kTimeBoxMaxLength);
    txtHorarioATE_->setGeometry(202, 44, 84, 24);
    txtFile_->setObjectName("TxtFile");
    txtFile_->setReadOnly(true);
    txtFile_->setGeometry(84, 76, 326, 24);
    // Each key typed in either time box is first decided by logic_.timeBoxKeyPress.
    for (QLineEdit* box : { txtHorarioDE_, txtHorarioATE_ })
        installTimeBoxFilter(box, [this](const TimeBoxEdit& edit, int key) {
            return logic_.timeBoxKeyPress(edit, key);
        });
    progressBarAvi_->setObjectName("ProgressBarAvi");
    progressBarAvi_->setGeometry(10, 124, 400, 24);
    progressBarAvi_->hide();
    mbOK_->setObjectName("Mb_OK");
    mbOK_->setProperty(kTagProperty, QString::number(27));
    mbOK_->setGeometry(226, 120, 88, 30);
    // Without auto-default neither button becomes the dialog's default, so Enter, which the
    // time-box filter takes, does not also press OK or Cancel.
    mbOK_->setAutoDefault(false);
    mbCancel_->setObjectName("Mb_Cancel");
    mbCancel_->setProperty(kTagProperty, QString::number(28));
    mbCancel_->setGeometry(322, 120, 88, 30);
    mbCancel_->setAutoDefault(false);
    connect(mbOK_, &QPushButton::clicked, this, [this] { logic_.Mb_OK_Click(); });
    connect(mbCancel_, &QPushButton::clicked, this, [this] { logic_.Mb_Cancel_Click(); });

    // Form_Load runs last, once every widget exists and the tagged texts are in place.
    qzLoadFormTexts(this, Program::Viewer);
    logic_.Form_Load();
}

void FrmExportaAvi::setFileText(const std::string& text)
{
    txtFile_->setText(QString::fromStdString(text));
}
void FrmExportaAvi::setDateText(const std::string& text)
{
    txtData_->setText(QString::fromStdString(text));
}
void FrmExportaAvi::setTimeTexts(const std::string& from, const std::string& to)
{
    txtHorarioDE_->setText(QString::fromStdString(from));
    txtHorarioATE_->setText(QString::fromStdString(to));
}
std::string FrmExportaAvi::startTimeText() const
{
    return txtHorarioDE_->text().toStdString();
}
std::string FrmExportaAvi::endTimeText() const
{
    return txtHorarioATE_->text().toStdString();
}
std::string FrmExportaAvi::fileText() const
{
    return txtFile_->text().toStdString();
}
void FrmExportaAvi::focusStartTime()
{
    txtHorarioDE_->setFocus();
}
void FrmExportaAvi::focusEndTime()
{
    txtHorarioATE_->setFocus();
}

// The bar starts at its minimum and the buttons are hidden, so neither OK nor Cancel can be
// pressed while the export runs.
void FrmExportaAvi::startProgress(int minimum, int maximum)
{
    progressBarAvi_->setRange(minimum, maximum);
    progressBarAvi_->setValue(minimum);
    progressBarAvi_->show();
    mbCancel_->hide();
    mbOK_->hide();
}

void FrmExportaAvi::setProgress(int value)
{
    progressBarAvi_->setValue(value);
}

void FrmExportaAvi::scheduleStep()
{
    // Behind the events already waiting, paints included; gone with the dialog.
    QTimer::singleShot(0, this, [this] { logic_.step(); });
}

void FrmExportaAvi::reject()
{
    // While logic_ reports an export running, the request is dropped and the dialog stays open.
    if (logic_.exporting()) return;
    QDialog::reject();
}

void FrmExportaAvi::close()
{
    // The dialog is hidden first; done(Accepted) then ends the modal exec() with Accepted.
    hide();
    done(QDialog::Accepted);
}

} // namespace qz::viewer

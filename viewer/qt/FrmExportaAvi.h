// FrmExportaAvi on Qt: the file, the day, the time range and the progress of the AVI export. Its
// logic is ExportAvi.
#pragma once

#include "viewer/ExportAvi.h"

#include <QDialog>

class QLineEdit;
class QProgressBar;
class QPushButton;

namespace qz::viewer {

class FrmExportaAvi : public QDialog, private ExportAviView {
    Q_OBJECT
public:
    FrmExportaAvi(PrincipalController& principal, QWidget* parent = nullptr);

    ExportAvi& logic() { return logic_; }

private:
    void setFileText(const std::string& text) override;
    void setDateText(const std::string& text) override;
    void setTimeTexts(const std::string& from, const std::string& to) override;
    std::string startTimeText() const override;
    std::string endTimeText() const override;
    std::string fileText() const override;
    void focusStartTime() override;
    void focusEndTime() override;
    void startProgress(int minimum, int maximum) override;
    void setProgress(int value) override;
    void close() override;
    void scheduleStep() override;
    // Esc and the title bar's close do not leave a clip half written.
    void reject() override;

    ExportAvi logic_;
    QLineEdit* txtFile_;
    QLineEdit* txtData_;
    QLineEdit* txtHorarioDE_;
    QLineEdit* txtHorarioATE_;
    QProgressBar* progressBarAvi_;
    QPushButton* mbOK_;
    QPushButton* mbCancel_;
};

} // namespace qz::viewer

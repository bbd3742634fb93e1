// FrmAbertura: the splash at the main window's first activation. Its progress bar fills in 100
// ticks of 30 ms; then it closes itself.
#pragma once

#include "station/core/Timer.h"

#include <QDialog>

#include <memory>

class QLabel;
class QProgressBar;

namespace qz::inline station {

class FrmAbertura : public QDialog {
    Q_OBJECT
public:
    explicit FrmAbertura(QWidget* parent = nullptr);
    ~FrmAbertura() override;

    QProgressBar* progress() const { return progress_; }
    QLabel* versionLabel() const { return version_; }
    Timer& timer() { return *timer_; }

protected:
    void showEvent(QShowEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    void tick();

    QProgressBar* progress_;
    QLabel* version_;
    std::unique_ptr<Timer> timer_;
    bool activated_ = false;
};

} // namespace qz::station

// FrmAboutN: the About box. Closes on a click or after 20 s.
#pragma once

#include "station/core/Timer.h"

#include <QDialog>

#include <memory>

class QLabel;

namespace qz::inline station {

class FrmAboutN : public QDialog {
    Q_OBJECT
public:
    explicit FrmAboutN(QWidget* parent = nullptr);
    ~FrmAboutN() override;

    QLabel* versionLabel() const { return version_; }
    Timer& timer() { return *timer_; }

protected:
    void showEvent(QShowEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void done(int result) override;

private:
    QLabel* version_;
    std::unique_ptr<Timer> timer_;
};

} // namespace qz::station

// The viewer's about windows: FrmSobreNorv (name and version, the maker's notice) and FrmSobreOEM
// (built in, opened by nothing). Each closes on a click or when TmTry fires, 20 s after loading.
#pragma once

#include <QDialog>

class QLabel;
class QTimer;

namespace qz::viewer {

class AboutWindow : public QDialog {
    Q_OBJECT
public:
    QLabel* lblSobre(int index) const { return lblSobre_[index]; }
    QTimer* tmTry() const { return tmTry_; }
    void TmTry_Timer() { reject(); }

protected:
    AboutWindow(const char* name, QWidget* parent);
    void mousePressEvent(QMouseEvent* event) override;
    void done(int result) override;

    QLabel* lblSobre_[2];
    QTimer* tmTry_;
};

class FrmSobreNorv : public AboutWindow {
    Q_OBJECT
public:
    explicit FrmSobreNorv(QWidget* parent = nullptr);
};

class FrmSobreOEM : public AboutWindow {
    Q_OBJECT
public:
    explicit FrmSobreOEM(QWidget* parent = nullptr);
};

} // namespace qz::viewer

/*
 * Shows the viewer's modal about windows, which close on any mouse click or by themselves after 20
 * s. AboutWindow builds the fixed-size dialog with two word-wrapped plain-text labels and a
 * single-shot timer that starts in its constructor and rejects the dialog when it fires. Every way
 * of ending the dialog goes through done, which stops the timer. Each subclass sets its size and
 * label layout, calls qzLoadFormTexts on the whole form, and only then writes the label text it
 * computes itself, so that text replaces anything the form texts put there.
 */
#include "viewer/qt/FrmSobre.h"

#include "shared/qt/FormTexts.h"
#include "viewer/ViewerVersion.h"

#include <QLabel>
#include <QTimer>

namespace qz::viewer {

namespace {

// 20000 ms, so the dialog rejects itself 20 s after construction unless it has already ended.
constexpr int kTryIntervalMs = 20000;

// A picture strip of the OEM window: the title bar's navy.
QLabel* strip(QWidget* parent, const char* name, QRect geometry)
{
    // The label is a child of parent, which owns and deletes it; the caller may drop the returned
    // pointer.
    auto* l = new QLabel(parent);
    l->setObjectName(name);
    l->setGeometry(geometry);
    // Without auto-fill the Window colour set below would not be painted as the label's
    // background.
    l->setAutoFillBackground(true);
    QPalette p = l->palette();
    p.setColor(QPalette::Window, QColor(0, 0, 128));
    l->setPalette(p);
    // The strip lets clicks through to the dialog, so a click on it still closes the window.
    l->setAttribute(Qt::WA_TransparentForMouseEvents);
    return l;
}

} // namespace

AboutWindow::AboutWindow(const char* name, QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint)
    , tmTry_(new QTimer(this))
{
    setObjectName(name);
    setWindowTitle("Sobre...");
    setModal(true);
    for (int i = 0; i < 2; ++i) {
        lblSobre_[i] = new QLabel(this);
        lblSobre_[i]->setObjectName(QString("LblSobre%1").arg(i));
        lblSobre_[i]->setTextFormat(Qt::PlainText);
        lblSobre_[i]->setWordWrap(true);
        // A click anywhere on the window closes it.
        lblSobre_[i]->setAttribute(Qt::WA_TransparentForMouseEvents);
    }
    tmTry_->setObjectName("TmTry");
    // Single-shot: the timeout rejects once and does not repeat.
    tmTry_->setSingleShot(true);
    tmTry_->setInterval(kTryIntervalMs);
    connect(tmTry_, &QTimer::timeout, this, [this] { TmTry_Timer(); });
    tmTry_->start();
}

// Both labels and the strips ignore the mouse, so a press anywhere on the window arrives here.
void AboutWindow::mousePressEvent(QMouseEvent*)
{
    reject();
}

void AboutWindow::done(int result)
{
    // Stopped first, so a pending timeout cannot reject the dialog again after it has already
    // ended.
    tmTry_->stop();
    QDialog::done(result);
}

FrmSobreNorv::FrmSobreNorv(QWidget* parent)
    : AboutWindow("FrmSobreNorv", parent)
{
    setFixedSize(380, 130);
    QFont big = lblSobre_[0]->font();
    // Half as large again, e.g. 8 pt becomes 12 pt.
    big.setPointSizeF(big.pointSizeF() * 1.5);
    big.setBold(true);
    lblSobre_[0]->setFont(big);
    lblSobre_[0]->setGeometry(16, 14, 348, 34);
    // Label 1 gets no text in this constructor, only tag 33, which is set before qzLoadFormTexts
    // runs.
    lblSobre_[1]->setProperty(kTagProperty, QString::number(33));
    lblSobre_[1]->setGeometry(16, 56, 348, 60);
    qzLoadFormTexts(this, Program::Viewer);
    lblSobre_[0]->setText(QString::fromStdString(aboutNameText()));
}

FrmSobreOEM::FrmSobreOEM(QWidget* parent)
    : AboutWindow("FrmSobreOEM", parent)
{
    setFixedSize(380, 170);
    strip(this, "PctTarja", { 0, 0, 380, 12 });
    auto* picture = strip(this, "PctSobre", { 16, 28, 64, 64 });
    picture->setFrameShape(QFrame::Box);
    lblSobre_[0]->setGeometry(96, 28, 268, 30);
    lblSobre_[1]->setGeometry(96, 64, 268, 24);
    qzLoadFormTexts(this, Program::Viewer);
    lblSobre_[0]->setText(QString::fromStdString(oemNameText()));
    lblSobre_[1]->setText(QString::fromStdString(oemVersionText()));
}

} // namespace qz::viewer

#include "station/windows/QtServices.h"

#include <QApplication>
#include <QMessageBox>
#include <QProcess>
#include <QPushButton>
#include <QTimer>

namespace qz::inline station {

namespace {

class QtTimer final : public Timer {
public:
    QtTimer()
    {
        timer_.setTimerType(Qt::PreciseTimer);
        QObject::connect(&timer_, &QTimer::timeout, [this] {
            if (onTimeout) onTimeout();
        });
    }
    void start(uint32_t intervalMs) override { timer_.start(static_cast<int>(intervalMs)); }
    void stop() override { timer_.stop(); }
    bool active() const override { return timer_.isActive(); }
    uint32_t interval() const override { return static_cast<uint32_t>(timer_.interval()); }

private:
    QTimer timer_;
};

} // namespace

int QtMessageBoxes::msgBox(const std::string& text, uint32_t style)
{
    return msgBoxTitled(text, style, "Norv");
}

int QtMessageBoxes::msgBoxTitled(const std::string& text, uint32_t style, const std::string& titleUtf8)
{
    QMessageBox box;
    box.setWindowTitle(QString::fromStdString(titleUtf8));
    box.setTextFormat(Qt::PlainText);
    box.setText(QString::fromStdString(text));
    switch (style & 0x70) {
    case MsgCritical:
        box.setIcon(QMessageBox::Critical);
        break;
    case MsgQuestion:
        box.setIcon(QMessageBox::Question);
        break;
    case MsgExclamation:
        box.setIcon(QMessageBox::Warning);
        break;
    case MsgInformation:
        box.setIcon(QMessageBox::Information);
        break;
    default:
        break;
    }
    if ((style & 0xF) == MsgYesNo) {
        QPushButton* yes = box.addButton(QStringLiteral("Sim"), QMessageBox::YesRole);
        QPushButton* no = box.addButton(QStringLiteral("Não"), QMessageBox::NoRole);
        box.setDefaultButton((style & MsgDefaultButton2) ? no : yes);
        box.setEscapeButton(no);
        box.exec();
        return box.clickedButton() == yes ? MsgAnswerYes : MsgAnswerNo;
    }
    box.addButton(QStringLiteral("OK"), QMessageBox::AcceptRole);
    box.exec();
    return MsgAnswerOk;
}

std::unique_ptr<Timer> QtTimers::createTimer()
{
    return std::make_unique<QtTimer>();
}

int64_t startDetachedProgram(const std::filesystem::path& program, const std::vector<std::string>& args)
{
    if (!program.is_absolute()) return 0;
    QStringList list;
    for (const auto& a : args)
        list << QString::fromStdString(a);
    qint64 pid = 0;
    if (!QProcess::startDetached(QString::fromStdString(program.string()), list, QString(), &pid)) return 0;
    return pid;
}

bool QtProgramStarter::startDetached(
    const std::filesystem::path& program, const std::vector<std::string>& args)
{
    return startDetachedProgram(program, args) != 0;
}

} // namespace qz::station

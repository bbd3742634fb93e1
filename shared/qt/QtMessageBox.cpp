#include "shared/qt/QtMessageBox.h"

#include <QFontMetrics>
#include <QGridLayout>
#include <QPushButton>
#include <QSpacerItem>

namespace qz {

QMessageBox::Icon messageBoxIcon(uint32_t style)
{
    switch (style & kMsgBoxIconMask) {
    case MsgCritical:
        return QMessageBox::Critical;
    case MsgQuestion:
        return QMessageBox::Question;
    case MsgExclamation:
        return QMessageBox::Warning;
    case MsgInformation:
        return QMessageBox::Information;
    default:
        return QMessageBox::NoIcon;
    }
}

QStyle::StandardPixmap messageBoxPixmap(uint32_t style)
{
    switch (messageBoxIcon(style)) {
    case QMessageBox::Critical:
        return QStyle::SP_MessageBoxCritical;
    case QMessageBox::Question:
        return QStyle::SP_MessageBoxQuestion;
    case QMessageBox::Warning:
        return QStyle::SP_MessageBoxWarning;
    default:
        return QStyle::SP_MessageBoxInformation;
    }
}

namespace {

// The width a title bar needs for the title: window managers draw it in a bold face beside the
// window's icon and its buttons, each about as wide as the bar is high.
int titleBarWidth(const QWidget& window, const QString& title)
{
    QFont bold = window.font();
    bold.setBold(true);
    const QFontMetrics fm(bold);
    return fm.horizontalAdvance(title) + 4 * (fm.height() + 8) + 24;
}

} // namespace

int execMessageBox(QWidget* parent, const std::string& titleUtf8, const std::string& textUtf8, uint32_t style)
{
    QMessageBox box(parent);
    box.setWindowTitle(QString::fromStdString(titleUtf8));
    box.setTextFormat(Qt::PlainText);
    box.setText(QString::fromStdString(textUtf8));
    box.setIcon(messageBoxIcon(style));
    // A box with a short text would be narrower than its title ("Ve...di"); the box sizes itself
    // to its layout's minimum, so the room goes into the layout.
    if (auto* grid = qobject_cast<QGridLayout*>(box.layout()))
        grid->addItem(new QSpacerItem(
                          titleBarWidth(box, box.windowTitle()), 0, QSizePolicy::Minimum, QSizePolicy::Fixed),
            grid->rowCount(), 0, 1, grid->columnCount());
    if ((style & kMsgBoxButtonsMask) == MsgYesNo) {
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

int TitledMessageBoxes::msgBox(const std::string& text, uint32_t style)
{
    return msgBoxTitled(text, style, title_());
}

int TitledMessageBoxes::msgBoxTitled(const std::string& text, uint32_t style, const std::string& titleUtf8)
{
    return execMessageBox(parent_, titleUtf8, text, style);
}

} // namespace qz

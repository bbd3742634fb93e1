#include "shared/qt/QtMessageBox.h"

#include <QPushButton>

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

int execMessageBox(QWidget* parent, const std::string& titleUtf8, const std::string& textUtf8, uint32_t style)
{
    QMessageBox box(parent);
    box.setWindowTitle(QString::fromStdString(titleUtf8));
    box.setTextFormat(Qt::PlainText);
    box.setText(QString::fromStdString(textUtf8));
    box.setIcon(messageBoxIcon(style));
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

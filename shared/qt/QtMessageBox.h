// Message boxes on Qt: modal, plain text, the icon and buttons their style names.
#pragma once

#include "shared/MessageBoxes.h"

#include <QMessageBox>
#include <QStyle>

#include <functional>
#include <string>

class QWidget;

namespace qz {

// The icon a style names (critical, question, exclamation, information), as a message box and as a
// form's own picture show it.
QMessageBox::Icon messageBoxIcon(uint32_t style);
QStyle::StandardPixmap messageBoxPixmap(uint32_t style);

// Shows one box and returns when the operator closed it: "Sim"/"Não" for a yes/no style (the
// second the default with MsgDefaultButton2; Escape answers no), "OK" otherwise. Returns a
// MsgBoxAnswer.
int execMessageBox(
    QWidget* parent, const std::string& titleUtf8, const std::string& textUtf8, uint32_t style);

// The boxes of one program, all under that program's title; it is read as each box opens, as the
// text tables it may come from can change while the program runs.
class TitledMessageBoxes : public MessageBoxes {
public:
    explicit TitledMessageBoxes(std::function<std::string()> title, QWidget* parent = nullptr)
        : title_(std::move(title))
        , parent_(parent)
    {
    }
    void setParent(QWidget* parent) { parent_ = parent; }
    int msgBox(const std::string& text, uint32_t style) override;
    int msgBoxTitled(const std::string& text, uint32_t style, const std::string& titleUtf8) override;

private:
    std::function<std::string()> title_;
    QWidget* parent_;
};

} // namespace qz

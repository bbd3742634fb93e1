// The viewer's message boxes on Qt: modal, titled "Vevazarozodi", plain text.
#pragma once

#include "viewer/MessageBoxes.h"

class QWidget;

namespace qz::viewer {

class QtMessageBoxes : public MessageBoxes {
public:
    explicit QtMessageBoxes(QWidget* parent = nullptr)
        : parent_(parent)
    {
    }
    void setParent(QWidget* parent) { parent_ = parent; }
    void show(const std::string& text, MessageIcon icon) override;

private:
    QWidget* parent_;
};

} // namespace qz::viewer

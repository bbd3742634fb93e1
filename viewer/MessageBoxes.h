// The viewer's message boxes, all titled "Vevazarozodi" (text 34): the program's one interface of
// boxes, and the two icons the viewer's messages carry.
#pragma once

#include "shared/MessageBoxes.h"
#include "shared/ResText.h"

#include <string>

namespace qz::viewer {

enum class MessageIcon { Information, Stop };

constexpr uint32_t messageBoxStyle(MessageIcon icon)
{
    return icon == MessageIcon::Stop ? MsgCritical : MsgInformation;
}

// The title every box of the viewer carries.
inline std::string viewerBoxTitle()
{
    return qzLoadResText(Program::Viewer, 34).value_or("Vevazarozodi");
}

// Keeps count of the boxes open, so that timer-driven work can stand still while one is.
class ViewerMessages {
public:
    explicit ViewerMessages(MessageBoxes& boxes)
        : boxes_(boxes)
    {
    }
    void show(const std::string& text, MessageIcon icon)
    {
        ++open_;
        struct Closed {
            int& n;
            ~Closed() { --n; }
        } closed { open_ };
        boxes_.msgBox(text, messageBoxStyle(icon));
    }
    bool anyOpen() const { return open_ > 0; }

private:
    MessageBoxes& boxes_;
    int open_ = 0;
};

} // namespace qz::viewer

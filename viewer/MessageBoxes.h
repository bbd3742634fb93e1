// The viewer's message boxes, all titled "Vevazarozodi": one interface that the program answers
// with real boxes and tests answer themselves.
#pragma once

#include <string>

namespace qz::viewer {

enum class MessageIcon { Information, Stop };

class MessageBoxes {
public:
    virtual ~MessageBoxes() = default;
    // Shows the text and returns when the operator closed the box.
    virtual void show(const std::string& text, MessageIcon icon) = 0;
};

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
        boxes_.show(text, icon);
    }
    bool anyOpen() const { return open_ > 0; }

private:
    MessageBoxes& boxes_;
    int open_ = 0;
};

} // namespace qz::viewer

// FrmChat: the chat with the connected servers' operators. Received lines pile up in one text;
// a message typed here goes, as a chat message, to one connection or to all of them over the
// links that are up. ChatView is the window; what it reaches outside is given at construction.
#pragma once

#include "station/core/messages/LinkPort.h"

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace qz::inline station {

constexpr std::size_t kChatMessageChars = 128;
constexpr int32_t kAllConnections = 0;

class ChatView {
public:
    virtual ~ChatView() = default;
    // Nothing can be chosen or typed; received lines still appear.
    virtual void lockInput() = 0;
    // Both destination lists at once: the names (UTF-8) and the current one.
    virtual void setDestinations(const std::vector<std::string>& names, int current) = 0;
    virtual void setReceivedText(const std::string& text) = 0;
    // Selects the whole received text, which brings its end into view.
    virtual void selectReceivedText() = 0;
    virtual void clearMessage() = 0;
    virtual void focusMessage() = 0;
};

struct ChatPorts {
    LinkSender* sender = nullptr; // the two transports
    std::function<bool()> mayChat; // the logged-on user holds the chat right (14)
    std::function<void()> playChatSound; // SYSTEM\NORV_SD2.SYS, once
};

class FrmChat {
public:
    FrmChat(ChatView& view, ChatPorts ports);
    ~FrmChat();
    FrmChat(const FrmChat&) = delete;
    FrmChat& operator=(const FrmChat&) = delete;

    void Form_Load();
    // Refills the destinations from gConnectionSlots: "Todos", then each open connection, the
    // first connection chosen when there is one.
    void qzCmbConnection();
    void CmbConnection_Click(int index);
    // The Send button: the message box's text (UTF-8).
    void CmdEnviar_Click(std::string_view messageUtf8);
    // Appends gChatRxText as a line from the connection of the socket (99999: the modem link).
    void qzAddChatRx(int32_t socket);
    void Form_Unload();

    const std::string& receivedText() const { return received_; }
    int current() const { return current_; }

    // Send is enabled while the message box holds at least one character.
    static bool canSend(std::string_view messageUtf8) { return !messageUtf8.empty(); }

private:
    struct Destination {
        std::string name; // UTF-8
        int slot = 0; // in gConnectionSlots; 0 for "Todos"
    };

    ChatView& view_;
    ChatPorts ports_;
    std::vector<Destination> destinations_;
    int current_ = 0;
    std::string received_;
    bool loaded_ = false;
};

} // namespace qz::station

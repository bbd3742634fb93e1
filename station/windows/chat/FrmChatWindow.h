// The chat window FrmChat on Qt: a thin view over its logic beside it. A single instance, shown
// without waiting.
#pragma once

#include "station/windows/chat/FrmChat.h"

#include <QDialog>

class QComboBox;
class QPlainTextEdit;
class QPushButton;

namespace qz::inline station {

class FrmChatWindow : public QDialog, public ChatView {
public:
    // Loads at once.
    FrmChatWindow(ChatPorts ports, QWidget* parent = nullptr);
    ~FrmChatWindow() override;

    FrmChat& controller() { return controller_; }
    QPlainTextEdit* TxtRx() const { return received_; }
    QComboBox* CmbConnection() const { return destinations_; }
    QPlainTextEdit* TxtTx() const { return message_; }
    QPushButton* CmdEnviar() const { return send_; }

    // ChatView
    void lockInput() override;
    void setDestinations(const std::vector<std::string>& names, int current) override;
    void setReceivedText(const std::string& text) override;
    void selectReceivedText() override;
    void clearMessage() override;
    void focusMessage() override;

    void done(int result) override; // every way of closing unloads

private:
    void messageChanged();

    QPlainTextEdit* received_;
    QComboBox* destinations_;
    QPlainTextEdit* message_;
    QPushButton* send_;
    FrmChat controller_;
};

// The open chat window, or nullptr.
FrmChatWindow* openChatWindow();
// Shows the chat window (the one open, or a new one over `owner`) without waiting.
FrmChatWindow& showChatWindow(QWidget* owner, const ChatPorts& ports);
void closeChatWindow();


} // namespace qz::station

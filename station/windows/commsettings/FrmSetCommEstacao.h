// FrmSetCommEstacao: the communication settings. It edits a working copy of CommConfig on three
// pages (the computer name sent to servers; the modem, rings and redialling; the network
// switch) and lists the telephony lines through the modem transport started in its
// telephony-only mode. OK logs what changed and saves; Cancel drops the copy. CommView is the
// window.
#pragma once

#include "platform/messaging/qzmsg.h"
#include "station/core/StationConfig.h"

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace qz::inline station {

class ModemLineList;

enum CommPage : int { PageId = 1, PageModem = 2, PageNetwork = 3 };
enum class CommNumberBox { Rings, Attempts, Wait };

class CommView {
public:
    virtual ~CommView() = default;
    virtual QZ_HWND handle() = 0; // the dialog's own window, for the transport's dialogs
    virtual void showPage(int page) = 0;
    virtual void setComputerName(const std::string& name) = 0;
    virtual void setModems(const std::vector<std::string>& names, int selected) = 0;
    // The property buttons, the three boxes with their spin buttons and the frames' labels.
    virtual void setModemFieldsEnabled(bool enabled) = 0;
    virtual void setNumber(CommNumberBox box, const std::string& text) = 0;
    virtual void setOwnIp(const std::string& text) = 0;
    virtual void setNetwork(bool checked) = 0;
    virtual void setOwnIpEnabled(bool enabled) = 0;
    virtual void closeWindow() = 0;
};

struct CommPorts {
    ModemLineList* lines = nullptr;
    // _qzGetNameComputer_Msc: the name before its zero character; nothing on failure.
    std::function<std::optional<std::string>()> computerName;
    std::function<std::string()> ownIp; // the computer's own IPv4 address
};

class FrmSetCommEstacao {
public:
    FrmSetCommEstacao(CommView& view, CommPorts ports);
    ~FrmSetCommEstacao();
    FrmSetCommEstacao(const FrmSetCommEstacao&) = delete;
    FrmSetCommEstacao& operator=(const FrmSetCommEstacao&) = delete;

    void Form_Load();
    // The first show: a dialog whose transport did not start closes here.
    void Form_Activate();
    void TabStrip_Click(int page);
    void CmbModem_Click(int index);
    // Every change of a number box, as typed or spun (the text it now holds).
    void Number_Change(CommNumberBox box, const std::string& text);
    // The spin buttons: one up or down from the box's text; the box's rule wraps the result.
    void Spin(CommNumberBox box, const std::string& text, int step);
    void TxtComputer_Change(const std::string& textUtf8);
    void TxtIp_Change(const std::string& textUtf8);
    void ChkNetwork_Click(bool checked);
    void CmdModemProps_Click();
    void CmdDialProps_Click();
    void CmdOK_Click();
    void CmdCancel_Click();
    void Form_Unload();

    const CommConfig& working() const { return work_; }
    bool loaded() const { return loaded_; }

private:
    CommView& view_;
    CommPorts ports_;
    CommConfig work_;
    std::vector<uint8_t> modemOfItem_; // device + 1 of each list item; 0 for "Nenhum"
    int lastPage_ = 0;
    bool loaded_ = false;
    bool started_ = false;
    bool failed_ = false;
};

// The wrap rule of a number box: the text it must show instead, or nothing when it stands.
std::optional<std::string> wrappedNumber(CommNumberBox box, const std::string& text);

} // namespace qz::station

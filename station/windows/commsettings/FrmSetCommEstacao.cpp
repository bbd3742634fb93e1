/*
 * Holds the communication settings dialog's logic apart from its widgets. It edits work_, a copy
 * of gStationConfig.comm, through the CommView it is given, and writes the copy back only on OK.
 * Form_Load must come first: it starts the modem line list and, on failure, flags the dialog so
 * Form_Activate closes it. Each page is filled when TabStrip_Click shows it, and the *_Change and
 * *_Click handlers then update work_ from the boxes. OK logs one line per changed group and saves;
 * Form_Unload finishes the line list once.
 */
#include "station/windows/commsettings/FrmSetCommEstacao.h"

#include "shared/Cp1252.h"
#include "shared/TextField.h"
#include "station/core/EventLog.h"
#include "station/core/StationFile.h"
#include "station/core/StationServices.h"
#include "station/core/StationText.h"
#include "station/core/link/TransportPorts.h"

namespace qz::inline station {

namespace {

// Device numbers 0 to 9 are asked for names when the modem page is filled.
constexpr int kModemLines = 10;

// A box's range and the texts it takes when the value leaves it: a value below the range takes the
// below text, a value above takes the above text. For Rings and Attempts this wraps around.
struct NumberRule {
    int low, high;
    const char* below; // also for an empty box
    const char* above;
};

NumberRule ruleOf(CommNumberBox box)
{
    switch (box) {
    case CommNumberBox::Rings:
        return { 1, 10, "10", "1" };
    case CommNumberBox::Attempts:
        return { 1, 100, "100", "1" };
    case CommNumberBox::Wait:
    default:
        return { 0, 59, "0", "0" };
    }
}

// The box's digits as a number (they are all digits); large values stay large.
int numberOf(const std::string& text)
{
    // Reading stops at the first non-digit, and the value is capped at 100000 at each step, so
    // long input cannot overflow. An empty text gives 0, and "007" gives 7.
    int value = 0;
    for (char c : text) {
        if (c < '0' || c > '9') break;
        value = std::min(value * 10 + (c - '0'), 100000);
    }
    return value;
}

} // namespace

std::optional<std::string> wrappedNumber(CommNumberBox box, const std::string& text)
{
    const NumberRule rule = ruleOf(box);
    const int value = numberOf(text);
    // The wait shows a bare "0" for any zero, an empty box included.
    if (value < rule.low || (rule.low == 0 && value == 0))
        return text == rule.below ? std::nullopt : std::optional<std::string>(rule.below);
    if (value > rule.high) return std::string(rule.above);
    return std::nullopt;
}

FrmSetCommEstacao::FrmSetCommEstacao(CommView& view, CommPorts ports)
    : view_(view)
    , ports_(std::move(ports))
{
}

FrmSetCommEstacao::~FrmSetCommEstacao()
{
    Form_Unload();
}

void FrmSetCommEstacao::Form_Load()
{
    started_ = true;
    // A missing line list counts as a failed start. The message shows now, but the window is
    // closed only later by Form_Activate, once it is up.
    if (!ports_.lines || ports_.lines->initiate(view_.handle()) == 0) {
        stationMsgBoxText(542, MsgCritical);
        failed_ = true;
        return;
    }
    // Resetting lastPage_ keeps the PageId call below from looking like a repeat, so the first
    // page is always filled.
    lastPage_ = 0;
    work_ = gStationConfig.comm;
    TabStrip_Click(PageId);
    loaded_ = true;
}

void FrmSetCommEstacao::Form_Activate()
{
    if (failed_) view_.closeWindow();
}

void FrmSetCommEstacao::TabStrip_Click(int page)
{
    // A click on the current page, or a page number outside 1 to 3, does nothing.
    if (page == lastPage_ || page < PageId || page > PageNetwork) return;
    view_.showPage(page);
    lastPage_ = page;
    switch (page) {
    case PageId:
        // A blank stored name is filled from the computerName port when that gives a non-blank
        // one. The trimmed name goes into work_, so OK then sees it as a change.
        if (trimField(work_.computerName).empty() && ports_.computerName) {
            if (const auto name = ports_.computerName(); name && !trimField(*name).empty())
                work_.computerName = trimField(*name);
        }
        view_.setComputerName(cp1252ToUtf8(trimField(work_.computerName)));
        break;
    case PageModem: {
        std::vector<std::string> names { stationText(119) };
        // Item 0 is the stationText(119) entry and maps to modem 0. Each named device d adds an
        // item that maps to d + 1, matching work_.modem's numbering.
        modemOfItem_ = { 0 };
        int selected = -1;
        for (int device = 0; device < kModemLines && ports_.lines; ++device) {
            const auto name = ports_.lines->deviceName(device);
            if (!name) continue;
            names.push_back(cp1252ToUtf8(trimField(*name)));
            modemOfItem_.push_back(static_cast<uint8_t>(device + 1));
            if (device + 1 == work_.modem) selected = static_cast<int>(names.size()) - 1;
        }
        // A stored modem whose device no longer has a name falls back to item 0, and
        // CmbModem_Click then sets work_.modem to 0.
        if (selected < 0) selected = 0;
        view_.setModems(names, selected);
        CmbModem_Click(selected);
        const std::pair<CommNumberBox, int> boxes[] = { { CommNumberBox::Rings, work_.rings },
            { CommNumberBox::Attempts, work_.dialAttempts }, { CommNumberBox::Wait, work_.redialWait } };
        // Each stored number goes through Number_Change, so an out-of-range stored value is shown
        // and kept in its wrapped form.
        for (const auto& [box, value] : boxes) {
            view_.setNumber(box, std::to_string(value));
            Number_Change(box, std::to_string(value));
        }
        break;
    }
    case PageNetwork: {
        // The address always comes from the ownIp port, not from work_; TxtIp_Change then copies
        // it into work_.
        const std::string ip = trimField(ports_.ownIp ? ports_.ownIp() : std::string {});
        view_.setOwnIp(ip);
        TxtIp_Change(ip);
        view_.setNetwork(work_.networkEnabled == 1);
        ChkNetwork_Click(work_.networkEnabled == 1);
        break;
    }
    default:
        break;
    }
}

void FrmSetCommEstacao::CmbModem_Click(int index)
{
    // Indexes outside the list are ignored; item 0 disables the modem fields.
    if (index < 0 || index >= static_cast<int>(modemOfItem_.size())) return;
    work_.modem = modemOfItem_[static_cast<std::size_t>(index)];
    view_.setModemFieldsEnabled(index != 0);
}

void FrmSetCommEstacao::Number_Change(CommNumberBox box, const std::string& text)
{
    std::string shown = text;
    if (const auto wrapped = wrappedNumber(box, text)) {
        shown = *wrapped;
        view_.setNumber(box, shown);
    }
    // Values over 255 cannot reach the uint8_t fields here, since wrapping caps Rings at 10 and
    // Attempts at 100.
    const int value = numberOf(shown);
    switch (box) {
    case CommNumberBox::Rings:
        work_.rings = static_cast<uint8_t>(value);
        break;
    case CommNumberBox::Attempts:
        work_.dialAttempts = static_cast<uint8_t>(value);
        break;
    case CommNumberBox::Wait:
        work_.redialWait = static_cast<int16_t>(value);
        break;
    }
}

void FrmSetCommEstacao::Spin(CommNumberBox box, const std::string& text, int step)
{
    // Stepping below zero stops at zero before wrapping. Rings "1" down gives "0", then "10". Wait
    // "0" down stays "0", because "0" stands. Wait "59" up gives "60", then "0".
    const std::string next = std::to_string(std::max(numberOf(text) + step, 0));
    view_.setNumber(box, next);
    Number_Change(box, next);
}

void FrmSetCommEstacao::TxtComputer_Change(const std::string& textUtf8)
{
    work_.computerName = utf8ToCp1252(trimField(textUtf8));
}

void FrmSetCommEstacao::TxtIp_Change(const std::string& textUtf8)
{
    work_.ownIp = utf8ToCp1252(trimField(textUtf8));
}

void FrmSetCommEstacao::ChkNetwork_Click(bool checked)
{
    work_.networkEnabled = checked ? 1 : 0;
    view_.setOwnIpEnabled(checked);
}

void FrmSetCommEstacao::CmdModemProps_Click()
{
    if (!ports_.lines || ports_.lines->configureDevice(view_.handle(), work_.modem - 1) == 0)
        stationMsgBoxText(544, MsgExclamation);
}

void FrmSetCommEstacao::CmdDialProps_Click()
{
    // An empty dial mode is passed as 'T'; whatever mode holds after the call is stored back as a
    // one-character string.
    char mode = work_.dialMode.empty() ? 'T' : work_.dialMode[0];
    const int16_t result
        = ports_.lines ? ports_.lines->configureDial(view_.handle(), work_.modem - 1, mode) : 0;
    work_.dialMode = std::string(1, mode);
    if (result == 0) stationMsgBoxText(543, MsgExclamation);
}

void FrmSetCommEstacao::CmdOK_Click()
{
    // The log lines come from comparing work_ with the settings as they were before OK; a change
    // to the own address alone writes no line.
    const StationConfig previous = gStationConfig;
    const CommConfig& stored = previous.comm;
    std::vector<std::string> lines;
    if (work_.computerName != stored.computerName)
        lines.push_back(stationText(1673, { { "|1", cp1252ToUtf8(trimField(work_.computerName)) } }));
    if (work_.modem != stored.modem || work_.rings != stored.rings
        || work_.dialAttempts != stored.dialAttempts || work_.redialWait != stored.redialWait)
        lines.push_back(stationText(1674,
            { { "|1", std::to_string(work_.modem) }, { "|2", std::to_string(work_.rings) },
                { "|3", std::to_string(work_.dialAttempts) }, { "|4", std::to_string(work_.redialWait) } }));
    if (work_.networkEnabled != stored.networkEnabled)
        lines.push_back(stationText(work_.networkEnabled == 1 ? 1693 : 1692,
            { { "|1", cp1252ToUtf8(trimField(work_.ownIp)) }, { "|2", "????" } }));

    // work_ goes into gStationConfig before saving. When the save fails, a message names the file,
    // nothing is logged and the window stays open.
    gStationConfig.comm = work_;
    if (!saveSettingsRecord(previous)) {
        stationMsgBoxText(547, MsgExclamation, { { "|1", "RUDAV.SYS" } });
        return;
    }
    for (const std::string& line : lines)
        qzAccessEventLog(EventLogAppend, line, {});
    view_.closeWindow();
}

void FrmSetCommEstacao::CmdCancel_Click()
{
    view_.closeWindow();
}

void FrmSetCommEstacao::Form_Unload()
{
    // started_ makes repeated calls (from done, from the window's destructor and from this class's
    // destructor) finish the line list only once.
    if (!started_) return;
    started_ = false;
    loaded_ = false;
    if (ports_.lines) ports_.lines->finish();
}

} // namespace qz::station

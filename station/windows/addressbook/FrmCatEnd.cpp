/*
 * Drives the address-book window in one of two roles, chosen at construction from
 * gAddressBook.gCatEndConnecting: managing the entries or connecting to one. Form_Load reads the
 * file, fills the list and a copy of the entries keyed by code, and hides the other role's
 * buttons. Each command then changes the file, the copy and the view together, and qzUpdateButtons
 * recomputes the enabled buttons from the active count. A connection copies the entry into
 * gAddressBook.gCatEndEntry and starts the modem or the network through gAddressBookLinks. It then
 * sets the connecting flag and link kind from the outcome and closes the window.
 */
#include "station/windows/addressbook/FrmCatEnd.h"

#include "shared/Cp1252.h"
#include "shared/TextField.h"
#include "station/core/LinkState.h"
#include "station/core/StationConfig.h"
#include "station/core/StationHooks.h"
#include "station/core/StationServices.h"
#include "station/core/StationText.h"
#include "station/core/addressbook/AddressBook.h"
#include "station/core/addressbook/EntryRules.h"
#include "station/windows/addressbook/AddressBookLinks.h"

#include <charconv>
#include <span>

namespace qz::inline station {

// Until the connection engine fills these members, a phone connection counts as not dialled and a
// network one as not started.
AddressBookLinks gAddressBookLinks;

namespace {

constexpr CatEndButton kManageButtons[]
    = { CatEndButton::Add, CatEndButton::Remove, CatEndButton::Edit, CatEndButton::Close };
constexpr CatEndButton kConnectButtons[] = { CatEndButton::Phone, CatEndButton::NewPhone, CatEndButton::IP,
    CatEndButton::NewIP, CatEndButton::Cancel };

// The list keeps each row's code as text, and only a whole decimal integer is accepted: "12" gives
// 12, while "12a" or "" gives nothing.
std::optional<int32_t> codeOfText(const std::string& text)
{
    int32_t code = 0;
    const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), code);
    if (ec != std::errc() || end != text.data() + text.size()) return std::nullopt;
    return code;
}

} // namespace

CatEndRow catEndRowOf(const CatEndRecord& record)
{
    const std::string host = trimField(record.host);
    return CatEndRow { cp1252ToUtf8(trimField(record.name)), cp1252ToUtf8(trimField(record.dataPhone)),
        host.empty() ? std::string() : std::to_string(record.port), cp1252ToUtf8(host),
        std::to_string(record.code) };
}

FrmCatEnd::FrmCatEnd(CatEndView& view)
    : view_(view)
    , managing_(gAddressBook.gCatEndConnecting == -1)
{
    // Each button of both sets gets a stored state first, and enableButton later reuses its
    // visibility.
    for (CatEndButton b : kManageButtons)
        buttons_[b] = {};
    for (CatEndButton b : kConnectButtons)
        buttons_[b] = {};
}

void FrmCatEnd::Form_Load()
{
    const std::filesystem::path path = addressBookPath();
    const BookContents book = loadAddressBook(path);
    if (book.status != BookStatus::Ok) {
        // The message is shown now, and the window closes itself when it is first activated.
        stationMsgBoxText(bookStatusText(book.status), MsgExclamation, { { "|1", path.string() } });
        closeOnActivate_ = true;
    } else {
        // The count comes from the file's header, not from counting the listed records.
        activeCount_ = book.head.activeCount;
        for (const CatEndRecord& r : book.records)
            if (r.inUse()) qzAddItemList(r);
        if (view_.rowCount() > 0) view_.selectFirstRow();
        // With more than 20 rows the host column narrows from 2800 to 2570.
        view_.setHostColumnWidth(view_.rowCount() > 20 ? 2570 : 2800);
    }

    // Only the other role's buttons are set here.
    const std::span<const CatEndButton> hidden = managing_ ? std::span<const CatEndButton>(kConnectButtons)
                                                           : std::span<const CatEndButton>(kManageButtons);
    for (CatEndButton b : hidden)
        setButton(b, false, false);
    qzUpdateButtons();
    loaded_ = true;
}

void FrmCatEnd::Form_Activate()
{
    // Set only when Form_Load could not read the address book.
    if (closeOnActivate_) view_.closeWindow();
}

void FrmCatEnd::qzAddItemList(const CatEndRecord& record)
{
    // Keyed by code, which selectedRecord uses to turn the selected row back into the full record,
    // port included.
    entries_[record.code] = record;
    view_.addRow(catEndRowOf(record));
}

void FrmCatEnd::setButton(CatEndButton b, bool visible, bool enabled)
{
    // Keeps the stored state and the view in step.
    buttons_[b] = { visible, enabled };
    view_.setButton(b, visible, enabled);
}

void FrmCatEnd::enableButton(CatEndButton b, bool enabled)
{
    setButton(b, buttons_[b].visible, enabled);
}

void FrmCatEnd::qzUpdateButtons()
{
    // In the managing role, edit and remove follow whether any entry is active.
    if (managing_) {
        enableButton(CatEndButton::Edit, activeCount_ > 0);
        enableButton(CatEndButton::Remove, activeCount_ > 0);
    } else if (activeCount_ != 0) {
        const CommConfig& comm = gStationConfig.comm;
        if (comm.modem == 0) {
            enableButton(CatEndButton::Phone, false);
            enableButton(CatEndButton::NewPhone, false);
        }
        if (comm.networkEnabled == 0) {
            enableButton(CatEndButton::IP, false);
            enableButton(CatEndButton::NewIP, false);
        }
    } else {
        enableButton(CatEndButton::Phone, false);
        enableButton(CatEndButton::IP, false);
        enableButton(CatEndButton::NewPhone, true);
        enableButton(CatEndButton::NewIP, true);
    }
    // For example, "3 itens" for three active entries.
    view_.setStatusText(std::to_string(activeCount_) + " itens");
    // Focus moves to the list only after loading, since Form_Load also calls this method.
    if (loaded_) view_.focusList();
}

std::optional<CatEndRecord> FrmCatEnd::selectedRecord() const
{
    // No selection, an unreadable code or a code missing from the copy each give nullopt.
    const auto text = view_.selectedCode();
    if (!text) return std::nullopt;
    const auto code = codeOfText(*text);
    if (!code) return std::nullopt;
    const auto it = entries_.find(*code);
    if (it == entries_.end()) return std::nullopt;
    return it->second;
}

void FrmCatEnd::editAndStore(uint8_t editStatus)
{
    bEditStatus = editStatus;
    const std::optional<CatEndRecord> selected
        = editStatus == CatEditChange ? selectedRecord() : std::nullopt;
    // Editing with nothing selected opens no editor.
    if (editStatus == CatEditChange && !selected) return;
    const auto result = view_.showEditor(editStatus, selected);
    if (!result) return;
    if (result->added) {
        // After an add, the count is read from gAddressBook's header rather than counted here.
        activeCount_ = gAddressBook.gCatEndHeader.activeCount;
        qzAddItemList(result->record);
    } else {
        // An edit replaces the stored copy and redraws the row found by its code; the count stays
        // the same.
        entries_[result->record.code] = result->record;
        view_.setRow(std::to_string(result->record.code), catEndRowOf(result->record));
    }
}

void FrmCatEnd::CmdAdd_Click()
{
    editAndStore(CatEditAdd);
    qzUpdateButtons();
}

void FrmCatEnd::CmdEdit_Click()
{
    editAndStore(CatEditChange);
    qzUpdateButtons();
}

void FrmCatEnd::CmdRemove_Click()
{
    const auto selected = selectedRecord();
    if (!selected) return;
    const std::string name = cp1252ToUtf8(trimField(selected->name));
    const std::string title = stationText(126) + "  (" + stationText(128) + ")";
    // Declining leaves the file and the list untouched. Text 548 carries the trimmed name in place
    // of "|1".
    if (!view_.confirmRemoval(stationText(548, { { "|1", name } }), title)) {
        qzUpdateButtons();
        return;
    }
    const std::filesystem::path path = addressBookPath();
    const BookStatus status = removeAddressBookEntry(path, selected->code);
    if (status != BookStatus::Ok) {
        stationMsgBoxText(bookStatusText(status), MsgExclamation, { { "|1", path.string() } });
        return;
    }
    // The file is changed first, and the copy and the row are dropped only after that succeeded,
    // so a failure leaves the entry listed.
    activeCount_ = gAddressBook.gCatEndHeader.activeCount;
    logStationEvent(1680, {}, { { "|1", name } });
    entries_.erase(selected->code);
    view_.removeRow(std::to_string(selected->code));
    qzUpdateButtons();
}

void FrmCatEnd::CmdClose_Click()
{
    view_.closeWindow();
}

void FrmCatEnd::CmdCancel_Click()
{
    // Cancel resets the connecting flag to 0, whereas Close leaves it as it is.
    gAddressBook.gCatEndConnecting = 0;
    view_.closeWindow();
}

void FrmCatEnd::disableConnectButtons()
{
    for (CatEndButton b : kConnectButtons)
        enableButton(b, false);
}

void FrmCatEnd::connectByPhone(const CatEndRecord& entry)
{
    // A number the modem would refuse (another program wrote it) is told, and nothing starts.
    if (!isValidDialString(trimField(entry.dataPhone))) {
        stationMsgBoxText(entryRefusalText(EntryRefusal::Phone), MsgExclamation);
        return;
    }
    disableConnectButtons();
    gAddressBook.gCatEndEntry = entry;
    gAddressBook.gCatEndEntry.active = CatEndRecord::kInUse;
    if (gStationHooks.startModem) gStationHooks.startModem(2);

    const CommConfig& comm = gStationConfig.comm;
    // The dial mode is the character code of the configuration's first dial-mode letter, or 'T'
    // when none is set. The device index is the configured modem number minus 1, so modem 1 is
    // device 0.
    const int32_t dialMode = comm.dialMode.empty() ? 'T' : static_cast<unsigned char>(comm.dialMode.front());
    const std::string phone = trimField(gAddressBook.gCatEndEntry.dataPhone);
    const int16_t dialled = gAddressBookLinks.dialCall
        ? gAddressBookLinks.dialCall(int32_t(comm.modem) - 1, dialMode, phone)
        : 0;
    // On success the flag becomes -1, the link kind 1 and the redial count 0. On failure text 614
    // shows the number and the flag is cleared. In both cases the window closes.
    if (dialled != 0) {
        logStationEvent(1675, {},
            { { "|1", cp1252ToUtf8(trimField(gAddressBook.gCatEndEntry.name)) },
                { "|2", cp1252ToUtf8(phone) } });
        gAddressBook.gCatEndConnecting = -1;
        gLink.gLinkKind = 1;
        gLink.gRedialAttempts = 0;
    } else {
        stationMsgBoxText(614, MsgExclamation, { { "|1", cp1252ToUtf8(phone) } });
        gAddressBook.gCatEndConnecting = 0;
    }
    view_.closeWindow();
}

void FrmCatEnd::connectByIp(const CatEndRecord& entry)
{
    disableConnectButtons();
    gAddressBook.gCatEndEntry = entry;
    gAddressBook.gCatEndEntry.active = CatEndRecord::kInUse;
    // The modem stops answering while the station calls over the network.
    if (gStationConfig.comm.modem != 0 && gStationHooks.finishModem) gStationHooks.finishModem();
    // An empty startNetwork counts as a failed start. The host is trimmed, and the port is passed
    // as stored.
    const bool started = gAddressBookLinks.startNetwork
        && gAddressBookLinks.startNetwork(
            trimField(gAddressBook.gCatEndEntry.host), gAddressBook.gCatEndEntry.port);
    if (started) {
        gAddressBook.gCatEndConnecting = -1;
        // Kind 2 marks a network link. Unlike the phone path, this path logs no event and shows no
        // message on failure.
        gLink.gLinkKind = 2;
    } else {
        gAddressBook.gCatEndConnecting = 0;
    }
    view_.closeWindow();
}

void FrmCatEnd::CmdPhone_Click()
{
    const auto entry = selectedRecord();
    // With no selection or a blank phone nothing happens, and the window stays open.
    if (!entry || trimField(entry->dataPhone).empty()) return;
    connectByPhone(*entry);
}

void FrmCatEnd::CmdIP_Click()
{
    const auto entry = selectedRecord();
    if (!entry || trimField(entry->host).empty()) return;
    connectByIp(*entry);
}

void FrmCatEnd::CmdNewPhone_Click()
{
    bEditStatus = CatEditNewPhone;
    const auto result = view_.showEditor(CatEditNewPhone, std::nullopt);
    if (!result) return;
    // The new entry stays in the book whether the connection starts or not.
    activeCount_ = gAddressBook.gCatEndHeader.activeCount;
    qzAddItemList(result->record);
    // A new entry saved without a phone only refreshes the buttons and leaves the window open.
    if (trimField(result->record.dataPhone).empty()) {
        qzUpdateButtons();
        return;
    }
    connectByPhone(result->record);
}

void FrmCatEnd::CmdNewIP_Click()
{
    bEditStatus = CatEditNewHost;
    const auto result = view_.showEditor(CatEditNewHost, std::nullopt);
    if (!result) return;
    activeCount_ = gAddressBook.gCatEndHeader.activeCount;
    qzAddItemList(result->record);
    // A new entry saved without a host only refreshes the buttons and leaves the window open.
    if (trimField(result->record.host).empty()) {
        qzUpdateButtons();
        return;
    }
    connectByIp(result->record);
}

} // namespace qz::station

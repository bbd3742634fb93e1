/*
 * Holds the logic of the address-book entry editor. Form_Load builds a working record and sets
 * each box's text and enabled state for the mode, and textChanged keeps that record in step with
 * the boxes. CmdOK_Click validates the record, writes it to the address-book file and records a
 * result for the caller. The view only displays and reports. The result stays empty on cancel, on
 * a refusal, on a failed write and on an edit without changes.
 */
#include "station/windows/addressbook/FrmCatEdit.h"

#include "shared/Cp1252.h"
#include "shared/TextField.h"
#include "station/core/StationServices.h"
#include "station/core/StationText.h"
#include "station/core/addressbook/AddressBook.h"
#include "station/core/addressbook/EntryRules.h"

#include <charconv>

namespace qz::inline station {

namespace {

int32_t portOfText(std::string_view text)
{
    // The text is trimmed first, so " 8080 " gives 8080. Blank text, anything after the digits, a
    // negative number or a value out of range gives 0.
    const std::string trimmed = trimField(text);
    int32_t port = 0;
    const auto [end, ec] = std::from_chars(trimmed.data(), trimmed.data() + trimmed.size(), port);
    if (ec != std::errc() || end != trimmed.data() + trimmed.size() || port < 0) return 0;
    return port;
}

CatEditField fieldOf(EntryRefusal refusal)
{
    switch (refusal) {
    case EntryRefusal::Port:
        return CatEditField::Port;
    case EntryRefusal::Host:
        return CatEditField::Host;
    // Any other refusal moves the focus to the phone box.
    default:
        return CatEditField::Phone;
    }
}

} // namespace

FrmCatEdit::FrmCatEdit(CatEditView& view, uint8_t editStatus, std::optional<CatEndRecord> selected)
    : view_(view)
    , editStatus_(editStatus)
    , selected_(std::move(selected))
{
}

void FrmCatEdit::Form_Load()
{
    // The title is text 126 followed by text 129 in change mode and by text 127 in the other
    // modes.
    const int action = editStatus_ == CatEditChange ? 129 : 127;
    view_.setTitle(stationText(126) + "  (" + stationText(action) + ")");

    working_ = CatEndRecord {};
    working_.active = CatEndRecord::kInUse;
    const bool byHost = editStatus_ == CatEditNewHost;
    const bool byPhone = editStatus_ == CatEditNewPhone;
    // In change mode with no selected record the working record stays empty, and CmdOK_Click then
    // closes without writing.
    if (editStatus_ == CatEditChange && selected_) {
        // From the record itself: its port stands even where the list shows none.
        working_ = *selected_;
        working_.name = trimField(working_.name);
        working_.dataPhone = trimField(working_.dataPhone);
        working_.host = trimField(working_.host);
    } else if (byPhone) {
        // A phone-only entry stores port 0 and shows an empty, disabled port box.
        working_.port = 0;
    }
    // Name is editable only in modes 1 and 2, phone in every mode but 3, and port and host in
    // every mode but 4.
    view_.setField(CatEditField::Name, cp1252ToUtf8(working_.name), !byHost && !byPhone);
    view_.setField(CatEditField::Phone, cp1252ToUtf8(working_.dataPhone), !byHost);
    view_.setField(CatEditField::Port, byPhone ? std::string() : std::to_string(working_.port), !byPhone);
    view_.setField(CatEditField::Host, cp1252ToUtf8(working_.host), !byPhone);
}

void FrmCatEdit::textChanged(CatEditField field, std::string_view textUtf8)
{
    switch (field) {
    case CatEditField::Name:
        // The box gives UTF-8, but the record keeps trimmed Windows-1252 text, the form the file
        // holds.
        working_.name = trimField(utf8ToCp1252(textUtf8));
        break;
    case CatEditField::Phone:
        working_.dataPhone = trimField(utf8ToCp1252(textUtf8));
        break;
    case CatEditField::Port:
        working_.port = portOfText(textUtf8);
        break;
    case CatEditField::Host:
        working_.host = trimField(utf8ToCp1252(textUtf8));
        break;
    }
}

void FrmCatEdit::fail(int textNumber)
{
    stationMsgBoxText(textNumber, MsgExclamation, { { "|1", addressBookPath().string() } });
}

void FrmCatEdit::CmdOK_Click()
{
    // An unknown mode only closes the editor and stores nothing.
    if (editStatus_ < CatEditAdd || editStatus_ > CatEditNewPhone) {
        view_.closeEditor();
        return;
    }
    // Only change mode passes the record as it was read, so checkEntry can compare the edit with
    // it; an add is checked with nothing before it.
    const std::optional<CatEndRecord> before
        = editStatus_ == CatEditChange ? selected_ : std::optional<CatEndRecord> {};
    if (const EntryRefusal refusal = checkEntry(working_, before); refusal != EntryRefusal::None) {
        stationMsgBoxText(entryRefusalText(refusal), MsgExclamation);
        // The editor stays open with the focus on the box the refusal concerns, so the user can
        // correct it and press OK again.
        view_.focusField(fieldOf(refusal));
        return;
    }

    const std::filesystem::path path = addressBookPath();
    if (editStatus_ == CatEditChange) {
        if (!selected_) {
            view_.closeEditor();
            return;
        }
        const BookWrite w = editAddressBookEntry(path, selected_->code, working_);
        // A failed write leaves the editor open and shows the error with the address-book path in
        // place of "|1".
        if (w.status != BookStatus::Ok) return fail(bookStatusText(w.status));
        // A write that changed nothing leaves the result empty, so the caller does not redraw the
        // row.
        if (w.written) {
            result_ = CatEditResult { w.record, false };
            logStationEvent(1679, {}, { { "|1", cp1252ToUtf8(w.record.name) } });
        }
        view_.closeEditor();
        return;
    }

    // Modes 1, 3 and 4 all add a new entry, and the stored record, with its code, comes back in
    // w.record.
    const BookWrite w = addAddressBookEntry(path, working_);
    if (w.status != BookStatus::Ok) return fail(bookStatusText(w.status));
    result_ = CatEditResult { w.record, true };
    logStationEvent(1678, {}, { { "|1", cp1252ToUtf8(w.record.name) } });
    view_.closeEditor();
}

void FrmCatEdit::CmdCancel_Click()
{
    view_.closeEditor();
}

} // namespace qz::station

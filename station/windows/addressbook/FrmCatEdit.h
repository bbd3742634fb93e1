// FrmCatEdit: the editor of one address-book entry, opened modally by FrmCatEnd to add an entry
// (mode 1), edit the selected one (2), or enter a new address (3) or phone (4) to connect to.
// The logic behind the window; CatEditView is the window.
#pragma once

#include "station/core/addressbook/CatEndRecord.h"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace qz::inline station {

enum CatEditMode : uint8_t { CatEditAdd = 1, CatEditChange = 2, CatEditNewHost = 3, CatEditNewPhone = 4 };

enum class CatEditField { Name, Phone, Port, Host };

class CatEditView {
public:
    virtual ~CatEditView() = default;
    virtual void setTitle(const std::string& title) = 0;
    // Sets a box's text without running its change handler, and enables or disables the box
    // with its label.
    virtual void setField(CatEditField field, const std::string& textUtf8, bool enabled) = 0;
    virtual void focusField(CatEditField field) = 0;
    virtual void closeEditor() = 0;
};

// What the editor stored.
struct CatEditResult {
    CatEndRecord record; // with its code
    bool added = false; // a new entry (modes 1, 3, 4); otherwise an edited one (mode 2)
};

class FrmCatEdit {
public:
    // `selected`: the entry to edit in mode 2, as the address book read it.
    FrmCatEdit(CatEditView& view, uint8_t editStatus, std::optional<CatEndRecord> selected);

    void Form_Load();
    // A box's change handler: its trimmed text goes into the working record; the port takes 0 for
    // a blank text.
    void textChanged(CatEditField field, std::string_view textUtf8);
    void CmdOK_Click();
    // Also the Esc key and the title bar's close.
    void CmdCancel_Click();

    // Set when OK stored the entry (added, or edited with a change).
    const std::optional<CatEditResult>& result() const { return result_; }
    const CatEndRecord& working() const { return working_; }

private:
    void fail(int textNumber);

    CatEditView& view_;
    uint8_t editStatus_;
    std::optional<CatEndRecord> selected_;
    CatEndRecord working_;
    std::optional<CatEditResult> result_;
};

} // namespace qz::station

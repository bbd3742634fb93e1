// FrmCatEnd: the address book's list window, in manage mode (add, edit, remove) or connect mode
// (connect by phone or by IP to an entry or to a new number or address). The logic behind the
// window; CatEndView is the window.
#pragma once

#include "station/core/addressbook/CatEndRecord.h"
#include "station/windows/addressbook/FrmCatEdit.h"

#include <cstdint>
#include <map>
#include <optional>
#include <string>

namespace qz::inline station {

enum class CatEndButton { Add, Remove, Edit, Close, Phone, NewPhone, IP, NewIP, Cancel };

// One row of the list, as shown (UTF-8): name, data phone, port, address, and the hidden "Cod".
struct CatEndRow {
    std::string name;
    std::string phone;
    std::string port;
    std::string host;
    std::string code;

    bool operator==(const CatEndRow&) const = default;
};

class CatEndView {
public:
    virtual ~CatEndView() = default;
    virtual void addRow(const CatEndRow& row) = 0;
    virtual void setRow(const std::string& code, const CatEndRow& row) = 0;
    virtual void removeRow(const std::string& code) = 0;
    virtual int rowCount() const = 0;
    // The "Cod" of the selected row.
    virtual std::optional<std::string> selectedCode() const = 0;
    virtual void selectFirstRow() = 0;
    virtual void setHostColumnWidth(int twips) = 0;
    virtual void setButton(CatEndButton button, bool visible, bool enabled) = 0;
    virtual void setStatusText(const std::string& text) = 0;
    virtual void focusList() = 0;
    // The removal question: Yes and No with No the default, question icon, its own title.
    virtual bool confirmRemoval(const std::string& text, const std::string& title) = 0;
    // FrmCatEdit, modal, in the given mode; what it stored, if anything.
    virtual std::optional<CatEditResult> showEditor(
        uint8_t editStatus, const std::optional<CatEndRecord>& selected)
        = 0;
    virtual void closeWindow() = 0;
};

class FrmCatEnd {
public:
    // The mode is gCatEndConnecting as the caller set it: -1 manage, otherwise connect.
    explicit FrmCatEnd(CatEndView& view);

    void Form_Load();
    // The first activation closes a window whose load failed.
    void Form_Activate();

    void qzAddItemList(const CatEndRecord& record);
    void qzUpdateButtons();

    void CmdAdd_Click();
    void CmdEdit_Click();
    void CmdRemove_Click();
    void CmdClose_Click();
    void CmdCancel_Click();
    void CmdPhone_Click(); // connect by phone to the selected entry
    void CmdIP_Click(); // connect by IP to the selected entry
    void CmdNewPhone_Click(); // "?" beside connect by phone
    void CmdNewIP_Click(); // "?" beside connect by IP

    bool managing() const { return managing_; }
    uint8_t bEditStatus = 0;

    struct ButtonState {
        bool visible = true;
        bool enabled = true;
    };
    ButtonState button(CatEndButton b) const { return buttons_.at(b); }

private:
    std::optional<CatEndRecord> selectedRecord() const;
    void setButton(CatEndButton b, bool visible, bool enabled);
    void enableButton(CatEndButton b, bool enabled);
    void disableConnectButtons();
    void editAndStore(uint8_t editStatus);
    void connectByPhone(const CatEndRecord& entry);
    void connectByIp(const CatEndRecord& entry);

    CatEndView& view_;
    bool managing_;
    bool loaded_ = false;
    bool closeOnActivate_ = false;
    int32_t activeCount_ = 0;
    // The entries in use by code: the address book's own copy of what it read.
    std::map<int32_t, CatEndRecord> entries_;
    std::map<CatEndButton, ButtonState> buttons_;
};

// The row that shows a record: the port is blank when the address is blank.
CatEndRow catEndRowOf(const CatEndRecord& record);

} // namespace qz::station

// A fresh program folder with the station's files (an empty address book), helpers that build
// address-book files byte by byte and read back the event log, and fakes of the two windows.
#pragma once

#include "shared/ByteFields.h"
#include "shared/Cp1252.h"
#include "station/StationFakes.h"
#include "station/core/LinkState.h"
#include "station/core/StationFile.h"
#include "station/core/SystemFiles.h"
#include "station/core/addressbook/AddressBook.h"
#include "station/windows/addressbook/AddressBookLinks.h"
#include "station/windows/addressbook/FrmCatEdit.h"
#include "station/windows/addressbook/FrmCatEnd.h"

#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <vector>

namespace qz::test {

inline CatEndRecord entry(std::string name, std::string phone, std::string host, int32_t port = 2000)
{
    CatEndRecord r;
    r.active = CatEndRecord::kInUse;
    r.name = std::move(name);
    r.dataPhone = std::move(phone);
    r.host = std::move(host);
    r.port = port;
    return r;
}

// The bytes of a head and records, as a writer of the file would lay them out.
inline std::string bookBytes(const CatEndHeader& head, const std::vector<CatEndRecord>& records)
{
    std::string bytes(CatEndHeader::kSize + records.size() * CatEndRecord::kSize, '\0');
    auto* data = reinterpret_cast<uint8_t*>(bytes.data());
    head.encode(std::span<uint8_t, CatEndHeader::kSize>(data, CatEndHeader::kSize));
    for (std::size_t i = 0; i < records.size(); ++i)
        records[i].encode(std::span<uint8_t, CatEndRecord::kSize>(
            data + CatEndHeader::kSize + i * CatEndRecord::kSize, CatEndRecord::kSize));
    return bytes;
}

inline CatEndRecord recordAt(const std::string& file, int32_t code)
{
    const auto* data = reinterpret_cast<const uint8_t*>(file.data()) + catEndRecordOffset(code);
    return CatEndRecord::decode(std::span<const uint8_t, CatEndRecord::kSize>(data, CatEndRecord::kSize));
}

inline CatEndHeader headOf(const std::string& file)
{
    return CatEndHeader::decode(std::span<const uint8_t, CatEndHeader::kSize>(
        reinterpret_cast<const uint8_t*>(file.data()), CatEndHeader::kSize));
}

// The editor's window: records what the editor shows; the test types and presses through the
// controller.
class FakeCatEditView : public CatEditView {
public:
    void setTitle(const std::string& t) override { title = t; }
    void setField(CatEditField field, const std::string& text, bool enabled) override
    {
        fields[field] = { text, enabled };
    }
    void focusField(CatEditField field) override { focused = field; }
    void closeEditor() override { closed = true; }

    struct Field {
        std::string text;
        bool enabled = true;
    };
    std::string title;
    std::map<CatEditField, Field> fields;
    std::optional<CatEditField> focused;
    bool closed = false;
};

// What a test does in the editor once it is shown: type into its boxes and press a button.
using EditorScript = std::function<void(FrmCatEdit&, FakeCatEditView&)>;

// The list window: rows by code in the order added; the editor runs the next script of the queue
// on a real FrmCatEdit (an empty queue closes the editor as Cancel would).
class FakeCatEndView : public CatEndView {
public:
    void addRow(const CatEndRow& row) override { rows.push_back(row); }
    void setRow(const std::string& code, const CatEndRow& row) override
    {
        for (auto& r : rows)
            if (r.code == code) r = row;
    }
    void removeRow(const std::string& code) override
    {
        std::erase_if(rows, [&](const CatEndRow& r) { return r.code == code; });
        if (selected == code) selected.reset();
    }
    int rowCount() const override { return static_cast<int>(rows.size()); }
    std::optional<std::string> selectedCode() const override { return selected; }
    void selectFirstRow() override { selected = rows.at(0).code; }
    void setHostColumnWidth(int twips) override { hostColumnWidth = twips; }
    void setButton(CatEndButton, bool, bool) override { }
    void setStatusText(const std::string& text) override { status = text; }
    void focusList() override { }
    bool confirmRemoval(const std::string& text, const std::string& title) override
    {
        questions.push_back(title + ": " + text);
        return answerYes;
    }
    std::optional<CatEditResult> showEditor(
        uint8_t editStatus, const std::optional<CatEndRecord>& selectedRecord) override
    {
        editorModes.push_back(editStatus);
        FakeCatEditView view;
        FrmCatEdit editor(view, editStatus, selectedRecord);
        editor.Form_Load();
        lastEditor = view;
        if (editors.empty()) {
            editor.CmdCancel_Click();
        } else {
            auto script = std::move(editors.front());
            editors.erase(editors.begin());
            script(editor, view);
        }
        lastEditor = view;
        return editor.result();
    }
    void closeWindow() override { closed = true; }

    void select(int32_t code) { selected = std::to_string(code); }

    std::vector<CatEndRow> rows;
    std::optional<std::string> selected;
    int hostColumnWidth = 0;
    std::string status;
    std::vector<std::string> questions;
    bool answerYes = true;
    std::vector<EditorScript> editors;
    std::vector<uint8_t> editorModes;
    FakeCatEditView lastEditor;
    bool closed = false;
};

// Types the texts into the editor's boxes (UTF-8), as its change handlers receive them.
inline void type(FrmCatEdit& editor, const std::map<CatEditField, std::string>& texts)
{
    for (const auto& [field, text] : texts)
        editor.textChanged(field, text);
}

class AddressBookTest : public StationTest {
protected:
    AddressBookTest()
    {
        qzCreateSystemFiles(-1);
        loadStationConfig();
        gAddressBook.gCatEndEntry = CatEndRecord {};
        gAddressBook.gCatEndHeader = CatEndHeader {};
        gAddressBook.gCatEndConnecting = 0;
        gAddressBookLinks = AddressBookLinks {};
    }
    ~AddressBookTest() override { gAddressBookLinks = AddressBookLinks {}; }

    std::filesystem::path book() const { return systemDir() / "RUDAV_CT.SYS"; }
    std::string bookFile() const { return readFile(book()); }

    // Five entries added one after another: codes 1..5.
    void addFive()
    {
        for (int i = 1; i <= 5; ++i) {
            const auto w = addAddressBookEntry(book(),
                entry("SERVER" + std::to_string(i), "555-000" + std::to_string(i),
                    "10.0.0." + std::to_string(i), 2000 + i));
            ASSERT_EQ(w.status, BookStatus::Ok);
            ASSERT_EQ(w.record.code, i);
        }
    }

    std::vector<std::string> logLines() const
    {
        std::vector<std::string> lines;
        std::string all = readFile(eventLogPath(gStationConfig.logIndex));
        for (std::size_t p; (p = all.find("\r\n")) != std::string::npos; all.erase(0, p + 2))
            lines.push_back(cp1252ToUtf8(all.substr(22, p - 22))); // after "[dd/mm/yyyy hh:mm:ss] "
        return lines;
    }
};

} // namespace qz::test

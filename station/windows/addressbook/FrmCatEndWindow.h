// The address book's two windows on Qt: the list FrmCatEnd and the editor FrmCatEdit. Each is a
// thin view over its controller in station/core/addressbook.
#pragma once

#include "station/windows/addressbook/FrmCatEdit.h"
#include "station/windows/addressbook/FrmCatEnd.h"

#include <QDialog>

#include <map>
#include <memory>

class QLabel;
class QLineEdit;
class QPushButton;
class QTreeWidget;

namespace qz::inline station {

class FrmCatEditWindow : public QDialog, public CatEditView {
    Q_OBJECT
public:
    FrmCatEditWindow(uint8_t editStatus, std::optional<CatEndRecord> selected, QWidget* parent = nullptr);
    ~FrmCatEditWindow() override;

    FrmCatEdit& controller() { return controller_; }
    QLineEdit* box(CatEditField field) const { return boxes_.at(field); }
    QPushButton* CmdOK() const { return ok_; }
    QPushButton* CmdCancel() const { return cancel_; }

    // CatEditView
    void setTitle(const std::string& title) override;
    void setField(CatEditField field, const std::string& textUtf8, bool enabled) override;
    void focusField(CatEditField field) override;
    void closeEditor() override;

    void reject() override; // Esc and the title bar's close are Cancel

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    FrmCatEdit controller_;
    std::map<CatEditField, QLineEdit*> boxes_;
    std::map<CatEditField, QLabel*> labels_;
    QPushButton* ok_;
    QPushButton* cancel_;
    bool closing_ = false;
};

class FrmCatEndWindow : public QDialog, public CatEndView {
    Q_OBJECT
public:
    // The mode is gCatEndConnecting as set before: -1 manage, 0 connect. Loads at once.
    explicit FrmCatEndWindow(QWidget* parent = nullptr);
    ~FrmCatEndWindow() override;

    FrmCatEnd& controller() { return *controller_; }
    QTreeWidget* ListCatEnd() const { return list_; }
    QPushButton* button(CatEndButton b) const { return buttons_.at(b); }
    QLabel* statusText() const { return status_; }

    // Runs each editor the window opens through this instead of exec(), for tests; it gets the
    // editor shown and may press its buttons.
    std::function<void(FrmCatEditWindow&)> editorDriver;

    // CatEndView
    void addRow(const CatEndRow& row) override;
    void setRow(const std::string& code, const CatEndRow& row) override;
    void removeRow(const std::string& code) override;
    int rowCount() const override;
    std::optional<std::string> selectedCode() const override;
    void selectFirstRow() override;
    void setHostColumnWidth(int twips) override;
    void setButton(CatEndButton button, bool visible, bool enabled) override;
    void setStatusText(const std::string& text) override;
    void focusList() override;
    bool confirmRemoval(const std::string& text, const std::string& title) override;
    std::optional<CatEditResult> showEditor(
        uint8_t editStatus, const std::optional<CatEndRecord>& selected) override;
    void closeWindow() override;

    void reject() override; // Esc and the title bar's close: Cancel in connect mode, Close otherwise

    // Answers the removal question in tests; empty: ask.
    std::function<bool(const std::string& text, const std::string& title)> removalAnswer;

protected:
    void showEvent(QShowEvent* event) override;

private:
    void setColumnWidthShowingHeading(int column, int pixels);
    QTreeWidget* list_;
    QLabel* status_;
    std::map<CatEndButton, QPushButton*> buttons_;
    std::unique_ptr<FrmCatEnd> controller_;
    bool activated_ = false;
};

// FrmCatEnd modal over `parent` in the mode of gCatEndConnecting; gCatEndConnecting and
// gCatEndEntry tell the outcome.
void showAddressBook(QWidget* parent);

} // namespace qz::station

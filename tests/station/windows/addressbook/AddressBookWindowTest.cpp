#include "station/core/addressbook/AddressBookFixture.h"
#include "station/windows/addressbook/FrmCatEndWindow.h"
#include "support/TextFit.h"

#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QTreeWidget>

namespace qz::test {
namespace {

class AddressBookWindowTest : public AddressBookTest {
protected:
    static QString cell(QTreeWidget* list, int row, int column)
    {
        return list->topLevelItem(row)->text(column);
    }
};

// Both modes and the editor, with entries that fill their columns, in fixed frames.
TEST_F(AddressBookWindowTest, EveryTextShowsWholeInAFixedFrame)
{
    addAddressBookEntry(book(), entry("CENTRAL DE MONITORAMENTO", "0,555W1234", "servidor.example", 2001));
    for (int16_t mode : { int16_t(-1), int16_t(0) }) {
        gAddressBook.gCatEndConnecting = mode;
        FrmCatEndWindow window;
        window.show();
        QTest::qWait(0);
        EXPECT_EQ(clippedTexts(&window), std::vector<std::string> {}) << mode;
        EXPECT_EQ(unfixedFrame(&window), std::vector<std::string> {}) << mode;
    }
    FrmCatEditWindow editor(1, std::nullopt);
    editor.show();
    EXPECT_EQ(clippedTexts(&editor), std::vector<std::string> {});
    EXPECT_EQ(unfixedFrame(&editor), std::vector<std::string> {});
}

// The window as the operator sees it: localised, the rows of the file, the mode's buttons; typing
// into the real editor goes through its key filters into the file and the list.
TEST_F(AddressBookWindowTest, ManageModeAddsAnEntryTypedIntoTheEditor)
{
    addAddressBookEntry(book(), entry("BETA", "555", ""));
    addAddressBookEntry(book(), entry("ALFA", "", "10.0.0.1", 2001));
    gAddressBook.gCatEndConnecting = -1;
    FrmCatEndWindow window;
    window.show();
    QTest::qWait(0);

    EXPECT_EQ(window.windowTitle(), QStringLiteral("Catálogo de endereços"));
    QTreeWidget* list = window.ListCatEnd();
    EXPECT_EQ(list->headerItem()->text(0), QStringLiteral("Nome do Computador"));
    EXPECT_EQ(list->headerItem()->text(3), QStringLiteral("Endereço IP"));
    EXPECT_TRUE(list->isColumnHidden(4));
    ASSERT_EQ(list->topLevelItemCount(), 2);
    EXPECT_EQ(cell(list, 0, 2), QString()); // no address, no port
    EXPECT_EQ(cell(list, 1, 2), QStringLiteral("2001"));
    EXPECT_EQ(window.statusText()->text(), QStringLiteral("2 itens"));
    EXPECT_TRUE(window.button(CatEndButton::Add)->isVisible());
    EXPECT_FALSE(window.button(CatEndButton::Phone)->isVisible());
    EXPECT_EQ(window.button(CatEndButton::Remove)->text(), QStringLiteral("Remover"));

    // A header click sorts by that column.
    list->header()->sectionClicked(0);
    EXPECT_EQ(cell(list, 0, 0), QStringLiteral("ALFA"));

    window.editorDriver = [](FrmCatEditWindow& editor) {
        EXPECT_EQ(editor.windowTitle(), QStringLiteral("Catálogo de endereços  (Adicionar...)"));
        EXPECT_EQ(editor.box(CatEditField::Port)->text(), QStringLiteral("2000"));
        QTest::keyClicks(editor.box(CatEditField::Name), QStringLiteral("Gamma Ç"));
        editor.box(CatEditField::Port)->clear();
        QTest::keyClicks(editor.box(CatEditField::Port), QStringLiteral("3x1a0"));
        EXPECT_EQ(editor.box(CatEditField::Port)->text(), QStringLiteral("310"));
        QTest::keyClicks(editor.box(CatEditField::Host), QStringLiteral("gamma.example"));
        editor.CmdOK()->click();
    };
    window.button(CatEndButton::Add)->click();

    ASSERT_EQ(list->topLevelItemCount(), 3);
    const QTreeWidgetItem* added = list->topLevelItem(2);
    EXPECT_EQ(added->text(0), QStringLiteral("Gamma Ç"));
    EXPECT_EQ(added->text(2), QStringLiteral("310"));
    EXPECT_EQ(added->text(4), QStringLiteral("3"));
    EXPECT_EQ(window.statusText()->text(), QStringLiteral("3 itens"));
    CatEndRecord expected = entry("Gamma \xC7", "", "gamma.example", 310);
    expected.code = 3;
    EXPECT_EQ(recordAt(bookFile(), 3), expected);
    EXPECT_TRUE(window.isVisible());

    window.button(CatEndButton::Close)->click();
    EXPECT_FALSE(window.isVisible());
}

// In connect mode Esc is Cancel; a file that cannot be opened closes the window on activation.
TEST_F(AddressBookWindowTest, ConnectModeEscCancelsAndALoadFailureClosesOnActivation)
{
    addAddressBookEntry(book(), entry("ALFA", "", "10.0.0.1", 2001));
    gAddressBook.gCatEndConnecting = 0;
    {
        FrmCatEndWindow window;
        window.show();
        EXPECT_FALSE(window.button(CatEndButton::Add)->isVisible());
        EXPECT_TRUE(window.button(CatEndButton::Cancel)->isVisible());
        gAddressBook.gCatEndConnecting = -1; // as a caller would leave it
        QTest::keyClick(&window, Qt::Key_Escape);
        EXPECT_FALSE(window.isVisible());
        EXPECT_EQ(gAddressBook.gCatEndConnecting, 0);
    }

    std::filesystem::remove(book());
    FrmCatEndWindow window;
    ASSERT_EQ(boxes.shown.size(), 1u);
    window.show();
    EXPECT_TRUE(window.isVisible());
    QTest::qWait(0);
    EXPECT_FALSE(window.isVisible());
}

// Opening the book, as the station does at every start, leaves a file with a head that lies as it
// is: the window counts the records.
TEST_F(AddressBookWindowTest, OpeningTheBookLeavesTheFileAsItIs)
{
    CatEndRecord a = entry("ALFA", "1", "");
    a.code = 1;
    CatEndRecord b = entry("BETA", "2", "");
    b.code = 7;
    const std::string lying = bookBytes(CatEndHeader { 540, 0, 5, 2 }, { a, b, CatEndRecord::freed(3) });
    writeFile(book(), lying);
    for (int16_t mode : { int16_t(-1), int16_t(0) }) {
        gAddressBook.gCatEndConnecting = mode;
        FrmCatEndWindow window;
        window.show();
        QTest::qWait(0);
        EXPECT_EQ(window.statusText()->text(), QStringLiteral("2 itens")) << mode;
        EXPECT_EQ(window.ListCatEnd()->topLevelItemCount(), 2) << mode;
        window.reject();
        EXPECT_EQ(bookFile(), lying) << mode;
    }
}

// Connecting by phone never ends in silence: a phone another program wrote that the modem would
// refuse is told before anything starts, and a number the modem does not dial is told as the
// window closes. That entry can still be renamed in the real editor.
TEST_F(AddressBookWindowTest, APhoneTheModemRefusesIsToldAndItsEntryCanBeRenamed)
{
    CatEndRecord foreign = entry("DE FORA", "+55 11 5555", "servidor central", 0);
    foreign.code = 1;
    CatEndRecord written = entry("ESCRITO AQUI", "(011) 5555-1234", "");
    written.code = 2;
    writeFile(book(), bookBytes(CatEndHeader { 540, 0, 2, 0 }, { foreign, written }));
    gStationConfig.comm.modem = 1;
    std::vector<std::string> dialled;
    gAddressBookLinks.dialCall = [&dialled](int32_t, int32_t, const std::string& number) {
        dialled.push_back(number);
        return int16_t(0); // the modem does not dial
    };
    {
        gAddressBook.gCatEndConnecting = 0;
        FrmCatEndWindow window;
        window.show();
        QTest::qWait(0);
        window.ListCatEnd()->setCurrentItem(window.ListCatEnd()->topLevelItem(0));
        window.button(CatEndButton::Phone)->click();
        EXPECT_TRUE(dialled.empty());
        ASSERT_EQ(boxes.shown.size(), 1u);
        EXPECT_EQ(boxes.shown[0].text.rfind("Telefone de dados inv\u00E1lido", 0), 0u) << boxes.shown[0].text;
        EXPECT_TRUE(window.isVisible());
        EXPECT_TRUE(window.button(CatEndButton::Phone)->isEnabled());

        window.ListCatEnd()->setCurrentItem(window.ListCatEnd()->topLevelItem(1));
        window.button(CatEndButton::Phone)->click();
        EXPECT_EQ(dialled, std::vector<std::string> { "(011) 5555-1234" });
        ASSERT_EQ(boxes.shown.size(), 2u);
        EXPECT_EQ(boxes.shown[1].text, "O modem n\u00E3o discou o n\u00FAmero \"(011) 5555-1234\".");
        EXPECT_FALSE(window.isVisible());
        EXPECT_EQ(gAddressBook.gCatEndConnecting, 0);
    }

    gAddressBook.gCatEndConnecting = -1;
    FrmCatEndWindow window;
    window.show();
    QTest::qWait(0);
    window.ListCatEnd()->setCurrentItem(window.ListCatEnd()->topLevelItem(0));
    window.editorDriver = [](FrmCatEditWindow& editor) {
        editor.box(CatEditField::Name)->selectAll();
        QTest::keyClicks(editor.box(CatEditField::Name), QStringLiteral("RENOMEADO"));
        editor.CmdOK()->click();
    };
    window.button(CatEndButton::Edit)->click();
    EXPECT_EQ(boxes.shown.size(), 2u);
    EXPECT_EQ(cell(window.ListCatEnd(), 0, 0), QStringLiteral("RENOMEADO"));
    CatEndRecord renamed = foreign;
    renamed.name = "RENOMEADO";
    EXPECT_EQ(recordAt(bookFile(), 1), renamed);
}

} // namespace
} // namespace qz::test

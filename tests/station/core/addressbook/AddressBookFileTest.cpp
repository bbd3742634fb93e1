#include "station/core/addressbook/AddressBookFixture.h"

namespace qz::test {
namespace {

TEST(CatEndRecordTest, FieldsSitAtTheirOffsetsBlankPadded)
{
    CatEndRecord r = entry("SERVIDOR \xC1", "0800", "host.example", 65535);
    r.code = 7;
    const std::string bytes = bookBytes(CatEndHeader {}, { r });
    ASSERT_EQ(bytes.size(), 10u + 288u);
    const std::string_view rec(bytes.data() + 10, 288);
    EXPECT_EQ(rec.substr(0, 4), std::string_view("\x07\0\0\0", 4));
    EXPECT_EQ(rec.substr(4, 2), "\xFF\xFF");
    EXPECT_EQ(rec.substr(6, 128), "SERVIDOR \xC1" + std::string(118, ' '));
    EXPECT_EQ(rec.substr(134, 30), "0800" + std::string(26, ' '));
    EXPECT_EQ(rec.substr(164, 120), "host.example" + std::string(108, ' '));
    EXPECT_EQ(rec.substr(284, 4), std::string_view("\xFF\xFF\0\0", 4));
    EXPECT_EQ(recordAt(bytes, 1), r);
    EXPECT_EQ(std::string_view(bytes.data(), 10), std::string_view("\x1C\x02\0\0\0\0\0\0\0\0", 10));
}

// Removing entry 3 of five frees it in place; the next entry added takes code 3 at the same bytes
// and the file does not grow.
TEST_F(AddressBookTest, RemovedRecordIsReusedByTheNextAdd)
{
    addFive();
    const std::string before = bookFile();
    ASSERT_EQ(before.size(), 10u + 5 * 288u);

    ASSERT_EQ(removeAddressBookEntry(book(), 3), BookStatus::Ok);
    std::string after = bookFile();
    EXPECT_EQ(after.size(), before.size());
    EXPECT_EQ(recordAt(after, 3), CatEndRecord::freed(3));
    EXPECT_EQ(after.substr(586, 288), bookBytes({}, { CatEndRecord::freed(3) }).substr(10));
    EXPECT_EQ(headOf(after), (CatEndHeader { 540, 0, 4, 1 }));
    // Nothing but record 3 and the head changed.
    EXPECT_EQ(after.substr(10, 576), before.substr(10, 576));
    EXPECT_EQ(after.substr(874), before.substr(874));

    const auto w = addAddressBookEntry(book(), entry("NEW", "", "192.168.0.9", 3000));
    ASSERT_EQ(w.status, BookStatus::Ok);
    EXPECT_EQ(w.record.code, 3);
    after = bookFile();
    EXPECT_EQ(after.size(), before.size());
    CatEndRecord expected = entry("NEW", "", "192.168.0.9", 3000);
    expected.code = 3;
    EXPECT_EQ(recordAt(after, 3), expected);
    EXPECT_EQ(headOf(after), (CatEndHeader { 540, 0, 5, 0 }));

    // With no freed record the next one is appended: code 6 at 10 + 5 x 288.
    const auto appended = addAddressBookEntry(book(), entry("SIXTH", "1", ""));
    EXPECT_EQ(appended.record.code, 6);
    EXPECT_EQ(bookFile().size(), 10u + 6 * 288u);
    EXPECT_EQ(recordAt(bookFile(), 6).name, "SIXTH");
}

TEST_F(AddressBookTest, EditWritesOnlyItsRecordAndOnlyWhenSomethingChanged)
{
    addFive();
    const std::string before = bookFile();
    CatEndRecord same = recordAt(before, 2);
    same.name = "  " + same.name + "  "; // texts compare trimmed
    const auto unchanged = editAddressBookEntry(book(), 2, same);
    EXPECT_EQ(unchanged.status, BookStatus::Ok);
    EXPECT_FALSE(unchanged.written);
    EXPECT_EQ(bookFile(), before);

    const auto changed = editAddressBookEntry(book(), 2, entry("RENAMED", "", "10.0.0.2", 2002));
    ASSERT_TRUE(changed.written);
    const std::string after = bookFile();
    EXPECT_EQ(recordAt(after, 2).name, "RENAMED");
    EXPECT_EQ(recordAt(after, 2).code, 2);
    EXPECT_EQ(after.substr(0, 298), before.substr(0, 298)); // head and record 1
    EXPECT_EQ(after.substr(586), before.substr(586));

    // A freed or missing code is not edited.
    ASSERT_EQ(removeAddressBookEntry(book(), 4), BookStatus::Ok);
    const std::string removed = bookFile();
    EXPECT_EQ(editAddressBookEntry(book(), 4, entry("X", "", "")).status, BookStatus::ReadFailed);
    EXPECT_EQ(editAddressBookEntry(book(), 9, entry("X", "", "")).status, BookStatus::ReadFailed);
    EXPECT_EQ(bookFile(), removed);
}

TEST_F(AddressBookTest, MissingOrHeadlessFileFailsEveryOperationWithItsText)
{
    struct Case {
        const char* name;
        std::optional<std::string> content; // nothing: no file
        BookStatus expected;
    };
    const Case cases[] = {
        { "no file", std::nullopt, BookStatus::OpenFailed },
        { "short head", std::string("\x1C\x02\0\0", 4), BookStatus::ReadFailed },
        { "empty file", std::string(), BookStatus::ReadFailed },
    };
    for (const auto& c : cases) {
        std::filesystem::remove(book());
        if (c.content) writeFile(book(), *c.content);
        EXPECT_EQ(loadAddressBook(book()).status, c.expected) << c.name;
        EXPECT_EQ(addAddressBookEntry(book(), entry("A", "1", "")).status, c.expected) << c.name;
        EXPECT_EQ(removeAddressBookEntry(book(), 1), c.expected) << c.name;
        EXPECT_EQ(editAddressBookEntry(book(), 1, entry("A", "1", "")).status, c.expected) << c.name;
        EXPECT_EQ(std::filesystem::exists(book()), c.content.has_value()) << c.name;
        if (c.content) {
            EXPECT_EQ(bookFile(), *c.content) << c.name;
        }
    }
    EXPECT_EQ(bookStatusText(BookStatus::OpenFailed), 531);
    EXPECT_EQ(bookStatusText(BookStatus::ReadFailed), 546);
    EXPECT_EQ(bookStatusText(BookStatus::WriteFailed), 547);
}

// A head whose counts lie, records whose codes point elsewhere and a record another program
// flagged 1: the records decide, nothing is ever written where a stored code or count would have
// sent it, and the flagged record is neither listed nor reused. Reading writes nothing: the
// recount goes to the file with the next change, which logs it.
TEST_F(AddressBookTest, HostileHeadAndCodesAreRecountedAndWrittenWithTheNextChange)
{
    CatEndRecord a = entry("A", "1", "");
    a.code = 1;
    CatEndRecord freed = CatEndRecord::freed(-400000); // a code far before the file
    CatEndRecord c = entry("C", "", "10.1.1.1");
    c.code = 2'000'000'000; // a code far beyond it
    CatEndRecord other = entry("OUTRO", "3", "");
    other.code = 4;
    other.active = 1;
    const std::string hostile
        = bookBytes(CatEndHeader { 540, 0, 1'000'000, -7 }, { a, freed, c, other }) + "partial";
    writeFile(book(), hostile);

    const BookContents loaded = loadAddressBook(book());
    ASSERT_EQ(loaded.status, BookStatus::Ok);
    EXPECT_TRUE(loaded.recounted);
    ASSERT_EQ(loaded.records.size(), 4u);
    EXPECT_EQ(loaded.records[1].code, 2);
    EXPECT_EQ(loaded.records[2].code, 3);
    EXPECT_EQ(loaded.head, (CatEndHeader { 540, 0, 3, 1 }));
    EXPECT_EQ(gAddressBook.gCatEndHeader, loaded.head);
    EXPECT_EQ(bookFile(), hostile);
    EXPECT_TRUE(loadAddressBook(book()).recounted);
    EXPECT_TRUE(logLines().empty());

    // The freed record is found by its place; the add writes the recount with it.
    const auto w = addAddressBookEntry(book(), entry("B", "2", ""));
    EXPECT_EQ(w.record.code, 2);
    std::string file = bookFile();
    EXPECT_EQ(file.size(), hostile.size()); // in place, nothing appended
    EXPECT_EQ(headOf(file), (CatEndHeader { 540, 0, 4, 0 }));
    EXPECT_EQ(recordAt(file, 2).name, "B");
    EXPECT_EQ(recordAt(file, 3).code, 3);
    EXPECT_EQ(recordAt(file, 3).name, "C");
    EXPECT_EQ(recordAt(file, 4), other);
    EXPECT_EQ(logLines(),
        std::vector<std::string> { "Recontou o cat\u00E1logo de endere\u00E7os: 4 itens em uso, 0 livres" });
    EXPECT_FALSE(loadAddressBook(book()).recounted);

    // The next add goes after the last whole record, over the short tail, past the flagged one.
    EXPECT_EQ(addAddressBookEntry(book(), entry("D", "4", "")).record.code, 5);
    EXPECT_EQ(bookFile().size(), 10u + 5 * 288u);
    EXPECT_EQ(recordAt(bookFile(), 4), other);
    EXPECT_EQ(logLines().size(), 1u);
}

// An edit or a removal writes the recount too; an edit that changes nothing writes nothing.
TEST_F(AddressBookTest, EditAndRemoveWriteTheRecountWithTheirChange)
{
    addFive();
    std::string wrong = bookFile();
    CatEndHeader lying { 540, 0, 9, 3 };
    lying.encode(std::span<uint8_t, CatEndHeader::kSize>(reinterpret_cast<uint8_t*>(wrong.data()), 10));
    struct Case {
        const char* what;
        std::function<bool()> change;
        CatEndHeader written;
        std::size_t logged;
    };
    const Case cases[] = {
        { "edit without change", [&] { return !editAddressBookEntry(book(), 2, recordAt(wrong, 2)).written; },
            lying, 0 },
        { "edit", [&] { return editAddressBookEntry(book(), 2, entry("NOVO", "", "")).written; },
            CatEndHeader { 540, 0, 5, 0 }, 1 },
        { "remove", [&] { return removeAddressBookEntry(book(), 2) == BookStatus::Ok; },
            CatEndHeader { 540, 0, 4, 1 }, 1 },
    };
    for (const auto& c : cases) {
        writeFile(book(), wrong);
        std::filesystem::remove(eventLogPath(gStationConfig.logIndex));
        ASSERT_TRUE(c.change()) << c.what;
        EXPECT_EQ(headOf(bookFile()), c.written) << c.what;
        EXPECT_EQ(logLines().size(), c.logged) << c.what;
    }
}

// The name sync writes the server's name into the entry connected to, found by its code, and
// leaves everything else alone.
TEST_F(AddressBookTest, NameSyncRenamesOnlyTheConnectedEntry)
{
    addFive();
    gAddressBook.gCatEndEntry = recordAt(bookFile(), 4);
    const std::string before = bookFile();

    qzSyncAddressBook("SERVER4"); // same name: nothing
    EXPECT_EQ(bookFile(), before);
    EXPECT_TRUE(logLines().empty());

    qzSyncAddressBook("  CENTRAL  ");
    const std::string after = bookFile();
    CatEndRecord expected = recordAt(before, 4);
    expected.name = "CENTRAL";
    EXPECT_EQ(recordAt(after, 4), expected);
    EXPECT_EQ(after.substr(0, catEndRecordOffset(4)), before.substr(0, catEndRecordOffset(4)));
    EXPECT_EQ(after.substr(catEndRecordOffset(5)), before.substr(catEndRecordOffset(5)));
    EXPECT_EQ(gAddressBook.gCatEndEntry.name, "CENTRAL");
    EXPECT_EQ(logLines(),
        std::vector<std::string> { "Sincronizou o catálogo de endereços com o computador:\"CENTRAL\"" });

    // Entry 4 removed, then its code taken by another entry: neither is renamed.
    ASSERT_EQ(removeAddressBookEntry(book(), 4), BookStatus::Ok);
    const std::string removed = bookFile();
    qzSyncAddressBook("OTHER");
    EXPECT_EQ(bookFile(), removed);
    ASSERT_EQ(addAddressBookEntry(book(), entry("NEWCOMER", "999", "")).record.code, 4);
    const std::string reused = bookFile();
    qzSyncAddressBook("OTHER");
    EXPECT_EQ(bookFile(), reused);

    // A target without a code on file (a server that called in): nothing.
    gAddressBook.gCatEndEntry = CatEndRecord {};
    qzSyncAddressBook("CALLER");
    EXPECT_EQ(bookFile(), reused);
    EXPECT_EQ(logLines().size(), 1u);
}

} // namespace
} // namespace qz::test

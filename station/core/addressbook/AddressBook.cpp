/*
 * Runs each address-book operation on a freshly opened RUDAV_CT.SYS: scan reads the head and every
 * whole record from code 1 upward, recounting in-use and free records and noting places whose
 * stored code is wrong. Add, edit and remove then write any wrong codes first, their own record
 * next and the head last, and update gAddressBook.gCatEndHeader. loadAddressBook only reads.
 * qzSyncAddressBook works apart from the scan: it rewrites the name of the connected entry in
 * place.
 */
#include "station/core/addressbook/AddressBook.h"

#include "platform/files/StateFile.h"
#include "platform/paths/Paths.h"
#include "shared/Cp1252.h"
#include "shared/TextField.h"
#include "station/core/StationText.h"

namespace qz::inline station {

// Shared with the connection code; every operation here refreshes gCatEndHeader, and
// qzSyncAddressBook reads and updates gCatEndEntry.
AddressBookState gAddressBook;

namespace {

// RUDAV_CT.SYS open for one operation; every read and write names its own position.
class BookFile {
public:
    explicit BookFile(const std::filesystem::path& path)
        : file_(File::open(path, FileOpen::ReadWrite, stateFileOptions(kCatEndMaxFileSize, false)))
    {
    }

    bool isOpen() const { return file_.isOpen(); }

    bool readHead(CatEndHeader& head)
    {
        std::array<uint8_t, CatEndHeader::kSize> bytes {};
        if (!file_.readAt(0, bytes)) return false;
        head = CatEndHeader::decode(bytes);
        return true;
    }
    bool writeHead(const CatEndHeader& head)
    {
        std::array<uint8_t, CatEndHeader::kSize> bytes {};
        head.encode(bytes);
        return file_.writeAt(0, bytes);
    }
    bool readRecord(int32_t code, CatEndRecord& record)
    {
        std::array<uint8_t, CatEndRecord::kSize> bytes {};
        // Code 0 is refused first: catEndRecordOffset subtracts 1 after a cast to uint64_t, which
        // would wrap to a huge offset.
        if (code < 1 || !file_.readAt(catEndRecordOffset(code), bytes)) return false;
        record = CatEndRecord::decode(bytes);
        return true;
    }
    // The record goes to the place its code names.
    bool writeRecord(const CatEndRecord& record)
    {
        // Same guard as readRecord, for the same wrap.
        if (record.code < 1) return false;
        std::array<uint8_t, CatEndRecord::kSize> bytes {};
        record.encode(bytes);
        return file_.writeAt(catEndRecordOffset(record.code), bytes);
    }

private:
    File file_;
};

// The head as read, and the records in order until a read fails or the file ends; a short record
// at the end is not a record.
struct Scan {
    CatEndHeader stored;
    std::vector<CatEndRecord> records; // each with the code of its place
    CatEndHeader head; // counts from the records
    // Each code here also indexes records at code - 1.
    std::vector<int32_t> wrongCodes; // places whose record on file holds another code

    bool recounted() const { return head != stored || !wrongCodes.empty(); }
};

// OpenFailed for a file that did not open.
BookStatus scan(BookFile& file, Scan& out)
{
    if (!file.isOpen()) return BookStatus::OpenFailed;
    if (!file.readHead(out.stored)) return BookStatus::ReadFailed;
    // Version and reserved come from the stored head; only the counts are rebuilt.
    out.head = out.stored;
    out.head.activeCount = 0;
    out.head.freeCount = 0;
    CatEndRecord record;
    // The scan ends at the first failed read, which is the end of the file or a short last record,
    // or after kCatEndMaxRecords records. A flag that is neither -1 nor 0 counts as in use.
    // Example: flags -1, 0, -1 give activeCount 2 and freeCount 1.
    for (int32_t code = 1; code <= kCatEndMaxRecords && file.readRecord(code, record); ++code) {
        if (record.code != code) out.wrongCodes.push_back(code);
        // Giving each record the code of its place makes a later writeRecord put it back where it
        // was read.
        record.code = code;
        if (record.isFree())
            ++out.head.freeCount;
        else
            ++out.head.activeCount;
        out.records.push_back(record);
    }
    return BookStatus::Ok;
}

// The codes of the records whose code on file disagrees with their place; the caller writes the
// head.
bool writeRecountedCodes(BookFile& file, const Scan& s)
{
    // Rewrites each misnumbered record at its place with its place's code.
    for (int32_t code : s.wrongCodes)
        if (!file.writeRecord(s.records[static_cast<std::size_t>(code - 1)])) return false;
    return true;
}

void logRecount(const Scan& s, const CatEndHeader& written)
{
    if (!s.recounted()) return;
    // Logged only after the writes succeed, with the counts as written.
    logStationEvent(1681, {}, { { "|1", written.activeCount }, { "|2", written.freeCount } });
}

bool sameEntry(const CatEndRecord& a, const CatEndRecord& b)
{
    // Active and code take no part, so only the texts the user sees and the port decide whether an
    // edit changes anything.
    return trimField(a.name) == trimField(b.name) && trimField(a.dataPhone) == trimField(b.dataPhone)
        && a.port == b.port && trimField(a.host) == trimField(b.host);
}

} // namespace

int bookStatusText(BookStatus status)
{
    switch (status) {
    case BookStatus::Ok:
        return 0;
    case BookStatus::OpenFailed:
        return 531;
    case BookStatus::ReadFailed:
        return 546;
    case BookStatus::WriteFailed:
        return 547;
    }
    return 0;
}

std::filesystem::path addressBookPath()
{
    return processPaths()->systemDir() / "RUDAV_CT.SYS";
}

BookContents loadAddressBook(const std::filesystem::path& path)
{
    BookContents contents;
    BookFile file(path);
    Scan s;
    contents.status = scan(file, s);
    // On failure, the contents stay empty and gAddressBook is left untouched.
    if (contents.status != BookStatus::Ok) return contents;
    contents.recounted = s.recounted();
    contents.records = std::move(s.records);
    contents.head = s.head;
    // The global head takes the recount even though nothing is written.
    gAddressBook.gCatEndHeader = s.head;
    return contents;
}

BookWrite addAddressBookEntry(const std::filesystem::path& path, const CatEndRecord& entry)
{
    BookWrite result;
    BookFile file(path);
    Scan s;
    result.status = scan(file, s);
    if (result.status != BookStatus::Ok) return result;

    CatEndHeader head = s.head;
    int32_t code = 0;
    // The first free place is reused. Otherwise the record is appended if there is room; a full
    // book with no free place is refused. Example: flags -1, 0, -1 give code 2; three records all
    // in use give code 4.
    for (std::size_t i = 0; i < s.records.size() && code == 0; ++i)
        if (s.records[i].isFree()) code = static_cast<int32_t>(i + 1);
    if (code != 0) {
        --head.freeCount;
    } else if (s.records.size() < static_cast<std::size_t>(kCatEndMaxRecords)) {
        code = static_cast<int32_t>(s.records.size() + 1);
    } else {
        result.status = BookStatus::WriteFailed;
        return result;
    }
    ++head.activeCount;

    result.record = entry;
    result.record.code = code;
    result.record.active = CatEndRecord::kInUse;
    // Short-circuiting stops at the first failed write, so the head is never written after a
    // failed record write, and gAddressBook keeps its old head.
    if (!writeRecountedCodes(file, s) || !file.writeRecord(result.record) || !file.writeHead(head)) {
        result.status = BookStatus::WriteFailed;
        return result;
    }
    gAddressBook.gCatEndHeader = head;
    logRecount(s, head);
    result.written = true;
    return result;
}

BookWrite editAddressBookEntry(const std::filesystem::path& path, int32_t code, const CatEndRecord& entry)
{
    BookWrite result;
    BookFile file(path);
    Scan s;
    result.status = scan(file, s);
    if (result.status != BookStatus::Ok) return result;
    // Set before the code is checked, so even a refused edit leaves the recount in the global
    // head.
    gAddressBook.gCatEndHeader = s.head;
    // A free place, or one with another writer's flag, is not an entry that can be edited and is
    // reported as a read failure.
    if (code < 1 || static_cast<std::size_t>(code) > s.records.size() || !s.records[code - 1].inUse()) {
        result.status = BookStatus::ReadFailed;
        return result;
    }
    result.record = entry;
    result.record.code = code;
    result.record.active = CatEndRecord::kInUse;
    // An unchanged entry returns Ok with written false and writes nothing, not even a pending
    // recount.
    if (sameEntry(s.records[code - 1], result.record)) return result;
    if (!writeRecountedCodes(file, s) || !file.writeRecord(result.record)
        || (s.head != s.stored && !file.writeHead(s.head))) {
        result.status = BookStatus::WriteFailed;
        return result;
    }
    logRecount(s, s.head);
    result.written = true;
    return result;
}

BookStatus removeAddressBookEntry(const std::filesystem::path& path, int32_t code)
{
    BookFile file(path);
    Scan s;
    if (const BookStatus st = scan(file, s); st != BookStatus::Ok) return st;
    gAddressBook.gCatEndHeader = s.head;
    if (code < 1 || static_cast<std::size_t>(code) > s.records.size()) return BookStatus::ReadFailed;

    CatEndHeader head = s.head;
    // Removing a place that is already free rewrites the freed record but leaves the counts. A
    // record with another writer's flag was counted in use, so its removal moves one count from in
    // use to free.
    if (!s.records[code - 1].isFree()) {
        --head.activeCount;
        ++head.freeCount;
    }
    if (!writeRecountedCodes(file, s) || !file.writeRecord(CatEndRecord::freed(code))
        || !file.writeHead(head))
        return BookStatus::WriteFailed;
    gAddressBook.gCatEndHeader = head;
    logRecount(s, head);
    return BookStatus::Ok;
}
void qzSyncAddressBook(const std::string& serverName1252)
{
    const std::string name = trimField(serverName1252);
    // An equal trimmed name ends the call before the file is opened.
    if (name == trimField(gAddressBook.gCatEndEntry.name)) return;

    BookFile file(addressBookPath());
    if (!file.isOpen()) return;
    CatEndRecord onFile;
    const int32_t code = gAddressBook.gCatEndEntry.code;
    // With no connected entry the code is 0 and nothing happens; an unreadable or unused record
    // likewise ends the call silently.
    if (code < 1 || code > kCatEndMaxRecords || !file.readRecord(code, onFile) || !onFile.inUse()) return;
    // A code taken by another entry since the connection started is not this entry.
    if (trimField(onFile.host) != trimField(gAddressBook.gCatEndEntry.host)
        || trimField(onFile.dataPhone) != trimField(gAddressBook.gCatEndEntry.dataPhone))
        return;
    // The code read from the file may be wrong; resetting it keeps the record at its place and
    // repairs that code.
    onFile.code = code;
    onFile.name = name;
    // Only the name changes, so the counts and the head stay as they are. gCatEndEntry takes the
    // new name only after the write succeeds, so a failed write is tried again on the next call
    // with a different name.
    if (!file.writeRecord(onFile)) return;
    gAddressBook.gCatEndEntry.name = name;
    logStationEvent(1685, {}, { { "|1", cp1252ToUtf8(name) } });
}

} // namespace qz::station

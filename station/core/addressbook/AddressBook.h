// The operations on the address-book file. The file is opened for each operation and closed at
// its end. The head is never trusted to seek: every operation reads the records and takes the
// counts from them, and a record's place alone gives its code. Reading never writes: where the
// head or a code on file disagrees with the records, the next add, edit or remove writes the
// recount with its own change and logs it (text 1681).
#pragma once

#include "station/core/addressbook/CatEndRecord.h"

#include <cstdint>
#include <filesystem>
#include <optional>
#include <vector>

namespace qz::inline station {

// The most records the book holds; a longer file is damaged, and opens as a file that cannot be
// opened.
constexpr int32_t kCatEndMaxRecords = 30000;
constexpr uint64_t kCatEndMaxFileSize = CatEndHeader::kSize + CatEndRecord::kSize * kCatEndMaxRecords;

enum class BookStatus {
    Ok,
    OpenFailed, // text 531
    ReadFailed, // text 546: the head cannot be read
    WriteFailed, // text 547 (also: no room for another record)
};

// The message text of a failure: 531, 546 or 547; 0 for Ok.
int bookStatusText(BookStatus status);

// SYSTEM\RUDAV_CT.SYS of the process's program folder.
std::filesystem::path addressBookPath();

struct BookContents {
    BookStatus status = BookStatus::Ok;
    // Every whole record of the file in order, in use or free; record n at index n - 1 with
    // code n.
    std::vector<CatEndRecord> records;
    // The counts the records give: free are the records whose flag is 0, every other record is
    // counted in use.
    CatEndHeader head;
    // The head or a code on file disagrees with the records; the file is left as it is.
    bool recounted = false;
};

// Reads the head and the records; writes nothing.
BookContents loadAddressBook(const std::filesystem::path& path);

struct BookWrite {
    BookStatus status = BookStatus::Ok;
    CatEndRecord record; // as written, with its code and in use
    bool written = false; // false: the entry was already as given
};

// Stores a new entry in the first freed record, or appends it; writes the record, then the head.
BookWrite addAddressBookEntry(const std::filesystem::path& path, const CatEndRecord& entry);

// Rewrites entry `code` with the entry's texts and port unless they equal the record on file
// (trimmed texts, port). The head is written only with a recount. A code that names no record in
// use is a read failure.
BookWrite editAddressBookEntry(const std::filesystem::path& path, int32_t code, const CatEndRecord& entry);

// Writes a freed record at `code`, then the head with one entry fewer in use.
BookStatus removeAddressBookEntry(const std::filesystem::path& path, int32_t code);

// qzSyncAddressBook: when the connected server's name (trimmed) differs from the name of the
// entry that was connected to, writes the new name into that entry, found by its code, and logs
// text 1685. Nothing happens unless the record on file under that code is in use and holds the
// entry's address and phone (not for a removed entry, nor one whose code another entry took);
// nothing is reported.
void qzSyncAddressBook(const std::string& serverName1252);

// The address book's state.
struct AddressBookState {
    // The head as the last operation found it.
    CatEndHeader gCatEndHeader;
    // The entry being connected to. Only a connection attempt sets it: the address book reads and
    // edits through buffers of its own.
    CatEndRecord gCatEndEntry;
    // -1: manage mode (in), connection attempt started (out); 0: connect mode (in), none (out).
    int16_t gCatEndConnecting = 0;
};

extern AddressBookState gAddressBook;

} // namespace qz::station

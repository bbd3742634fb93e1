// What a server sends as its configuration snapshot, and what the snapshot unpacks, read from
// arbitrary bytes. The first byte chooses the reader: 0 the whole snapshot (archive, files,
// tables), 1 the records one by one, 2 the account file. Nothing is written outside the
// snapshot's folder, nothing outside the files it expects, and no table holds an index that
// names nothing.
#include "station/core/accounts/AccountCheck.h"
#include "station/core/messages/CommandRecord.h"
#include "station/core/snapshot/ConfigSnapshot.h"
#include "station/core/snapshot/ServerFiles.h"
#include "station/core/snapshot/ServerTables.h"

#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <vector>

namespace {

namespace fs = std::filesystem;
using namespace qz;

// Kept for the whole run (never destroyed), removed when the process exits.
const fs::path& workDir()
{
    static const fs::path* dir = [] {
        std::string pattern = (fs::temp_directory_path() / "norv-fuzz-XXXXXX").string();
        if (!mkdtemp(pattern.data())) std::abort();
        auto* path = new fs::path(pattern);
        std::atexit([] {
            std::error_code ec;
            fs::remove_all(workDir(), ec);
        });
        return path;
    }();
    return *dir;
}

class Received : public LinkReceiver {
public:
    std::span<const uint8_t> message;
    bool fetch(StationLink, uint16_t, uint16_t, int32_t, std::span<uint8_t> buffer, uint32_t& length) override
    {
        if (message.size() > buffer.size()) return false;
        std::copy(message.begin(), message.end(), buffer.begin());
        length = static_cast<uint32_t>(message.size());
        return true;
    }
};

void check(bool ok)
{
    if (!ok) std::abort();
}

void snapshot(std::span<const uint8_t> data)
{
    const fs::path temp = workDir() / "TEMP";
    Received transport;
    transport.message = data;
    std::vector<uint8_t> buffer(20480);
    const SnapshotResult r = receiveConfigSnapshot(3, StationLink::Network, 1, transport, buffer, temp);

    // Only the folder's own files, each within its cap; nothing beside the folder.
    for (const auto& e : fs::directory_iterator(workDir()))
        check(e.path().filename() == "TEMP");
    const auto rules = snapshotArchiveRules();
    for (const auto& e : fs::directory_iterator(temp)) {
        check(e.is_regular_file() && !e.is_symlink());
        const std::string name = e.path().filename().string();
        if (name == kSnapshotArchiveName) continue;
        check(r.outcome == SnapshotOutcome::Loaded);
        const auto rule
            = std::find_if(rules.begin(), rules.end(), [&](const ZipEntryRule& x) { return x.name == name; });
        check(rule != rules.end() && e.file_size() <= rule->maxSize);
    }
    for (const uint8_t camera : gServer.gTileOrder)
        check(camera >= 1 && camera <= kServerCameraCount);
    if (r.outcome == SnapshotOutcome::Loaded) {
        setAccountFile([temp] { return temp / kAccountFileName; });
        (void)qzCheckUserAccountHashed(AccountLogonMode, AccountMessageNone, 27, "MARIA", "ABCDEFGHIJKLMNO");
        qzClearUser();
    }
}

template <typename R> void record(std::span<const uint8_t> data)
{
    std::array<uint8_t, R::kSize> bytes {};
    std::copy_n(data.begin(), std::min(data.size(), bytes.size()), bytes.begin());
    const R first = R::decode(bytes);
    std::array<uint8_t, R::kSize> again {};
    first.encode(again);
    // A record written back reads the same.
    const R second = R::decode(again);
    std::array<uint8_t, R::kSize> third {};
    second.encode(third);
    check(again == third);
}

void records(std::span<const uint8_t> data)
{
    record<ServerState>(data);
    record<IoModuleState>(data);
    record<ServerConfig>(data);
    record<IoModuleConfig>(data);
    record<PtzPresetTable>(data);
    record<UserAccount>(data);
    std::array<uint8_t, TileOrderFile::kSize> tiles {};
    std::copy_n(data.begin(), std::min(data.size(), tiles.size()), tiles.begin());
    for (const uint8_t camera : TileOrderFile::decode(tiles).tileOrder)
        check(camera >= 1 && camera <= 32);
    if (const auto c
        = CommandRecord::decode(data.first(std::min<std::size_t>(data.size(), kCommandRecordSize))))
        check(c->encode().size() == kCommandRecordSize && data.size() >= kCommandRecordSize);
}

void accountFile(std::span<const uint8_t> data)
{
    const fs::path file = workDir() / "NORV_CTA.SYS";
    std::ofstream(file, std::ios::binary | std::ios::trunc)
        .write(reinterpret_cast<const char*>(data.data()), static_cast<std::streamsize>(data.size()));
    setAccountFile([file] { return file; });
    setAccountClock([] { return DateTime { 2024, 5, 15, 12, 0, 59 }; });
    // Names and hashes as the seeds use them; a real hash would cost a key derivation per run.
    for (const char* user : { "MARIA", "JOSE" }) {
        const int16_t r
            = qzCheckUserAccountHashed(AccountLogonMode, AccountMessageNone, 27, user, "ABCDEFGHIJKLMNO");
        check(r >= 0 && r <= 7);
        check((r == AccountAllowed) == (gUserAccount.name == user));
        if (r != AccountAllowed) check(!gUserAccount.hasRight(27) && gUserAccount.active == 0);
        (void)qzCheckUserAccount(AccountRightMode, AccountMessageNone, static_cast<int16_t>(r * 14), "", "");
    }
    qzClearUser();
    fs::remove(file);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size == 0) return 0;
    const std::span<const uint8_t> rest(data + 1, size - 1);
    switch (data[0] % 3) {
    case 0:
        snapshot(rest);
        break;
    case 1:
        records(rest);
        break;
    default:
        accountFile(rest);
        break;
    }
    return 0;
}

/*
 * Receives the server's zipped configuration snapshot over a station link, keeps a copy in the
 * temporary folder and unpacks only the expected entries under per-entry and total caps. It then
 * loads each server file into the server tables through qzAccessServerFile. The rule table and
 * total cap are built once at static initialization from serverFileName and serverFileCap, plus
 * the account file. The steps run in order, and the first failure ends the call with an outcome
 * naming that step.
 */
#include "station/core/snapshot/ConfigSnapshot.h"

#include "platform/files/File.h"
#include "platform/paths/Paths.h"
#include "station/core/accounts/UserAccount.h"
#include "station/core/messages/StationMessages.h"
#include "station/core/snapshot/ServerFiles.h"
#include "station/core/snapshot/ServerTables.h"

#include <array>

namespace qz::inline station {

namespace {

// Server file n takes index n-1, and the account file takes the last index, kServerFileCount.
std::array<ZipEntryRule, kServerFileCount + 1> makeRules()
{
    std::array<ZipEntryRule, kServerFileCount + 1> rules {};
    // The station reads the records a server file holds from its start: a longer file (a later
    // server's) gives what it reads, and the rest is not extracted.
    for (int n = 1; n <= kServerFileCount; ++n)
        rules[static_cast<std::size_t>(n - 1)] = { serverFileName(n), serverFileCap(n), true };
    // The account rule leaves its remaining fields at their defaults, unlike the server files'
    // true.
    rules[kServerFileCount] = { kAccountFileName, kAccountFileMaxSize };
    return rules;
}

const std::array<ZipEntryRule, kServerFileCount + 1> kRules = makeRules();

uint64_t sumOfCaps()
{
    uint64_t total = 0;
    for (const ZipEntryRule& rule : kRules)
        total += rule.maxSize;
    return total;
}

// Defined after kRules in this file, so the sum reads rules that are already built. Files 6 to 9
// alone add 4 MiB.
const uint64_t kTotalCap = sumOfCaps();

bool saveNew(const std::filesystem::path& path, std::span<const uint8_t> bytes)
{
    return writeWholeFile(
        path, FileOpen::CreateNew, bytes, { .followLinks = false, .createMode = kOwnerOnlyFileMode });
}

} // namespace

std::span<const ZipEntryRule> snapshotArchiveRules()
{
    return kRules;
}

uint64_t snapshotTotalCap()
{
    return kTotalCap;
}

SnapshotResult receiveConfigSnapshot(uint8_t linkPhase, StationLink link, int32_t socket,
    LinkReceiver& receiver, std::span<uint8_t> snapshotBuffer, const std::filesystem::path& tempDir)
{
    if (linkPhase != kLinkPhaseIdentified) return { SnapshotOutcome::NotIdentified };
    // The server's files (its accounts among them) go into a folder of the operator's alone.
    if (!makeOwnerOnlyFolder(tempDir) || !emptyOwnFolder(tempDir, true)) return { SnapshotOutcome::TempRefused };

    const FetchResult fetched
        = fetchMessage(receiver, link, MessageKind::CmdPeerIdent, kReceiveSlot, socket, snapshotBuffer);
    if (fetched.status != FetchStatus::Ok) return { SnapshotOutcome::FetchFailed };
    // This view aliases snapshotBuffer, which must stay unchanged until extraction ends.
    // Extraction reads from memory, not from the saved copy.
    const std::span<const uint8_t> archive = snapshotBuffer.first(fetched.length);

    if (!saveNew(tempDir / kSnapshotArchiveName, archive)) return { SnapshotOutcome::ArchiveNotSaved };

    ZipReader zip;
    if (!zip.open(archive)) return { SnapshotOutcome::ArchiveRefused, ZipStatus::Unreadable };
    const ZipExtractResult extracted = zip.extract(tempDir, kRules, kTotalCap);
    // Closed before the status check, so the reader is released on both paths.
    zip.close();
    if (extracted.status != ZipStatus::Ok) return { SnapshotOutcome::ArchiveRefused, extracted.status };

    // Each file's tables are reset before its read. A file that fails to open is skipped by Read,
    // so it keeps the reset values, and the loop still ends in Loaded.
    for (int16_t n = 1; n <= kServerFileCount; ++n) {
        resetServerFileTables(n);
        qzAccessServerFile(RecordFileOpen, n, tempDir);
        qzAccessServerFile(RecordFileRead, n, tempDir);
        qzAccessServerFile(RecordFileClose, n, tempDir);
    }
    return { SnapshotOutcome::Loaded };
}

int16_t qzReceiveConfigSnapshot(uint8_t linkPhase, uint8_t link, int32_t socket, LinkReceiver& receiver,
    std::span<uint8_t> snapshotBuffer)
{
    // Any value other than 1, such as 0 or 5, is taken as the network link.
    const StationLink which = link == 1 ? StationLink::Modem : StationLink::Network;
    const SnapshotResult r = receiveConfigSnapshot(
        linkPhase, which, socket, receiver, snapshotBuffer, processPaths()->tempDir());
    // Every outcome other than Loaded collapses to 0, and the detail is lost.
    return r.outcome == SnapshotOutcome::Loaded ? -1 : 0;
}

} // namespace qz::station

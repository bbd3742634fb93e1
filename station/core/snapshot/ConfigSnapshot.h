// qzReceiveConfigSnapshot: the server's zipped configuration snapshot, fetched when its peer
// identification arrives, unpacked into TEMP and loaded into the server tables.
#pragma once

#include "platform/zip/ZipReader.h"
#include "station/core/messages/LinkPort.h"

#include <cstdint>
#include <filesystem>
#include <span>
#include <string_view>

namespace qz::inline station {

constexpr std::string_view kSnapshotArchiveName = "qzZipTmp.ZIP";
// The link phase in which the station has sent its identification.
constexpr uint8_t kLinkPhaseIdentified = 3;

// What a snapshot archive may hold: the ten server files and the account file, each with its cap
// (the ten files' records, 1 MiB for files 6 to 9, the account file's head and 1,000 records).
std::span<const ZipEntryRule> snapshotArchiveRules();
// The most that all extracted files of one snapshot may hold together: the sum of the rules'
// caps, so that a server whose every file is within its own cap is never refused for the total.
uint64_t snapshotTotalCap();

enum class SnapshotOutcome {
    Loaded,
    NotIdentified, // the station has not sent its identification (link phase not 3)
    TempRefused, // TEMP is not a folder of the operator's alone, nor could be made one
    FetchFailed, // nothing to fetch, or more than the snapshot buffer holds
    ArchiveNotSaved, // TEMP\qzZipTmp.ZIP could not be created or written
    ArchiveRefused, // not an archive, or an entry refused (see ZipStatus)
};

struct SnapshotResult {
    SnapshotOutcome outcome = SnapshotOutcome::FetchFailed;
    ZipStatus zipStatus = ZipStatus::Ok; // for ArchiveRefused
};

// The steps of the snapshot: in phase 3 only, TEMP is made the operator's alone (a link in its
// place removed, never followed; another user's folder refused) and emptied, the message is fetched
// into the snapshot buffer (never more than it holds), kept as TEMP\qzZipTmp.ZIP and unpacked from
// memory, only the expected files, each new; then every snapshot file is loaded, a missing one
// leaving its tables at their idle values. A failure before loading changes no table.
SnapshotResult receiveConfigSnapshot(uint8_t linkPhase, StationLink link, int32_t socket,
    LinkReceiver& receiver, std::span<uint8_t> snapshotBuffer, const std::filesystem::path& tempDir);

// -1 loaded, 0 failed; link 1 modem or 2 network; TEMP of the process's program folder.
int16_t qzReceiveConfigSnapshot(uint8_t linkPhase, uint8_t link, int32_t socket, LinkReceiver& receiver,
    std::span<uint8_t> snapshotBuffer);

} // namespace qz::station

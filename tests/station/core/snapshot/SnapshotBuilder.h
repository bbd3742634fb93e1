// Builds a server's configuration snapshot in code: the ten server files and the account file
// from records, zipped as a server sends them. For tests and the test recording server.
#pragma once

#include "platform/zip/ZipBuilder.h"
#include "station/core/accounts/UserAccount.h"
#include "station/core/snapshot/ServerFiles.h"
#include "station/core/snapshot/ServerRecords.h"

#include <array>
#include <map>
#include <set>
#include <string>
#include <vector>

namespace qz::test {

// Defaults describe an idle server with identity tile order and empty files, so a test changes
// only the fields it checks.
struct SnapshotContents {
    ServerState state = ServerState::idle();
    std::array<IoModuleState, kIoModuleCount> moduleState {};
    ServerConfig config {};
    std::array<IoModuleConfig, kIoModuleCount> moduleConfig {};
    std::array<PtzPresetTable, kServerCameraCount> presets {};
    std::array<uint8_t, kServerCameraCount> tileOrder = TileOrderFile::identityOrder();
    // Files 6 to 9 are kept as raw bytes, with no records behind them.
    std::array<std::vector<uint8_t>, 4> dataFiles {}; // files 6..9
    std::vector<UserAccount> accounts;
    // Entry n-1 is appended to file n after its records, to mimic a later server's longer file.
    std::array<std::vector<uint8_t>, kServerFileCount>
        trailing {}; // after file n's records: a later server's

    // Lays the N records end to end, each in its own kSize slice.
    template <typename R, std::size_t N>
    static std::vector<uint8_t> encodeAll(const std::array<R, N>& records)
    {
        std::vector<uint8_t> bytes(R::kSize * N);
        for (std::size_t i = 0; i < N; ++i)
            records[i].encode(std::span(bytes).subspan(i * R::kSize).template first<R::kSize>());
        return bytes;
    }

    // The bytes of snapshot file 1..10.
    std::vector<uint8_t> fileBytes(int n) const
    {
        switch (n) {
        case 1:
            return encodeAll(std::array<ServerState, 1> { state });
        case 2:
            return encodeAll(moduleState);
        case 3:
            return encodeAll(std::array<ServerConfig, 1> { config });
        case 4:
            return encodeAll(moduleConfig);
        case 5:
            return encodeAll(presets);
        // File 10 is written with zeroed spare bytes.
        case 10: {
            std::vector<uint8_t> bytes(TileOrderFile::kSize);
            TileOrderFile { tileOrder, {} }.encode(std::span(bytes).first<TileOrderFile::kSize>());
            return bytes;
        }
        default:
            // Maps n from 6..9 to indices 0..3.
            return dataFiles[static_cast<std::size_t>(n - 6)];
        }
    }

    std::vector<uint8_t> accountFileBytes() const
    {
        // A zeroed head of kAccountFileHeadSize bytes, followed by one encoded record per account
        // in order.
        std::vector<uint8_t> bytes(kAccountFileHeadSize, 0);
        for (const UserAccount& a : accounts) {
            std::array<uint8_t, UserAccount::kSize> record {};
            a.encode(record);
            bytes.insert(bytes.end(), record.begin(), record.end());
        }
        return bytes;
    }

    // The archive, leaving out the named files (by their names in the archive).
    std::vector<uint8_t> archive(const std::set<std::string>& leaveOut = {}) const
    {
        ZipBuilder zip;
        for (int n = 1; n <= kServerFileCount; ++n) {
            const std::string name(serverFileName(n));
            // Names are compared as they appear in the archive, so a left-out file produces no
            // entry at all.
            if (leaveOut.count(name)) continue;
            std::vector<uint8_t> bytes = fileBytes(n);
            const std::vector<uint8_t>& more = trailing[static_cast<std::size_t>(n - 1)];
            bytes.insert(bytes.end(), more.begin(), more.end());
            zip.add(name, std::move(bytes));
        }
        // The account file is added last, and can be left out like any other file.
        if (!leaveOut.count(std::string(kAccountFileName)))
            zip.add(std::string(kAccountFileName), accountFileBytes());
        return zip.build();
    }
};

} // namespace qz::test

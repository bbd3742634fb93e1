// The slide-in bars' logic on the fake mosaic and links: an account that may use every right,
// a network link to "SRV" with cameras 1..8 on the server, and the bar's connection points
// written down as events.
#pragma once

#include "station/core/accounts/AccountCheck.h"
#include "station/core/mosaic/MosaicFixture.h"

#include <deque>
#include <string>
#include <vector>

namespace qz::test {

// Links whose sends answer from a queue (then `result`).
class QueuedLinks : public FakeLinks {
public:
    int16_t send(StationLink link, const LinkMessage& message, int32_t socket) override
    {
        FakeLinks::send(link, message, socket);
        if (results.empty()) return result;
        const int16_t r = results.front();
        results.pop_front();
        return r;
    }
    std::deque<int16_t> results;
};

class ToolBarTest : public MosaicTest {
public:
    ToolBarTest()
    {
        setLinkSender(&queued);
        queued.networkUp = true;
        setAccountClock([] { return DateTime { 2010, 3, 5, 12, 0, 0 }; });
        setAccountMessageSink([this](int text, uint8_t mode) {
            events.push_back("message " + std::to_string(text) + " " + std::to_string(mode));
        });
        gUserAccount.anyDay = 1;
        gUserAccount.periodEnabled[UserAccount::periodIndex(1, 1)] = 1;
        gUserAccount.periodStart[UserAccount::periodIndex(1, 1)] = 0.0;
        gUserAccount.periodEnd[UserAccount::periodIndex(1, 1)] = 0.9999;
        gUserAccount.rights.fill(1);
        for (int c = 1; c <= 8; ++c) {
            gServer.gServerState.cameraEnabled[static_cast<std::size_t>(c - 1)] = 1;
            gServer.gServerConfig.camera.cameraName[static_cast<std::size_t>(c - 1)]
                = "CAM " + std::to_string(c);
        }
        gStationConfig.soundEnabled = -1;
        gStationConfig.disk.configured = 1;
        gMosaic.gCurrentCamera = 0;
    }
    ~ToolBarTest() override
    {
        setAccountClock(nullptr);
        setAccountMessageSink(nullptr);
    }

    // The event-log lines with their user, as the log file holds them after the date.
    std::vector<std::string> events;
    QueuedLinks queued;
};

} // namespace qz::test

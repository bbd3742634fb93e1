// A modem library with the exports of libqzCNX32.so that records its calls and answers what the
// test tells it. The station binds it by name like the real one; the test reaches its state here.
#pragma once

#include "platform/messaging/qzmsg.h"

#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <string>
#include <vector>

namespace qz::test {

struct FakeModemSend {
    int32_t command;
    int32_t slot;
    std::vector<uint8_t> data;
    uint32_t length;
    int32_t quality;
    bool operator==(const FakeModemSend&) const = default;
};

struct FakeModemState {
    // Every call in order: "initiate 0 3 1 0", "finish", "dial 0 T 5551234", "hangup 0", ...
    std::vector<std::string> calls;
    // The results of the next calls of a routine ("initiate", "finish", "dial", "hangup", "send"),
    // then 1.
    std::map<std::string, std::deque<int16_t>> results;
    std::vector<FakeModemSend> sent;
    // What a fetch of a command from a slot finds.
    std::map<std::pair<int32_t, int32_t>, std::vector<uint8_t>> received;
    QZ_HWND window = 0;
    // Runs inside the next hang-up, as the window's messages do that the real library dispatches
    // while it releases the call. A finish asked for meanwhile is refused (0), as the library
    // refuses it while a release runs; after 100 refusals in a row the caller is spinning, which
    // is noted and ends the refusals.
    std::function<void()> duringHangup;
    bool hangingUp = false;
    int refusedInARow = 0;
    bool spun = false;

    int count(const std::string& routine) const;
};

FakeModemState& fakeModem();
void resetFakeModem();

} // namespace qz::test

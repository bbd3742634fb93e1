/*
 * Looks up, takes, frees and clears entries of the connection table gLink.gConnectionSlots, one
 * operation per call chosen by the operation code, and hands out read-only entries by index. Find
 * and Free match the first entry whose socket equals the argument, while Take fills the first
 * entry whose inUse is 0. Each take or free refreshes the chat window's destinations.
 */
#include "station/core/link/ConnectionSlots.h"

#include "shared/TextField.h"
#include "station/core/LinkState.h"
#include "station/core/MasterState.h"
#include "station/core/link/LinkHooks.h"

namespace qz::inline station {

namespace {

void refreshChat()
{
    // The hook is checked before the call because it may be unset, and nothing is refreshed unless
    // gChatOpen is -1.
    if (gMaster.gChatOpen == -1 && gLinkHooks.refreshChatDestinations) gLinkHooks.refreshChatDestinations();
}

} // namespace

int16_t qzAccessConnectionSlot(uint8_t operation, std::string_view name, int32_t socket)
{
    switch (operation) {
    case ConnectionFind:
        for (int i = 1; i <= kConnectionSlotCount; ++i)
            if (gLink.gConnectionSlots[i].socket == socket) return static_cast<int16_t>(i);
        return 0;
    case ConnectionTake:
        for (int i = 1; i <= kConnectionSlotCount; ++i) {
            ConnectionSlot& slot = gLink.gConnectionSlots[i];
            if (slot.inUse != 0) continue;
            // The entry is marked used (-1), its seconds start at 0 and the name is stored
            // trimmed. With all 257 entries used, the loop ends and 0 is returned.
            slot = ConnectionSlot { -1, socket, 0, trimField(name) };
            refreshChat();
            return static_cast<int16_t>(i);
        }
        return 0;
    case ConnectionFree:
        for (int i = 1; i <= kConnectionSlotCount; ++i) {
            if (gLink.gConnectionSlots[i].socket != socket) continue;
            // A default entry has inUse 0 and socket 0, so the next take can reuse it.
            gLink.gConnectionSlots[i] = ConnectionSlot {};
            refreshChat();
            return static_cast<int16_t>(i);
        }
        return 0;
    case ConnectionClearAll:
        // Entry 0 is cleared as well, so it stays blank.
        gLink.gConnectionSlots.fill(ConnectionSlot {});
        return 0;
    default:
        return 0;
    }
}

const ConnectionSlot& connectionSlot(int index)
{
    // An index outside 1..257, such as 0 from a failed find or 258, reads entry 0 and never goes
    // past the array.
    return index >= 1 && index <= kConnectionSlotCount
        ? gLink.gConnectionSlots[static_cast<std::size_t>(index)]
        : gLink.gConnectionSlots[0];
}

} // namespace qz::station

/*
 * Runs the chat window's logic. Form_Load marks the chat open and fills the destination list from
 * gConnectionSlots. CmdEnviar_Click builds a CP1252 chat message and sends it over the modem link,
 * the network link or both, depending on the chosen destination and on which links are up.
 * qzAddChatRx appends gChatRxText as a timestamped line. Form_Unload clears the open flag and is
 * guarded by loaded_, so the destructor's call after an explicit unload does nothing.
 */
#include "station/windows/chat/FrmChat.h"

#include "shared/Cp1252.h"
#include "shared/OleDate.h"
#include "shared/TextField.h"
#include "station/core/LinkState.h"
#include "station/core/MasterState.h"
#include "station/core/StationServices.h"
#include "station/core/StationText.h"
#include "station/core/link/ConnectionSlots.h"
#include "station/core/link/LinkGlobals.h"
#include "station/core/messages/StationMessages.h"

namespace qz::inline station {

FrmChat::FrmChat(ChatView& view, ChatPorts ports)
    : view_(view)
    , ports_(std::move(ports))
{
}

FrmChat::~FrmChat()
{
    Form_Unload();
}

void FrmChat::Form_Load()
{
    // With no mayChat port, input is locked as if the right were missing.
    if (!ports_.mayChat || !ports_.mayChat()) view_.lockInput();
    // -1 while the window is loaded; Form_Unload sets it back to 0.
    gMaster.gChatOpen = -1;
    loaded_ = true;
    received_.clear();
    view_.setReceivedText(received_);
    view_.clearMessage();
    qzCmbConnection();
}

void FrmChat::qzCmbConnection()
{
    destinations_.clear();
    destinations_.push_back({ stationText(195), 0 });
    for (int i = 1; i <= kConnectionSlotCount; ++i) {
        const ConnectionSlot& slot = gLink.gConnectionSlots[i];
        if (slot.inUse != 0) destinations_.push_back({ cp1252ToUtf8(trimField(slot.name)), i });
    }
    // The first connection; with none open, "Todos".
    current_ = destinations_.size() > 1 ? 1 : 0;
    std::vector<std::string> names;
    for (const Destination& d : destinations_)
        names.push_back(d.name);
    view_.setDestinations(names, current_);
}

void FrmChat::CmbConnection_Click(int index)
{
    // Out-of-range indexes leave the choice unchanged.
    if (index >= 0 && index < static_cast<int>(destinations_.size())) current_ = index;
}

void FrmChat::CmdEnviar_Click(std::string_view messageUtf8)
{
    const std::string payload = utf8ToCp1252(trimField(messageUtf8));
    LinkMessage message;
    message.command = static_cast<uint16_t>(MessageKind::CmdChat);
    message.slot = 0;
    message.data.assign(payload.begin(), payload.end());
    message.length = static_cast<uint32_t>(payload.size());

    const int slot = destinations_.empty() ? 0 : destinations_[static_cast<std::size_t>(current_)].slot;
    const int32_t socket = slot == 0 ? kAllConnections : connectionSlot(slot).socket;
    if (ports_.sender) {
        // All connections go to the modem while it is connected and to the network when a
        // connection exists; the modem socket goes to the modem only; any other socket goes to the
        // network only.
        if ((socket == kAllConnections || socket == kModemSocket) && gLink.gModemConnected == -1)
            ports_.sender->send(StationLink::Modem, message, 0);
        if (socket != kModemSocket && gLink.gNetConnection > 0)
            ports_.sender->send(StationLink::Network, message, socket);
    }
    view_.clearMessage();
    view_.focusMessage();
}

// GCC 12 at -O3 reports std::string's inlined copies here as overlapping (-Wrestrict) with
// impossible sizes: a known false positive of its string code (GCC bug 105329).
#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wrestrict"
#endif
void FrmChat::qzAddChatRx(int32_t socket)
{
    if (ports_.playChatSound) ports_.playChatSound();
    const int entry = qzAccessConnectionSlot(ConnectionFind, {}, socket);
    // A socket that no connection holds still gets its line, under the name of its link.
    const std::string name = entry > 0 ? cp1252ToUtf8(trimField(connectionSlot(entry).name))
                                       : stationText(socket == kModemSocket ? 193 : 105);
    const std::string line
        = "(" + timeText(stationNow()) + ") " + name + ": " + cp1252ToUtf8(trimField(gLink.gChatRxText));
    // Text that is only whitespace is replaced rather than appended to; later lines are separated
    // by a blank line.
    if (trimField(received_).empty())
        received_ = line;
    else
        received_ += "\r\n\r\n" + line;
    view_.setReceivedText(received_);
    view_.selectReceivedText();
    view_.focusMessage();
}
#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic pop
#endif

void FrmChat::Form_Unload()
{
    // Makes repeated unloads do nothing, including the one from the destructor.
    if (!loaded_) return;
    loaded_ = false;
    gMaster.gChatOpen = 0;
}

} // namespace qz::station

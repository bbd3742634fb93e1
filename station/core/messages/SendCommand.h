// qzSendCommand: a command record to the server over every link that is up.
#pragma once

#include "station/core/messages/CommandRecord.h"
#include "station/core/messages/LinkPort.h"

#include <cstdint>
#include <string_view>

namespace qz::inline station {

// The links the station's sends go through; installed by the connection engine. While none is
// installed no link counts as up.
void setLinkSender(LinkSender* sender);
LinkSender* linkSender();

// Fills gCommandRecord (the text cut to 60 characters and padded with blanks) and sends it as a
// device command, slot 0, 80 bytes: over the modem when its link is up, and over the network to
// the socket (0 = every connected peer) when that link is established. Both when both are up,
// neither when none; the results of the sends are not looked at.
void qzSendCommand(LinkSender& sender, int16_t kind, int16_t type, int16_t value1, int16_t value2,
    int16_t value3, int16_t value4, int16_t value5, int16_t value6, int16_t value7, int16_t value8,
    std::string_view text1252, int32_t socket);
// The same through the installed sender.
void qzSendCommand(int16_t kind, int16_t type, int16_t value1, int16_t value2, int16_t value3, int16_t value4,
    int16_t value5, int16_t value6, int16_t value7, int16_t value8, std::string_view text1252,
    int32_t socket);

} // namespace qz::station

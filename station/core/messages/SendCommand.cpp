#include "station/core/messages/SendCommand.h"

#include "station/core/messages/StationMessages.h"

namespace qz::inline station {

namespace {

// Not owned here: an installed sender must stay alive until it is replaced or cleared with
// nullptr.
LinkSender* gInstalledSender = nullptr;

// Stands in while no connection engine is installed: no link is up.
class NoLinks final : public LinkSender {
public:
    bool modemLinkUp() const override { return false; }
    bool networkLinkUp() const override { return false; }
    int16_t send(StationLink, const LinkMessage&, int32_t) override { return 0; }
};

} // namespace

void setLinkSender(LinkSender* sender)
{
    gInstalledSender = sender;
}
LinkSender* linkSender()
{
    return gInstalledSender;
}

void qzSendCommand(LinkSender& sender, int16_t kind, int16_t type, int16_t value1, int16_t value2,
    int16_t value3, int16_t value4, int16_t value5, int16_t value6, int16_t value7, int16_t value8,
    std::string_view text1252, int32_t socket)
{
    // The record is filled in place in the global, so after the call gCommandRecord holds this
    // command even when no link was up.
    CommandRecord& r = gCommandRecord;
    r.kind = kind;
    r.type = type;
    r.value1 = value1;
    r.value2 = value2;
    r.value3 = value3;
    r.value4 = value4;
    r.value5 = value5;
    r.value6 = value6;
    r.value7 = value7;
    r.value8 = value8;
    r.setText(text1252);
    const LinkMessage message = deviceCommandMessage(r);
    // The modem send is given socket 0 because it does not use one; the network send passes the
    // caller's socket.
    if (sender.modemLinkUp()) (void)sender.send(StationLink::Modem, message, 0);
    if (sender.networkLinkUp()) (void)sender.send(StationLink::Network, message, socket);
}

void qzSendCommand(int16_t kind, int16_t type, int16_t value1, int16_t value2, int16_t value3, int16_t value4,
    int16_t value5, int16_t value6, int16_t value7, int16_t value8, std::string_view text1252, int32_t socket)
{
    // A function-local static, built once and kept for the whole run, that is used whenever
    // linkSender() returns nullptr.
    static NoLinks noLinks;
    LinkSender* sender = linkSender();
    qzSendCommand(sender ? *sender : noLinks, kind, type, value1, value2, value3, value4, value5, value6,
        value7, value8, text1252, socket);
}

} // namespace qz::station

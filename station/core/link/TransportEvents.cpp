/*
 * Turns each transport event into a status line and the link engine's response. qzHandleNetEvent
 * and qzHandleModemEvent switch on the event code and pass the shared data-traffic codes to
 * logDataEvent. Image, chat and command-record events fetch their message from transportLinks()
 * into a local or frame buffer. Chat texts and command records are applied at once when
 * serverMayAct allows it; otherwise they go to holdUntilLogon as closures that carry their own
 * copy of the data. Both handlers store the code as the last event on the way out, and that stored
 * code is what the repeat flag compares against; each early return skips the store.
 */
#include "station/core/link/TransportEvents.h"

#include "shared/Cp1252.h"
#include "shared/TextField.h"
#include "station/core/FrameBuffers.h"
#include "station/core/LinkState.h"
#include "station/core/MasterState.h"
#include "station/core/MosaicState.h"
#include "station/core/StationServices.h"
#include "station/core/StationText.h"
#include "station/core/addressbook/AddressBook.h"
#include "station/core/link/Connecting.h"
#include "station/core/link/ConnectionSlots.h"
#include "station/core/link/LinkGlobals.h"
#include "station/core/link/LinkHooks.h"
#include "station/core/link/LinkLog.h"
#include "station/core/link/TransportPorts.h"
#include "station/core/messages/CommandRecord.h"
#include "station/core/messages/StationMessages.h"
#include "station/core/postconnect/LinkWatch.h"
#include "station/core/postconnect/LogonGate.h"
#include "station/core/snapshot/ConfigSnapshot.h"

#include <array>
#include <cstdio>
#include <string>
#include <utility>

namespace qz::inline station {

namespace {

constexpr StationLink kNet = StationLink::Network;
constexpr StationLink kModem = StationLink::Modem;

// Debug mode's rate report: images drawn since the last report, the time of that report and the
// time of the last image event.
int gDebugImages = 0;
uint64_t gDebugReportTime = 0;
// Set after every image event in debug mode except one that was paced out, so the "User" panel
// shows the gap between handled image events.
uint64_t gDebugLastImageEvent = 0;

std::string number(intptr_t n)
{
    return std::to_string(n);
}

std::string withDetail(const std::string& text, const char* label, intptr_t n)
{
    // An empty label gives "text (n)", as logDataEvent uses it; the label "Tam: " with 512 gives
    // "text (Tam: 512)".
    return text + " (" + label + number(n) + ")";
}

std::string computerForm(StationLink link, int32_t code, int32_t socket)
{
    // The event's socket is looked up in the connection table, and that entry's trimmed name is
    // appended.
    return linkEventText(link, code)
        + " (Comp: " + connectionName(qzAccessConnectionSlot(ConnectionFind, {}, socket)) + ")";
}

// The fps of 30 images in d ms, as the system writes a decimal number: up to 15 significant
// digits, a comma before the decimals, none when there are none.
std::string rateText(uint64_t ms)
{
    // Worked: 500 ms gives 1000 / (500 / 30) = 60, written "60"; 450 ms gives 66.6666666666667,
    // written "66,6666666666667". Zero ms gives 0 instead of dividing by zero.
    const double fps = ms > 0 ? 1000.0 / (static_cast<double>(ms) / 30.0) : 0.0;
    char text[64];
    std::snprintf(text, sizeof text, "%.15g", fps);
    std::string out(text);
    for (char& c : out)
        if (c == '.') c = ',';
    return out;
}

int16_t drawCameraImage(uint8_t camera)
{
    // With no drawing step installed, the network pacing still advances, and 0 reports success, so
    // the caller goes on to repaint the tile.
    if (gLinkHooks.drawCameraImage) return gLinkHooks.drawCameraImage(camera);
    qzPaceNetworkDrawing();
    return 0;
}

// A fetch that did not give a usable message: its line, with the size when one was refused.
std::string fetchFailLine(StationLink link, const char* what, const FetchResult& got)
{
    std::string line = linkFailLine(link, what);
    // Only a size refusal adds the length; every other failure gives the bare fail line.
    if (got.status == FetchStatus::TooLarge || got.status == FetchStatus::TooSmall)
        line += " (Tam: " + number(got.length) + ")";
    return line;
}

void receiveChat(StationLink link, int32_t socket)
{
    if (debugMode()) logLinkLine(link, computerForm(link, 7067, socket), 0, 0);
    std::array<uint8_t, kChatReceiveCapacity> buffer;
    // The buffer and gChatRxText both start as spaces of the full capacity, so a failed fetch
    // leaves the chat text blank rather than holding the previous message.
    buffer.fill(' ');
    gLink.gChatRxText.assign(kChatReceiveCapacity, ' ');
    const FetchResult got = fetchMessage(
        transportLinks(), link, MessageKind::CmdChat, kReceiveSlot, link == kNet ? socket : 0, buffer);
    if (got.status != FetchStatus::Ok) {
        logLinkLine(link, fetchFailLine(link, "7067", got), 0, -1);
        return;
    }
    // The whole buffer becomes the text, not just got.length bytes. The closure owns its copy, so
    // it can still run after logon when this frame is gone.
    auto show = [socket, text = std::string(buffer.begin(), buffer.end())] {
        gLink.gChatRxText = text;
        // When the connection monitor is open (-1), it is closed before the chat is shown. In
        // debug mode the text is stored but the chat is not shown.
        if (gMaster.gMonitorCommOpen == -1) {
            if (debugMode()) return;
            hook(gLinkHooks.closeConnectionMonitor);
        }
        hook(gLinkHooks.showChat, socket);
    };
    if (serverMayAct(link))
        show();
    else
        holdUntilLogon(std::move(show));
}

void receiveCommandRecord(StationLink link, int32_t socket)
{
    if (debugMode()) logLinkLine(link, computerForm(link, 7076, socket), 0, 0);
    std::array<uint8_t, kCommandRecordSize> buffer {};
    const FetchResult got = fetchMessage(transportLinks(), link, MessageKind::CmdDeviceCommand, kReceiveSlot,
        link == kNet ? socket : 0, buffer);
    // A fetch that succeeds but does not decode is logged like a failed fetch, with no size,
    // because its status is Ok.
    const auto record = got.status == FetchStatus::Ok ? CommandRecord::decode(buffer) : std::nullopt;
    if (!record) {
        logLinkLine(link, fetchFailLine(link, "7076", got), 0, -1);
        return;
    }
    // The decoded record is copied into the closure, so gCommandRecord is set only when the
    // closure actually runs.
    auto apply = [r = *record] {
        gCommandRecord = r;
        hook(gLinkHooks.handleCommandRecord);
    };
    if (serverMayAct(link))
        apply();
    else
        holdUntilLogon(std::move(apply));
}

bool isWinsockTextCode(intptr_t n)
{
    // Detail values that stationText can word directly; qzHandleNetEvent logs them without
    // disconnecting.
    return n == 10050 || n == 10060 || n == 10061 || n == 10064 || n == 11001;
}

// The server called and identified itself on the modem: its identification is fetched and
// answered with the station's. A failure leaves the line for the link tick to hang up.
void answerModemIdentification()
{
    std::array<uint8_t, kPeerIdentCapacity> buffer {};
    const FetchResult got
        = fetchMessage(transportLinks(), kModem, MessageKind::CmdAppIdent, kReceiveSlot, 0, buffer);
    if (got.status != FetchStatus::Ok) {
        logLinkLine(kModem, fetchFailLine(kModem, "7061", got), 0, -1);
        // These are the same -1 and state 9 that a refused identification (7065) sets in
        // qzHandleModemEvent.
        gLink.gModemConnected = -1;
        gLink.gModemState = 9;
        return;
    }
    // Only got.length bytes are kept, so an identification shorter than the buffer carries no
    // trailing zeros.
    gLink.gPeerIdentText.assign(buffer.begin(), buffer.begin() + got.length);
    gLink.gLinkPhase = kLinkPhaseIdentified;
    // A send result of 0 means failure, and a routine missing from the library also returns 0.
    if (transportLinks().send(kModem, appIdentMessage(), 0) == 0) {
        logLinkLine(kModem, linkFailLine(kModem, "0020"), 0, -1);
        gLink.gModemConnected = -1;
        gLink.gModemState = 9;
    }
}

// The data-traffic events both links log alike; other codes pass untouched. A repeated event
// takes the place of its last line.
void logDataEvent(StationLink link, uint16_t code, intptr_t n, bool debug, int16_t repeat)
{
    auto text = [link](int32_t c) { return linkEventText(link, c); };
    switch (code) {
    case 7056:
    case 7066:
    case 7071:
    case 7073:
    case 7098:
        // Outside debug mode all five codes log 7098's text, so they read as one kind of line.
        logLinkLine(link, debug ? withDetail(text(code), "", n) : text(7098), repeat, 0);
        break;
    case 7099:
        logLinkLine(link, debug ? withDetail(text(code), "", n) : text(code), repeat, 0);
        break;
    case 7058:
    case 7060:
    case 7062:
    case 7064:
    case 7069:
    case 7075:
        // The size detail is shown only in debug mode, and it never replaces a line.
        if (debug) logLinkLine(link, withDetail(text(code), "Tam: ", n), 0, 0);
        break;
    case 7074:
        if (debug) logLinkLine(link, withDetail(text(code), "CFG: ", n), 0, 0);
        break;
    default:
        break;
    }
}

} // namespace

bool qzReceiveCameraImage(StationLink link, intptr_t camera)
{
    const bool debug = debugMode();
    if (debug) logLinkLine(link, withDetail(linkEventText(link, 7059), "Cam: ", camera), 0, 0);
    // An out-of-range camera number or an unwanted camera returns true: nothing is fetched, and
    // the event counts as handled.
    if (!isCameraNumber(static_cast<int>(camera))) return true;
    const auto n = static_cast<std::size_t>(camera);
    // The network keeps a record per camera whose requested flag is tested, while the modem keeps
    // one flag per camera; in both, -1 means wanted.
    const bool wanted = link == kNet ? gLink.gCameraOnNet[n].requested == -1 : gLink.gCameraOnModem[n] == -1;
    if (!wanted) return true;

    CameraFrame& frame = gBuffers.gCameraFrameBuffers[n];
    const FetchResult got = fetchMessage(
        transportLinks(), link, MessageKind::CmdImage, static_cast<uint16_t>(camera), 0, frame.buffer.span());
    if (got.status != FetchStatus::Ok) {
        logLinkLine(link, fetchFailLine(link, "7059", got), 0, 0);
    } else {
        // The fetched length includes the image header, and jpegSize keeps only the bytes after
        // it.
        frame.jpegSize = got.length - static_cast<uint32_t>(kImageHeaderBytes);
        // A paced-out image is already in the frame buffer but is neither marked ready nor drawn.
        // Returning false makes qzHandleNetEvent return before it stores the event.
        if (link == kNet && linkNowMs() < gLink.gNextDrawTime) return false;

        // The image is marked ready before drawing, whatever the drawing step returns.
        gMosaic.gCameraImageReady[n] = -1;
        const int16_t status = drawCameraImage(static_cast<uint8_t>(camera));
        if (status != 0) {
            logLinkLine(link, linkFailLine(link, "IS " + number(status)), 0, 0);
        } else {
            // In adjust mode 10, the current camera's image goes to the adjustment preview instead
            // of its tile. Cameras count from 1 and tiles from 0, so camera 1 repaints tile 0.
            if (gMosaic.gAdjustMode == 10 && gMosaic.gCurrentCamera == camera)
                hook(gLinkHooks.repaintAdjustPreview);
            else
                hook(gLinkHooks.repaintTile, static_cast<int>(camera) - 1);
            if (debug) {
                const uint64_t now = linkNowMs();
                // Every 30th drawn image reports the time since the last report and the rate, then
                // restarts the count; 30 images in 500 ms read "30 frames por 500 ms = 60 fps".
                if (++gDebugImages >= 30) {
                    const uint64_t elapsed = now - gDebugReportTime;
                    setStatusPanelText("Mensagem",
                        "30 frames por " + std::to_string(elapsed) + " ms = " + rateText(elapsed) + " fps");
                    gDebugImages = 0;
                    gDebugReportTime = now;
                }
                // Shown on every drawn image: the milliseconds since the previous image event,
                // whether or not that one was drawn.
                setStatusPanelText("User", std::to_string(now - gDebugLastImageEvent));
            }
        }
    }
    // Also reached after a fetch or drawing failure, but not after a pacing return.
    if (debug) gDebugLastImageEvent = linkNowMs();
    return true;
}

void qzHandleNetEvent(uint16_t code, intptr_t n)
{
    const bool debug = debugMode();
    // Compared with the previous code before this event overwrites it; only logDataEvent uses the
    // result.
    const int16_t repeat = code == gLink.gLastNetEvent ? -1 : 0;
    auto text = [](int32_t c) { return linkEventText(kNet, c); };
    auto line = [](const std::string& s, int16_t replace, int16_t toStatus) {
        logLinkLine(kNet, s, replace, toStatus);
    };

    switch (code) {
    case 7000:
        // These detail values get their own station text and leave the link up. Any other detail
        // is logged with its number and ends the link.
        if (isWinsockTextCode(n)) {
            line(stationText(static_cast<int>(n)), 0, -1);
            break;
        }
        line(withDetail(text(7000), "Error: ", n), 0, -1);
        qzDisconnectNetwork();
        break;
    case 7019:
    case 7022:
        line(computerForm(kNet, code, static_cast<int32_t>(n)), 0, -1);
        // Records whether local recording was running when the link dropped; it is 0 when no hook
        // is installed.
        gLink.gRecordingAtDrop = gLinkHooks.localRecording ? gLinkHooks.localRecording() : 0;
        if (code == 7019) {
            qzDisconnectNetwork();
            break;
        }
        // The keep-alive went unanswered: connect again at once, logging the operator on silently.
        disconnectNetworkKeepingLogin();
        gLink.gAutoReconnect = -1;
        gLink.gInteractiveLogon = 0;
        // The reconnect goes to the current address-book entry's host and port, and gLinkKind 2
        // marks the link as the network one.
        qzStartNetwork(gAddressBook.gCatEndEntry.host, gAddressBook.gCatEndEntry.port);
        gLink.gLinkKind = 2;
        break;
    case 7026:
        gLink.gLinkPhase = kLinkPhaseIdentified;
        // The identification is answered on the socket carried as the event's detail.
        if (transportLinks().send(kNet, appIdentMessage(), static_cast<int32_t>(n)) == 0) {
            line(linkFailLine(kNet, "0020"), 0, -1);
            qzDisconnectNetwork();
        }
        break;
    case 7050:
    case 7051:
        if (debug) line(text(code), 0, 0);
        break;
    case 7077:
        if (debug) line(withDetail(text(code), "Tam: ", n), 0, 0);
        break;
    case 7059:
        // Besides the 7105 panel close, this is the only path that skips storing the last event.
        if (!qzReceiveCameraImage(kNet, n)) return;
        break;
    case 7063:
        if (debug) line(text(code), 0, 0);
        // The event's detail is the socket handed to the post-connect sequence.
        hook(gLinkHooks.postConnect, kNet, static_cast<int32_t>(n));
        break;
    case 7065:
        if (debug) line(text(code), 0, 0);
        // Detail 7105 only closes the control panel and returns before the event is stored.
        // Details 7104, 7061, 7063 and 7001 end the network link, and 7104 and 7001 are also shown
        // in a message box with their own text.
        if (n == 7105) {
            hook(gLinkHooks.closeControlPanel);
            return;
        }
        if (n == 7104 || n == 7061 || n == 7063 || n == 7001) qzDisconnectNetwork();
        if (n == 7104 || n == 7001) stationMsgBox(text(static_cast<int32_t>(n)), MsgExclamation);
        break;
    case 7067:
        receiveChat(kNet, static_cast<int32_t>(n));
        break;
    case 7076:
        receiveCommandRecord(kNet, static_cast<int32_t>(n));
        break;
    case 7107:
        if (debug) line(withDetail(text(code), "Trans. #", n), 0, -1);
        break;
    default:
        logDataEvent(kNet, code, n, debug, repeat);
        break;
    }
    gLink.gLastNetEvent = code;
}

void qzHandleModemEvent(uint16_t code, intptr_t n)
{
    const bool debug = debugMode();
    const int16_t repeat = code == gLink.gLastModemEvent ? -1 : 0;
    auto text = [](int32_t c) { return linkEventText(kModem, c); };
    auto line = [](const std::string& s, int16_t replace, int16_t toStatus) {
        logLinkLine(kModem, s, replace, toStatus);
    };

    switch (code) {
    case 7017: // busy: the library releases the call; redialled as a busy disconnection is
    case 7020:
    case 7021:
    case 7022:
    case 7023:
    case 7024:
    case 7025:
        // The dial failed: the link tick counts it and schedules the redial.
        line(text(code), 0, -1);
        gLink.gRedialPending = -1;
        gLink.gModemState = 9;
        break;
    case 7018:
    case 7019:
        // The end of a dialled call that its carrier's end (6003) took down already: the modem
        // waits for calls again, and hanging it up would undo that.
        if (gLink.gModemState == 1 && gLink.gModemConnected == 0) break;
        qzNoteLinkEnded();
        // While gModemDropShown stays -1, later 7018 or 7019 events do not repeat the drop line.
        if (gLink.gModemDropShown == 0) {
            line(computerForm(kModem, code, kModemSocket), 0, -1);
            gLink.gModemDropShown = -1;
        }
        gLink.gModemState = 9;
        break;
    case 7026:
        // Every 7026 stops the redial and hides its frame; the identification is sent only when
        // the modem state is 2.
        clearMosaicAndModemState();
        TmRedial().stop();
        hook(gLinkHooks.showRedialFrame, false);
        if (gLink.gModemState == 2) {
            gLink.gLinkPhase = kLinkPhaseIdentified;
            if (transportLinks().send(kModem, appIdentMessage(), 0) == 0) {
                line(linkFailLine(kModem, "0020"), 0, -1);
                gLink.gModemConnected = -1;
                gLink.gModemState = 9;
            }
        }
        break;
    case 6003:
        // A non-zero detail only clears the mosaic and modem state; zero logs 7018's text and
        // hangs the modem up.
        if (n != 0) {
            clearMosaicAndModemState();
        } else {
            line(text(7018), 0, 0);
            qzHangupModem();
        }
        break;
    case 7000:
    case 7001:
    case 7002:
    case 7003:
    case 7004:
    case 7005:
    case 7006:
    case 7007:
    case 7008:
    case 7009:
    case 7010:
    case 7011:
    case 7012:
    case 7027:
        line(text(code), 0, -1);
        break;
    case 7014:
        // The current address-book entry's data phone is appended in quotes, trimmed and in UTF-8.
        line(text(code) + " '" + cp1252ToUtf8(trimField(gAddressBook.gCatEndEntry.dataPhone)) + "'", 0, -1);
        break;
    case 7068:
        if (debug) line(text(code), 0, 0);
        break;
    case 7100:
    case 7101:
    case 7102:
    case 7103:
        line(text(code), 0, 0);
        break;
    case 7050:
    case 7052:
    case 7054:
        // Outside debug mode these three codes share 7101's text, and the three below share
        // 7102's.
        line(debug ? withDetail(text(code), "Tam: ", n) : text(7101), 0, 0);
        break;
    case 7051:
    case 7053:
    case 7055:
        line(debug ? withDetail(text(code), "Tam: ", n) : text(7102), 0, 0);
        break;
    case 7059:
        // The result is ignored because the modem has no pacing, so this call never returns false.
        qzReceiveCameraImage(kModem, n);
        break;
    case 7061:
        if (debug) line(text(code), 0, 0);
        answerModemIdentification();
        break;
    case 7063:
        if (debug) line(text(code), 0, 0);
        hook(gLinkHooks.postConnect, kModem, 0);
        break;
    case 7065:
        if (debug) line(text(code), 0, 0);
        if (n == 7105) {
            hook(gLinkHooks.closeControlPanel);
            return;
        }
        // Here these details do not disconnect; they set the same flags as a failed identification
        // answer. Only 7104 gets a message box, and 7001 is not handled.
        if (n == 7104 || n == 7061 || n == 7063) {
            gLink.gModemConnected = -1;
            gLink.gModemState = 9;
        }
        if (n == 7104) stationMsgBox(text(7104), MsgExclamation);
        break;
    case 7067:
        receiveChat(kModem, kModemSocket);
        break;
    case 7076:
        receiveCommandRecord(kModem, kModemSocket);
        break;
    default:
        logDataEvent(kModem, code, n, debug, repeat);
        break;
    }
    gLink.gLastModemEvent = code;
}

} // namespace qz::station

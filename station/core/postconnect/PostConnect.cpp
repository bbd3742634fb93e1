#include "station/core/postconnect/PostConnect.h"

#include "platform/paths/Paths.h"
#include "platform/sysutil/qzMSC32.h"
#include "shared/Cp1252.h"
#include "shared/TextField.h"
#include "station/core/CommLog.h"
#include "station/core/CommandLine.h"
#include "station/core/EventLog.h"
#include "station/core/FrameBuffers.h"
#include "station/core/LinkState.h"
#include "station/core/MosaicState.h"
#include "station/core/StationConfig.h"
#include "station/core/StationHooks.h"
#include "station/core/StationServices.h"
#include "station/core/StationText.h"
#include "station/core/accounts/AccountCheck.h"
#include "station/core/addressbook/AddressBook.h"
#include "station/core/messages/StationMessages.h"
#include "station/core/postconnect/LinkWatch.h"
#include "station/core/postconnect/LoginState.h"
#include "station/core/postconnect/LogonGate.h"
#include "station/core/postconnect/ServerName.h"
#include "station/core/snapshot/ConfigSnapshot.h"
#include "station/core/snapshot/ServerTables.h"

#include <array>
#include <cstring>
#include <filesystem>
#include <system_error>

namespace qz::inline station {

PostConnectHooks gPostConnectHooks;

namespace {

constexpr uint8_t kModemLink = 1;
constexpr uint8_t kNetworkLink = 2;
constexpr uint8_t kSnapshotStyle = 6;
constexpr const char* kTempRefusedText
    = "ERRO: a pasta TEMP é de outro usuário ou não é uma pasta, conexão recusada: ";

void setPanelText(const std::string& key, const std::string& text)
{
    if (StatusPanels* panels = stationServices().statusPanels) panels->setPanelText(key, text);
}

void showPanel(const std::string& key)
{
    if (StatusPanels* panels = stationServices().statusPanels) panels->setPanelVisible(key, true);
}

std::optional<std::string> systemComputerName()
{
    if (gPostConnectHooks.systemComputerName) return gPostConnectHooks.systemComputerName();
    std::array<char, 65> buffer {};
    if (_qzGetNameComputer_Msc(buffer.data()) != 1) return std::nullopt;
    return std::string(buffer.data(), strnlen(buffer.data(), 64));
}

std::string userName()
{
    return cp1252ToUtf8(trimField(gUserAccount.name));
}

// The link cannot be used: the line (if any), then the link is ended (the network at once, the
// modem by the next link tick).
void failLink(uint8_t link, std::string line)
{
    if (!line.empty()) qzLogComm(line, 0, -1);
    if (link == kNetworkLink) {
        if (gStationHooks.disconnectNetwork) gStationHooks.disconnectNetwork();
    } else {
        gLink.gModemConnected = -1;
        gLink.gModemState = 9;
    }
}

void refuseLogon(uint8_t link, const std::string& server1252)
{
    logStationEvent(1687, {}, { { "|1", cp1252ToUtf8(server1252) } });
    qzLogonRefused();
    failLink(link, {});
}

std::string callReasonText(uint8_t reason)
{
    switch (reason) {
    case 1:
        return stationText(214);
    case 2:
        return stationText(215);
    case 3:
        return stationText(269);
    default:
        return {};
    }
}

// The server's accounts (every password hash) stay on the station no longer than a logon on this
// link may read them: the logon window opens again only for a new snapshot, which brings its own
// account file. The archive they came in holds them too; nothing reads it once unpacked.
void forgetServerAccounts()
{
    qzDeleteAccountFile();
    std::error_code ec;
    std::filesystem::remove(processPaths()->tempDir() / kSnapshotArchiveName, ec);
}

// The one sequence of a link: a server that sends its snapshot again, while the operator logs on
// or once the link is set up, gets no second logon, and the one granted stands.
struct Sequence {
    bool running = false;
    LinkTicket ticket;
};
Sequence gSequence;

bool sequenceBegunOn(uint8_t link)
{
    const Sequence& s = gSequence;
    if (s.ticket.link != link || s.ticket.ends != linkEndCount()) return false;
    return s.running || (link == kNetworkLink ? gLink.gNetConnection > 0 : gLink.gModemConnected != 0);
}

class Running {
public:
    explicit Running(const LinkTicket& ticket) { gSequence = { true, ticket }; }
    ~Running() { gSequence.running = false; }
    Running(const Running&) = delete;
    Running& operator=(const Running&) = delete;
};

bool logOn(uint8_t link)
{
    if (link == kNetworkLink && gLink.gInteractiveLogon == 0) {
        // Back after a lost keep-alive: the user who was logged on, without a window.
        if (qzCheckKeptLogin(gLogin.gLoginRight) != AccountAllowed) return false;
        setPanelText("User", userName());
        return true;
    }
    setPanelText("Mensagem", {});
    gLogin.gLoginCaption = 1;
    gLogin.gLoginRight = RightConnect;
    gLogin.gLoginAutoClose = -1;
    gLogin.gLoginOk = 0;
    if (gPostConnectHooks.showLogin) gPostConnectHooks.showLogin();
    return gLogin.gLoginOk != 0;
}

} // namespace

uint8_t defaultStyleFor(int cameraCount)
{
    if (cameraCount <= 1) return 1;
    if (cameraCount <= 4) return 2;
    if (cameraCount <= 8) return 3;
    if (cameraCount <= 16) return 5;
    return 6;
}

void qzPostConnect(uint8_t link, int32_t socket, LinkReceiver& receiver, LinkSender& sender)
{
    const PostConnectHooks& hooks = gPostConnectHooks;
    const bool network = link == kNetworkLink;
    if (!network) socket = 0;
    if (sequenceBegunOn(link)) return;
    const LinkTicket ticket = takeLinkTicket(link);
    const Running running(ticket);
    const auto phase = [&hooks] { return hooks.linkPhase ? hooks.linkPhase() : uint8_t(0); };

    // 1. The snapshot. One that is refused takes the accounts it brought with it; a TEMP that is
    // not the operator's alone gets nothing written or deleted.
    const SnapshotResult snapshot = receiveConfigSnapshot(phase(),
        network ? StationLink::Network : StationLink::Modem, socket, receiver,
        gBuffers.gSnapshotZipBuffer.span(), processPaths()->tempDir());
    if (snapshot.outcome != SnapshotOutcome::Loaded) {
        if (snapshot.outcome == SnapshotOutcome::TempRefused)
            qzAccessEventLog(EventLogAppend, kTempRefusedText + processPaths()->tempDir().string(), {});
        else
            forgetServerAccounts();
        return failLink(link, network ? "Network: fail #7063." : "Communication: fail #7063.");
    }

    // 2. The name becomes a recording folder: no separators, wildcards or an empty name.
    std::string& server = gServer.gServerConfig.comm.computerName;
    const std::string given = trimField(server);
    server = cleanServerName(server);
    // The fallback stands in for an unusable name where a name is needed; it is not the server's.
    const bool ownName = server != kServerNameFallback || given == kServerNameFallback;
    const std::string serverUtf8 = cp1252ToUtf8(server);

    if (hooks.playSound) hooks.playSound(3);
    if (gCommandLine.gDebugComm == 0 && hooks.closeConnectionMonitor) hooks.closeConnectionMonitor();

    // 5. Logon. Events keep arriving while the logon window is open: when the link ended
    // meanwhile, whoever ended it has cleaned up, and nothing of this link is left to do.
    const bool granted = logOn(link);
    forgetServerAccounts();
    if (!linkStillUp(ticket)) return;
    if (!granted) return refuseLogon(link, server);

    if (phase() != kLinkPhaseIdentified) return failLink(link, {});

    // 7. The station's identity.
    std::string& computer = gStationConfig.comm.computerName;
    if (trimField(computer).empty())
        if (const auto name = systemComputerName()) computer = trimField(*name);
    sender.send(network ? StationLink::Network : StationLink::Modem,
        peerIdentMessage(computer, trimField(gUserAccount.name)), socket);

    // 8. Only an entry the station connected to is renamed: not when a server called in, nor
    // with the name that stands in for an unusable one.
    if ((network || gLink.gModemState == 2) && ownName) qzSyncAddressBook(server);

    // 9. The connection.
    if (network) {
        gLink.gNetConnection = hooks.takeConnectionSlot ? hooks.takeConnectionSlot(server, socket) : 0;
    } else {
        gLink.gModemConnected = -1;
        if (hooks.takeConnectionSlot) hooks.takeConnectionSlot(server, kModemSocket);
    }
    if (hooks.setMasterCaption) hooks.setMasterCaption(stationText(94) + " (" + serverUtf8 + ")");
    if (network) gLink.gNetLinkUp = 1;

    if (hooks.prepareRecording) hooks.prepareRecording("\\ZARUZUDU\\" + server);

    std::string line
        = (hooks.eventText ? hooks.eventText(link, 7026) : std::string()) + " (Comp: " + serverUtf8 + ")";
    qzLogComm(line, 0, -1);
    showPanel("Connect");

    const uint8_t reason = gServer.gServerState.callReason;
    logStationEvent(1676, userName(),
        { { "|1", serverUtf8 }, { "|2", network ? std::string() : callReasonText(reason) } });

    // 15. Local recording.
    const bool record = network
        ? reason != 0 || (gLink.gAutoReconnect == -1 && hooks.recordingAtDrop && hooks.recordingAtDrop())
        : reason != 0;
    if (record) {
        if (!network) gLink.gLinkKind = kModemLink;
        if (hooks.startLocalRecording) hooks.startLocalRecording();
        showPanel("Rec");
        logStationEvent(1609, {}, { { "|1", serverUtf8 } });
    }

    // 16. The mosaic.
    gStationConfig.mosaicStyle = kSnapshotStyle;
    if (gStationHooks.layoutMosaic) gStationHooks.layoutMosaic(kSnapshotStyle, 1);
    const uint8_t defaultStyle = defaultStyleFor(gServer.gServerState.cameraCount);
    if (hooks.setDefaultStyle) hooks.setDefaultStyle(defaultStyle);
    if (hooks.setImageQuality) hooks.setImageQuality(network ? kNetworkImageQuality : kModemImageQuality);

    // 18. Every camera the server has and the user may see.
    for (int camera = 1; camera <= kCameras; ++camera) {
        const auto i = static_cast<std::size_t>(camera - 1);
        if (gServer.gServerState.cameraEnabled[i] != 1 || !gUserAccount.mayView(camera)) continue;
        if (network && gStationConfig.mosaicStyle != defaultStyle) {
            // The first camera shown decides the page.
            gStationConfig.selectedCamera = static_cast<uint8_t>(camera);
            gStationConfig.mosaicStyle = defaultStyle;
            if (gStationHooks.layoutMosaic)
                gStationHooks.layoutMosaic(defaultStyle, static_cast<uint8_t>(camera));
        }
        if (hooks.startCameraStream) hooks.startCameraStream(camera);
        if (reason == 2 || gServer.gServerState.inputAlarm[i] == -1) gMosaic.gCameraAlarmPending[camera] = -1;
    }

    // 19. The alerts the server reported.
    if (!network && (reason == 3 || gServer.gServerState.alarmFlag == -1) && hooks.raiseAlarmBanner)
        hooks.raiseAlarmBanner(gServer.gServerState.alarmDevice, gServer.gServerState.alarmInput);
    if ((reason == 1 || gServer.gServerState.panicFlag == -1) && hooks.raisePanicBanner)
        hooks.raisePanicBanner(gServer.gServerState.panicDevice, gServer.gServerState.panicInput);
    if ((reason == 4 || gServer.gServerState.messageFlag == -1) && hooks.raiseMessageBanner)
        hooks.raiseMessageBanner(gServer.gServerState.message);

    if (hooks.updateServerStatusPanels) hooks.updateServerStatusPanels();

    // What the server sent while the operator logged on is acted on now, with the link set up.
    qzLogonGranted(ticket);
}

} // namespace qz::station

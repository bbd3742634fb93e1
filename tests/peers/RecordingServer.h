// A recording server for end-to-end tests of the station: the server's side of the station's
// protocol over TCP, on the network transport in server mode, or over a modem line, on the modem
// transport in answer mode. It accepts stations, checks their
// identification, answers with a zipped configuration snapshot built from a ServerSetup, pushes
// camera pictures to the stations that asked for them, answers keep-alives, and sends chat,
// command records and error messages on demand. It can go silent (the station's keep-alive then
// goes unanswered: 7022) or close every connection (7019).
//
// The server runs on a thread of its own and reacts to the stations by itself; a test calls it
// from its own thread and reads what the stations did with next(). With tickMs 0 (the default)
// its transport has no timer: the server has it send at once whatever it places, so nothing
// depends on waiting, and while silent nothing leaves it at all.
//
// No frame it sends holds "-~" before its end marker: a snapshot that would is packed again with
// another reserved byte or compression level, a picture is padded, and any other message that
// would is refused.
#pragma once

#include "peers/CameraPictures.h"
#include "peers/ServerFiles.h"
#include "platform/telephony/LineConfig.h"
#include "transport/common/SlotTable.h"

#include <netinet/in.h>

#include <array>
#include <chrono>
#include <atomic>
#include <condition_variable>
#include <deque>
#include <functional>
#include <future>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <set>
#include <string_view>
#include <thread>

namespace qz {
class NetTransport;
class ModemTransport;
class MessageLoop;
class Clock;
class SerialDevices;
} // namespace qz

namespace qz::peers {

class CameraControls;

// What a station sends first, 18 bytes without a terminating zero.
inline constexpr std::string_view kStationIdentification = "<Vespra 7.40.0110>";
// What a server that calls a station says of itself first.
inline constexpr std::string_view kServerIdentification = "<Vespra Servidor 7.40>";
constexpr size_t kCommandRecordSize = 80;
constexpr int kServerWaitMs = 10000; // how long next() waits by default for what must come

// Something a station did, as the server saw it, or something the server sent on its own.
struct Received {
    enum Kind : uint8_t {
        Connected, // socket: the server's number for the connection
        Disconnected,
        Identification, // data: what the station sent; ok: it was the 18 bytes expected
        StationIdentity, // data: the station's 128-byte identity
        ImageRequest, // camera, value: image quality
        ImageStop, // camera
        ImageQuality, // camera, value: image quality
        Chat, // data: the text
        CommandRecord, // data: the 80-byte record
        ConfigRequest, // value: the configuration item asked for
        KeepAlive, // answered unless the server is silent
        ChecksumError, // value: the frame's command
        NetworkError, // value: the transport's event code, data unused, socket: its detail
        SnapshotSent, // data: the archive; ok: false when it could not be sent clean
        ErrorSent, // value: the error code sent
    };
    Kind kind = Connected;
    uint32_t socket = 0;
    uint8_t camera = 0;
    uint16_t value = 0;
    Bytes data;
    bool ok = false;
};

// The answer to a right identification.
enum class IdentReply : uint8_t { Snapshot, ErrorMessage, Nothing };

struct CommandRecordFields {
    int16_t kind = 0;
    int16_t type = 0;
    std::array<int16_t, 8> values {};
    std::string text; // cut to 60 characters and padded with blanks
};
Bytes commandRecord(const CommandRecordFields& f);

struct ServerOptions {
    uint16_t port = 0; // 0: a free port, see port()
    uint32_t listenAddress = INADDR_LOOPBACK; // IPv4 in host order
    uint32_t tickMs = 0; // 0: send at once what the server places; else the transport's timer
    uint32_t streamPeriodMs = 0; // not 0: a new picture of each asked-for camera every period
    PictureSize streamSize = PictureSize::OneChunk;
    bool imageOnRequest = false; // answer each image request with one picture
    // Set: the server answers calls on this modem (after one ring) in place of listening on TCP.
    // Its one station is socket kModemStation; the transport's worker sends by itself.
    SerialDevices* modemDevices = nullptr;
    std::string modemDevice {};
    const Clock* modemClock = nullptr; // null: the steady clock
    // Not empty: the server calls a station in answer mode at this number in place of answering,
    // and identifies itself first once the call is up.
    std::string modemDialNumber {};
    // Act on the stations' camera commands as CameraControls says, and answer control-panel
    // requests with the item's configuration data (49).
    bool cameraControls = false;
    // Not empty: answers the chat lines of a station that has logged on (sent its identity) with
    // this one, once a second at most.
    std::string chatReply {};
    // Not 0: the records kept for next() and history(), the oldest giving way, so that a server
    // that runs for days under any station's flood keeps its size.
    size_t historyLimit = 0;
};

constexpr uint32_t kModemStation = 1;

class RecordingServer {
public:
    explicit RecordingServer(ServerSetup setup = ServerSetup::withCameras(4));
    RecordingServer(ServerSetup setup, ServerOptions options);
    ~RecordingServer(); // stop()
    RecordingServer(const RecordingServer&) = delete;
    RecordingServer& operator=(const RecordingServer&) = delete;

    // Listening (or, on a modem, armed to answer) once it returns true.
    bool start();
    void stop();
    uint16_t port() const { return port_.load(); }

    // What the next snapshot holds.
    void setSetup(ServerSetup setup);
    ServerSetup setup() const;
    // An archive sent as it stands in place of the built one (nullopt: build again).
    void setSnapshotArchive(std::optional<Bytes> archive);
    // How a right identification is answered; a wrong one always gets error message 7104.
    void setIdentReply(IdentReply reply, uint16_t errorCode = 7104);

    // The oldest record of that kind not yet taken, waiting up to timeoutMs for one.
    std::optional<Received> next(Received::Kind kind, int timeoutMs = kServerWaitMs);
    // Everything recorded so far (the last historyLimit records), taken or not, in order.
    std::vector<Received> history() const;
    // The stations connected now, by the server's socket numbers.
    std::vector<uint32_t> stations() const;

    // socket 0: every station (for pictures: every station that asked for the camera).
    struct Pushed {
        // The transport's: 1 placed, 4 no station asked for it, 0 refused. While the server is
        // silent a camera's next picture is dropped (still 1) as long as the last one waits.
        int16_t result = 0;
        Bytes payload; // the 60-byte header and the JPEG, as the station receives them
    };
    Pushed pushImage(uint8_t camera, PictureSize size = PictureSize::OneChunk, uint32_t socket = 0);
    // Any bytes as an image message: header and JPEG as given (escaped by the transport).
    Pushed pushImagePayload(uint8_t camera, const Bytes& payload, uint32_t socket = 0);
    bool sendChat(std::string_view text, uint32_t socket = 0);
    bool sendCommandRecord(const CommandRecordFields& fields, uint32_t socket = 0);
    bool sendErrorMessage(uint16_t code, uint32_t socket = 0);
    // Any message of the ring; value is the leading value of the commands that carry one.
    bool sendMessage(uint16_t command, const Bytes& data, uint16_t value = 0, uint32_t socket = 0);
    bool sendSnapshot(uint32_t socket);

    // Silence holds back everything the server would send, keep-alive answers included. Only
    // without a timer (tickMs 0): false otherwise.
    bool setSilent(bool silent);
    // Silent until the next station connects (a station that lost its keep-alive reconnects).
    bool silentUntilNextConnection();
    // Closes every connection (each station sees 7019) and listens again on the same port.
    bool closeConnections();

    // The archive of a setup as the server sends it: clean in every slot of the ring. nullopt when
    // no packing of it is.
    static std::optional<Bytes> snapshotArchive(const ServerSetup& setup);

private:
    class Codec;

    void run(std::promise<bool>* ready);
    bool listen(uint16_t port);
    void invoke(const std::function<void()>& f);
    intptr_t windowProc(uint32_t msg, uintptr_t wParam, intptr_t lParam);
    void onEvent(uint16_t code, intptr_t detail);
    void onIdentification(uint32_t socket);
    bool fetch(uint16_t command, uint32_t socket, Bytes& out);
    void record(Received r);
    void flush();
    bool placeRing(uint16_t command, const Bytes& data, uint16_t value, uint32_t socket);
    Pushed placeImage(
        uint8_t camera, const Bytes& bitmap, const Bytes& header, const Bytes& jpeg, uint32_t socket);
    Pushed pushPicture(uint8_t camera, PictureSize size, uint32_t socket);
    bool sendSnapshotNow(uint32_t socket);
    void streamPictures();
    bool hasTransport() const;
    uint32_t eventMessage() const;
    int16_t send(const OutgoingMessage& m);
    void settle();
    // With cameraControls: a station's command record, and a station gone.
    void onCameraCommand(uint32_t socket, const Bytes& record);
    void onStationGone(uint32_t socket);

    ServerOptions options_;
    std::atomic<uint16_t> port_ { 0 };

    // Server thread.
    std::thread thread_;
    std::thread::id threadId_;
    std::unique_ptr<Codec> codec_;
    std::unique_ptr<NetTransport> transport_;
    std::unique_ptr<ModemTransport> modem_;
    std::unique_ptr<LineDirectory> modemLine_;
    std::array<bool, 33> requested_ {}; // modem: cameras the station asked for
    std::unique_ptr<CameraControls> controls_;
    MessageLoop* loop_ = nullptr;
    std::atomic<uintptr_t> window_ { 0 };
    bool silent_ = false;
    bool silentUntilConnection_ = false;
    std::array<uint8_t, 33> quality_ {}; // last quality asked for, by camera
    std::array<uint32_t, 33> frames_ {}; // pictures sent, by camera
    // Stations that sent their identity, with when their chat was last answered.
    std::map<uint32_t, std::optional<std::chrono::steady_clock::time_point>> loggedOn_;
    Bytes rx_;

    mutable std::mutex lock_;
    std::condition_variable changed_;
    ServerSetup setup_;
    std::optional<Bytes> archive_;
    IdentReply identReply_ = IdentReply::Snapshot;
    uint16_t identError_ = 7104;
    std::deque<Received> history_;
    std::deque<bool> taken_;
    std::set<uint32_t> stations_;
    bool running_ = false;
    std::deque<std::function<void()>> tasks_;
};

} // namespace qz::peers

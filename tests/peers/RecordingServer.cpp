/*
 * Runs a recording server for tests on its own thread: a message-loop window receives the events
 * of either a TCP or a modem transport, records each as a Received entry in a bounded history and
 * answers some of them (identifications, chat, camera command records, configuration requests,
 * image requests). Other threads reach the transport only through invoke(), which queues a
 * closure, posts kMsgTask and waits until the loop thread has run it. History, stations, setup,
 * snapshot archive, identification reply and task queue are shared under lock_, and taken_ runs
 * beside history_ so that next() hands each entry out once. Every outgoing message goes through
 * placeRing() or placeImage(), which check the framed bytes for the end marker before sending.
 * start() must succeed before anything can be sent; stop() ends the loop and joins the thread.
 */
#include "peers/RecordingServer.h"

#include "peers/CameraControls.h"
#include "peers/FrameCheck.h"
#include "peers/SnapshotZip.h"
#include "platform/imaging/Jpeg.h"
#include "platform/imaging/PackedBitmap.h"
#include "platform/messaging/MessageLoop.h"
#include "transport/common/Frame.h"
#include "transport/common/ImageCodec.h"
#include "transport/modem/ModemTransport.h"
#include "transport/network/NetTransport.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <future>

namespace qz::peers {

namespace {

// Posted to the window to run the closures waiting in tasks_.
constexpr uint32_t kMsgTask = 0x0401; // wParam unused: run the queued calls
// The stream timer's id, told apart from other timers in windowProc.
constexpr uintptr_t kStreamTimer = 1;
// Ring and camera slots together: one tick sends one slot, so this many send whatever is ready.
constexpr uint32_t kFlushTicks = 64 + 32 + 1;
// The largest message placeRing() accepts; rx_ is allocated two bytes larger.
constexpr size_t kRingSlotSize = 24576;
// The error code sent when a station's identification text does not match.
constexpr uint16_t kWrongVersion = 7104;

// The 60-byte header of an image: plain text, which never holds "-~".
Bytes imageHeader(uint8_t camera, uint32_t frame, int width, int height, int quality)
{
    // Room for 60 characters and the terminating zero; the text is copied into a blank-filled
    // header of kImageHeaderSize bytes.
    char text[61];
    std::snprintf(
        text, sizeof text, "NORV CAM %02u QUADRO %010u %dx%d Q%d", camera, frame, width, height, quality);
    Bytes h(kImageHeaderSize, ' ');
    std::memcpy(h.data(), text, std::strlen(text));
    return h;
}

// A packed bitmap big enough to carry n bytes: the transport takes a bitmap and has the codec
// turn it into the picture.
Bytes carrierBitmap(size_t n)
{
    constexpr int width = 1024;
    // Rows of 1024 pixels at 3 bytes each, rounded up, at least one: n = 5000 gives 2 rows.
    const int height = static_cast<int>(std::max<size_t>(1, (n + width * 3 - 1) / (width * 3)));
    const RgbImage black = [&] {
        RgbImage img;
        img.allocate(width, height);
        std::memset(img.data(), 0, img.byteSize());
        return img;
    }();
    // The pixels are never used while Codec::next is set; the bitmap only has to be large enough
    // for the picture's bytes.
    Bytes out(packedBitmapSize(width, height));
    writePackedBitmap(black.view(), out.data());
    return out;
}

// The one line of a server that answers on a modem.
class OneLine final : public LineDirectory {
public:
    explicit OneLine(std::string device)
        : device_(std::move(device))
    {
    }
    std::vector<LineConfig> lines() override
    {
        LineConfig line;
        line.name = "Modem do servidor";
        line.device = device_;
        return { line };
    }

private:
    std::string device_;
};

} // namespace

// The record starts blank-filled; kind at offset 0, type at 2 and each value from 4 on, all
// little-endian. Text goes from offset 20, cut to 60 bytes, with blanks after a shorter text.
Bytes commandRecord(const CommandRecordFields& f)
{
    Bytes out(kCommandRecordSize, ' ');
    auto put = [&out](size_t at, int16_t v) {
        out[at] = static_cast<uint8_t>(v);
        out[at + 1] = static_cast<uint8_t>(static_cast<uint16_t>(v) >> 8);
    };
    put(0, f.kind);
    put(2, f.type);
    for (size_t i = 0; i < f.values.size(); ++i)
        put(4 + 2 * i, f.values[i]);
    for (size_t i = 0; i < 60 && i < f.text.size(); ++i)
        out[20 + i] = static_cast<uint8_t>(f.text[i]);
    return out;
}

// Turns the bitmap the transport holds into the picture the server made of it, exactly: the
// server chose its quality and padding before placing it.
class RecordingServer::Codec : public ImageCodec {
public:
    // Set by placeImage() only for the duration of one send; while it is set, the codec hands back
    // these bytes instead of encoding the bitmap.
    const Bytes* next = nullptr;

    int resizeBitmap(uint8_t*, uint32_t*, int32_t, int32_t) override { return -1; }
    int bitmapToJpeg(uint8_t* bmp, uint32_t* size, int32_t quality) override
    {
        if (next) {
            // A picture larger than the buffer fails and is not cut; *size is the buffer's size on
            // entry and the picture's on return.
            if (next->size() > *size) return -1;
            if (!next->empty()) std::memcpy(bmp, next->data(), next->size());
            *size = static_cast<uint32_t>(next->size());
            return 0;
        }
        // Without next, the packed bitmap is decoded and encoded at the requested quality into the
        // same buffer.
        PackedBitmapInfo info;
        if (!readPackedBitmapInfo(bmp, info)) return -1;
        RgbImage img;
        if (!img.allocate(info.width, info.height)) return -1;
        copyPixels(packedBitmapPixels(bmp, info), img.view());
        const size_t n = encodeJpeg(img.view(), quality, { bmp, *size });
        if (n == 0) return -1;
        *size = static_cast<uint32_t>(n);
        return 0;
    }
};

RecordingServer::RecordingServer(ServerSetup setup)
    : RecordingServer(std::move(setup), ServerOptions {})
{
}

RecordingServer::RecordingServer(ServerSetup setup, ServerOptions options)
    : options_(options)
    , codec_(std::make_unique<Codec>())
    , rx_(kRingSlotSize + 2)
    , setup_(std::move(setup))
{
    // Every camera starts at quality 50 until a request sets its own.
    quality_.fill(50);
    if (options_.modemDevices) modemLine_ = std::make_unique<OneLine>(options_.modemDevice);
}

RecordingServer::~RecordingServer()
{
    stop();
}

bool RecordingServer::start()
{
    // A second start reports success only while the thread still listens; port_ is zeroed when
    // run() ends.
    if (thread_.joinable()) return port() != 0;
    std::promise<bool> ready;
    auto started = ready.get_future();
    // ready lives on this stack; run() sets it before entering the loop and start() waits for it,
    // so the reference stays valid for as long as it is used.
    thread_ = std::thread([this, &ready] { run(&ready); });
    if (started.get()) return true;
    // On failure run() has already cleaned up and returns, so the join does not block.
    thread_.join();
    return false;
}

void RecordingServer::stop()
{
    if (!thread_.joinable()) return;
    // Posting quit ends loop.run(); when no window is stored, the thread is only joined.
    if (QZ_HWND w = window_.load()) qzPostMessage(w, kMsgQuit, 0, 0);
    thread_.join();
}

void RecordingServer::run(std::promise<bool>* ready)
{
    // Lets invoke() recognise calls made from the loop thread.
    threadId_ = std::this_thread::get_id();
    MessageLoop loop;
    loop_ = &loop;
    const QZ_HWND w = loop.createWindow(
        [this](QZ_HWND, uint32_t msg, uintptr_t wp, intptr_t lp) { return windowProc(msg, wp, lp); });
    window_.store(w);
    if (options_.modemDevices) {
        ModemTransport::Options o;
        if (options_.modemClock) o.clock = options_.modemClock;
        o.devices = options_.modemDevices;
        o.lines = modemLine_.get();
        o.settingsFolder = fs::temp_directory_path() / "norv-test-server-modem";
        o.codec = codec_.get();
        // The modem transport runs one pending message at a time while it waits, so events keep
        // being handled.
        o.pump = [&loop] { loop.pumpOne(1); };
        o.turnMs = 5;
        o.lowPriority = false;
        modem_ = std::make_unique<ModemTransport>(o);
    } else {
        transport_ = std::make_unique<NetTransport>(NetTransport::Options { .tickMs = options_.tickMs,
            .codec = codec_.get(),
            .lowPriority = false,
            .listenAddress = options_.listenAddress });
    }
    if (options_.cameraControls) controls_ = std::make_unique<CameraControls>(setup());
    // running_ is set only on success, so invoke() refuses work before the server listens and
    // after the loop ends.
    const bool ok = w != 0 && listen(options_.port);
    if (ok) {
        std::lock_guard<std::mutex> hold(lock_);
        running_ = true;
    }
    if (ok && options_.streamPeriodMs > 0) loop.setTimer(w, kStreamTimer, options_.streamPeriodMs);
    ready->set_value(ok);
    if (ok) loop.run();

    // running_ is cleared first, so no task can be queued after the swap; the leftover tasks still
    // run so that the callers waiting in invoke() are released.
    std::deque<std::function<void()>> left;
    {
        std::lock_guard<std::mutex> hold(lock_);
        running_ = false;
        left.swap(tasks_);
    }
    for (auto& task : left)
        task();
    if (transport_) transport_->finish();
    transport_.reset();
    if (modem_) modem_->finish();
    modem_.reset();
    window_.store(0);
    loop_ = nullptr;
    // port_ at 0 is what start() reads as not running.
    port_.store(0);
}

bool RecordingServer::listen(uint16_t port)
{
    // With a dial number the modem dials out (tone dialling), otherwise it waits to answer.
    if (modem_ && !options_.modemDialNumber.empty())
        return modem_->initiate(window_.load(), 0, 1, ModemTransport::ModeDial, 0) == 1
            && modem_->dialCall(0, 'T', options_.modemDialNumber.c_str()) == 1;
    if (modem_) return modem_->initiate(window_.load(), 0, 1, ModemTransport::ModeAnswer, 0) == 1;
    if (transport_->initiate(window_.load(), "", port, 1, 0) != 1) return false;
    // Port 0 in the options gives a free port, known only when the worker reports it; the wait
    // gives up when the worker stops or after kServerWaitMs.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(kServerWaitMs);
    while (transport_->listeningPort() == 0) {
        if (!transport_->workerRunning() || std::chrono::steady_clock::now() > deadline) {
            transport_->finish();
            return false;
        }
        std::this_thread::yield();
    }
    port_.store(transport_->listeningPort());
    return true;
}

void RecordingServer::invoke(const std::function<void()>& f)
{
    // On the loop thread the call runs at once; queueing it there would wait for a message that
    // only this thread could handle.
    if (std::this_thread::get_id() == threadId_) {
        f();
        return;
    }
    std::promise<void> done;
    auto finished = done.get_future();
    {
        std::lock_guard<std::mutex> hold(lock_);
        // When the loop is not running, f is never called and the caller's result keeps its
        // default.
        if (!running_) return;
        // f and done are captured by reference, which holds because this thread waits below until
        // the task has run.
        tasks_.push_back([&f, &done] {
            f();
            done.set_value();
        });
    }
    qzPostMessage(window_.load(), kMsgTask, 0, 0);
    finished.wait();
}

intptr_t RecordingServer::windowProc(uint32_t msg, uintptr_t wParam, intptr_t lParam)
{
    if (hasTransport() && msg == eventMessage()) {
        onEvent(static_cast<uint16_t>(wParam), lParam);
    } else if (msg == kMsgTask) {
        std::deque<std::function<void()>> now;
        {
            std::lock_guard<std::mutex> hold(lock_);
            now.swap(tasks_);
        }
        for (auto& task : now)
            task();
    } else if (msg == kMsgTimer && wParam == kStreamTimer) {
        streamPictures();
    }
    return 0;
}

// Each entry starts untaken; past historyLimit (0 means no limit) the oldest entry and its flag go
// together.
void RecordingServer::record(Received r)
{
    {
        std::lock_guard<std::mutex> hold(lock_);
        history_.push_back(std::move(r));
        taken_.push_back(false);
        if (options_.historyLimit != 0 && history_.size() > options_.historyLimit) {
            history_.pop_front();
            taken_.pop_front();
        }
    }
    changed_.notify_all();
}

std::optional<Received> RecordingServer::next(Received::Kind kind, int timeoutMs)
{
    std::unique_lock<std::mutex> hold(lock_);
    std::optional<Received> found;
    // The predicate runs under lock_, on each notification and once at the start, so a timeout of
    // 0 is a single look; the first untaken entry of the kind is marked taken and copied out.
    changed_.wait_for(hold, std::chrono::milliseconds(timeoutMs), [&] {
        for (size_t i = 0; i < history_.size(); ++i) {
            if (!taken_[i] && history_[i].kind == kind) {
                taken_[i] = true;
                found = history_[i];
                return true;
            }
        }
        return false;
    });
    return found;
}

std::vector<Received> RecordingServer::history() const
{
    std::lock_guard<std::mutex> hold(lock_);
    return { history_.begin(), history_.end() };
}

std::vector<uint32_t> RecordingServer::stations() const
{
    std::lock_guard<std::mutex> hold(lock_);
    return { stations_.begin(), stations_.end() };
}

void RecordingServer::setSetup(ServerSetup setup)
{
    std::lock_guard<std::mutex> hold(lock_);
    setup_ = std::move(setup);
}

ServerSetup RecordingServer::setup() const
{
    std::lock_guard<std::mutex> hold(lock_);
    return setup_;
}

void RecordingServer::setSnapshotArchive(std::optional<Bytes> archive)
{
    std::lock_guard<std::mutex> hold(lock_);
    archive_ = std::move(archive);
}

void RecordingServer::setIdentReply(IdentReply reply, uint16_t errorCode)
{
    std::lock_guard<std::mutex> hold(lock_);
    identReply_ = reply;
    identError_ = errorCode;
}

bool RecordingServer::fetch(uint16_t command, uint32_t socket, Bytes& out)
{
    // length holds the buffer's size on entry and the message's on return; getData reports success
    // as 1.
    uint32_t length = static_cast<uint32_t>(rx_.size());
    const int16_t got = modem_ ? modem_->getData(command, kFirstMessageSlot, rx_.data(), &length)
                               : transport_->getData(command, kFirstMessageSlot, socket, rx_.data(), &length);
    if (got != 1) return false;
    out.assign(rx_.begin(), rx_.begin() + length);
    return true;
}

bool RecordingServer::hasTransport() const
{
    return transport_ || modem_;
}

uint32_t RecordingServer::eventMessage() const
{
    return modem_ ? modem_->eventMessage() : transport_->eventMessage();
}

int16_t RecordingServer::send(const OutgoingMessage& m)
{
    return modem_ ? modem_->sendData(m) : transport_->sendData(m);
}

void RecordingServer::settle()
{
    if (transport_) transport_->settle();
}

void RecordingServer::onEvent(uint16_t code, intptr_t detail)
{
    // Event 6003 becomes a connection when its detail is nonzero and a disconnection otherwise,
    // and the modem's own 7019 and 7026 are dropped, so each is handled once.
    if (modem_) {
        // The modem's one station comes and goes with the carrier; its messages carry no socket.
        if (code == 6003) code = detail != 0 ? 7026 : 7019;
        else if (code == 7019 || code == 7026)
            return; // a dialled call's own events: the carrier says it
        if (code == 7026 || code == 7019 || code == 7061 || code == 7063 || code == 7067 || code == 7076)
            detail = kModemStation;
        // For an image request the camera is in the high 16 bits of detail; requested_ is what
        // streamPictures() reads for a modem.
        if (code == 7057 && (detail >> 16) <= 32) requested_[detail >> 16] = true;
        if (code == 7070 && detail >= 1 && detail <= 32) requested_[detail] = false;
    }
    const auto socket = static_cast<uint32_t>(detail);
    Received r;
    r.socket = socket;
    switch (code) {
    // The station joins stations_; a dialling modem server introduces itself first, and a silence
    // kept until this connection ends here, sending what waited.
    case 7026: {
        {
            std::lock_guard<std::mutex> hold(lock_);
            stations_.insert(socket);
        }
        r.kind = Received::Connected;
        record(r);
        if (modem_ && !options_.modemDialNumber.empty())
            placeRing(
                CmdAppIdent, Bytes(kServerIdentification.begin(), kServerIdentification.end()), 0, socket);
        if (silentUntilConnection_) {
            silentUntilConnection_ = false;
            silent_ = false;
            flush();
        }
        return;
    }
    case 7019: {
        {
            std::lock_guard<std::mutex> hold(lock_);
            stations_.erase(socket);
        }
        loggedOn_.erase(socket);
        r.kind = Received::Disconnected;
        record(r);
        // Camera controls get to answer the stations still connected.
        onStationGone(socket);
        return;
    }
    case 7061:
        onIdentification(socket);
        return;
    case 7063:
        r.kind = Received::StationIdentity;
        r.ok = fetch(CmdPeerIdent, socket, r.data);
        // The station counts as logged on, with no chat answered yet.
        if (r.ok) loggedOn_.try_emplace(socket); // a station sends it once its operator logged on
        record(r);
        return;
    case 7057:
    case 7078: {
        // The event comes before the transport enters the subscription: let it finish first.
        settle();
        r.kind = code == 7057 ? Received::ImageRequest : Received::ImageQuality;
        r.socket = 0;
        // detail 0x00030032 gives camera 3 and value 50; the value becomes the camera's quality
        // for both events.
        r.camera = static_cast<uint8_t>(detail >> 16);
        r.value = static_cast<uint16_t>(detail & 0xFFFF);
        if (r.camera >= 1 && r.camera <= 32) quality_[r.camera] = static_cast<uint8_t>(r.value);
        record(r);
        // A requested picture is pushed at once when imageOnRequest is set; otherwise the stream
        // timer sends it.
        if (code == 7057 && options_.imageOnRequest) pushPicture(r.camera, PictureSize::OneChunk, 0);
        return;
    }
    case 7070:
        settle();
        r.kind = Received::ImageStop;
        r.socket = 0;
        r.camera = static_cast<uint8_t>(detail);
        record(r);
        return;
    case 7067:
        r.kind = Received::Chat;
        r.ok = fetch(CmdChat, socket, r.data);
        record(r);
        // Only a station that logged on is answered, once a second at most: chat sent at any
        // rate must not fill the ring that the server's own messages need.
        if (const auto station = loggedOn_.find(socket);
            r.ok && !options_.chatReply.empty() && station != loggedOn_.end()) {
            const auto now = std::chrono::steady_clock::now();
            auto& last = station->second;
            // The first chat is answered at once; a chat less than a second after the last reply
            // is recorded but gets no answer.
            if (!last || now - *last >= std::chrono::seconds(1)) {
                last = now;
                placeRing(CmdChat, Bytes(options_.chatReply.begin(), options_.chatReply.end()), 0, socket);
            }
        }
        return;
    case 7076: {
        r.kind = Received::CommandRecord;
        r.ok = fetch(CmdDeviceCommand, socket, r.data);
        // Empty when the fetch failed, so camera controls see only records that arrived whole.
        const Bytes data = r.ok ? r.data : Bytes {};
        record(r);
        if (!data.empty()) onCameraCommand(socket, data);
        return;
    }
    case 7072:
        r.kind = Received::ConfigRequest;
        r.socket = 0;
        r.value = static_cast<uint16_t>(detail);
        record(r);
        // The item's configuration data: here only its name.
        if (controls_) {
            // The reply carries the requested item's number both in its text and as its value.
            const std::string text = "ITEM " + std::to_string(r.value);
            placeRing(CmdConfigData, Bytes(text.begin(), text.end()), r.value, 0);
        }
        return;
    case 7051:
        // The transport has placed the answer; it leaves with the next ticks.
        r.kind = Received::KeepAlive;
        r.socket = 0;
        record(r);
        // With manual ticks the queued answer would wait; flush() lets it go out.
        flush();
        return;
    case 7107:
        r.kind = Received::ChecksumError;
        r.socket = 0;
        r.value = static_cast<uint16_t>(detail);
        record(r);
        return;
    case 7000:
    case 7001:
        r.kind = Received::NetworkError;
        r.value = code;
        record(r);
        return;
    // Any other event is neither recorded nor answered.
    default:
        return;
    }
}

void RecordingServer::onIdentification(uint32_t socket)
{
    Received r;
    r.kind = Received::Identification;
    r.socket = socket;
    const bool fetched = fetch(CmdAppIdent, socket, r.data);
    // Only an exact match with kStationIdentification counts; a fetch failure counts as a mismatch
    // and gets kWrongVersion.
    r.ok = fetched
        && std::string_view(reinterpret_cast<const char*>(r.data.data()), r.data.size())
            == kStationIdentification;
    record(r);
    IdentReply reply;
    uint16_t error;
    {
        std::lock_guard<std::mutex> hold(lock_);
        reply = identReply_;
        error = identError_;
    }
    if (!r.ok) {
        sendErrorMessage(kWrongVersion, socket);
        return;
    }
    // Any other reply setting sends nothing after a good identification.
    if (reply == IdentReply::Snapshot) sendSnapshotNow(socket);
    if (reply == IdentReply::ErrorMessage) sendErrorMessage(error, socket);
}

// Without a timer, the server runs the ticks that send what waits and lets them finish, so that a
// camera's slot is free for its next picture.
void RecordingServer::flush()
{
    // Works only when ticks are run by hand (tickMs 0), the server is not silent and the transport
    // is TCP.
    if (options_.tickMs != 0 || silent_ || !transport_) return; // a modem's worker sends by itself
    const uint64_t target = transport_->ticksRun() + kFlushTicks;
    transport_->runTicks(kFlushTicks);
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(kServerWaitMs);
    // Waits until the transport counts the ticks as run, the worker stops or kServerWaitMs pass.
    while (transport_->ticksRun() < target && transport_->workerRunning()
        && std::chrono::steady_clock::now() < deadline)
        std::this_thread::yield();
}

bool RecordingServer::placeRing(uint16_t command, const Bytes& data, uint16_t value, uint32_t socket)
{
    const bool hasValue = kModemParams.hasValue(command) || kNetworkParams.hasValue(command);
    Bytes line;
    // Commands that carry a value send it first, little-endian, so the check covers the bytes that
    // go on the line.
    if (hasValue) line = { static_cast<uint8_t>(value), static_cast<uint8_t>(value >> 8) };
    line.insert(line.end(), data.begin(), data.end());
    // A message over one slot or dirty in any ring slot is refused unsent: chat text "a-~b"
    // returns false.
    if (line.size() > kRingSlotSize || !ringMessageClean(command, line)) return false;
    const int16_t placed = send({ .command = command,
        .slot = 0,
        .data = data.data(),
        .length = static_cast<uint32_t>(data.size()),
        .heightOrValue = value,
        .socket = socket });
    flush();
    return placed == 1;
}

bool RecordingServer::sendMessage(uint16_t command, const Bytes& data, uint16_t value, uint32_t socket)
{
    // Camera commands are refused here.
    if (isCameraCommand(command)) return false;
    bool ok = false;
    invoke([&] { ok = hasTransport() && placeRing(command, data, value, socket); });
    return ok;
}

bool RecordingServer::sendChat(std::string_view text, uint32_t socket)
{
    // A trailing blank is the one change a chat text takes unseen (the station trims it).
    Bytes data(text.begin(), text.end());
    bool ok = false;
    invoke([&] {
        // The text is tried as given and then once more with a trailing blank, which changes the
        // length and check sum; if both are dirty the chat is not sent.
        for (int extra = 0; hasTransport() && !ok && extra < 2; ++extra) {
            ok = placeRing(CmdChat, data, 0, socket);
            data.push_back(' ');
        }
    });
    return ok;
}

bool RecordingServer::sendCommandRecord(const CommandRecordFields& fields, uint32_t socket)
{
    return sendMessage(CmdDeviceCommand, commandRecord(fields), 0, socket);
}

bool RecordingServer::sendErrorMessage(uint16_t code, uint32_t socket)
{
    bool ok = false;
    invoke([&] {
        // ErrorSent is recorded only for a message that was placed.
        ok = hasTransport() && placeRing(CmdErrorMessage, {}, code, socket);
        if (ok) {
            Received r;
            r.kind = Received::ErrorSent;
            r.socket = socket;
            r.value = code;
            r.ok = true;
            record(r);
        }
    });
    return ok;
}

std::optional<Bytes> RecordingServer::snapshotArchive(const ServerSetup& setup)
{
    std::vector<NamedFile> files = snapshotFiles(setup);
    NamedFile* state = nullptr;
    for (auto& f : files)
        if (f.name == kSnapshotFileNames[1]) state = &f;
    // The reserved byte after the camera count, then the compression level, until no frame of
    // the archive holds the end marker.
    for (int level : { 6, 9, 5, 1 }) {
        for (int mark = 0; mark < 64; ++mark) {
            if (state) state->bytes[171] = static_cast<uint8_t>(mark);
            auto zip = zipFiles(files, { .level = level });
            // A failed zip ends the search at once.
            if (!zip) return std::nullopt;
            if (zip->size() <= kRingSlotSize && ringMessageClean(CmdPeerIdent, *zip)) return zip;
            if (!state) break;
        }
    }
    return std::nullopt;
}

bool RecordingServer::sendSnapshot(uint32_t socket)
{
    bool ok = false;
    invoke([&] { ok = hasTransport() && sendSnapshotNow(socket); });
    return ok;
}

bool RecordingServer::sendSnapshotNow(uint32_t socket)
{
    std::optional<Bytes> given;
    ServerSetup setup;
    {
        std::lock_guard<std::mutex> hold(lock_);
        // A set archive replaces the one built from the setup; the setup is copied under the lock
        // and the archive built outside it.
        given = archive_;
        if (!given) setup = setup_;
    }
    Received r;
    r.kind = Received::SnapshotSent;
    r.socket = socket;
    std::optional<Bytes> zip = given ? given : snapshotArchive(setup);
    if (zip) {
        r.data = *zip;
        r.ok = placeRing(CmdPeerIdent, *zip, 0, socket);
    }
    // SnapshotSent is recorded even when no archive was found, then with ok false and no data.
    record(r);
    return r.ok;
}

RecordingServer::Pushed RecordingServer::placeImage(
    uint8_t camera, const Bytes& bitmap, const Bytes& header, const Bytes& jpeg, uint32_t socket)
{
    Pushed out;
    // A dirty header gives a Pushed with its default result and nothing is sent.
    const std::optional<Bytes> picture = cleanPicture(header, jpeg, camera);
    if (!picture) return out;
    // The codec hands back the padded picture for the bitmap the transport converts during this
    // send; it is cleared right after, so other sends encode normally.
    codec_->next = &*picture;
    out.result = send({ .command = CmdImage,
        .slot = camera,
        .header = header.empty() ? nullptr : header.data(),
        .data = bitmap.data(),
        .length = static_cast<uint32_t>(bitmap.size()),
        .socket = socket });
    codec_->next = nullptr;
    if (out.result == 1) {
        // The payload reported is what went on the line: header, then the escaped picture.
        out.payload = header;
        out.payload.insert(out.payload.end(), picture->begin(), picture->end());
        escapeJpeg(std::span(out.payload).subspan(header.size()));
        flush();
    }
    return out;
}

RecordingServer::Pushed RecordingServer::pushPicture(uint8_t camera, PictureSize size, uint32_t socket)
{
    if (camera < 1 || camera > 32) return {};
    // Frame numbers count per camera from 1; quality_ follows the station's requests.
    const uint32_t frame = ++frames_[camera];
    const auto picture
        = cameraPicture(camera, frame, size, quality_[camera], controls_ ? controls_->look(camera) : CameraLook {});
    if (!picture) return {};
    return placeImage(camera, picture->bitmap,
        imageHeader(camera, frame, picture->width, picture->height, picture->quality), picture->jpeg, socket);
}

RecordingServer::Pushed RecordingServer::pushImage(uint8_t camera, PictureSize size, uint32_t socket)
{
    Pushed out;
    invoke([&] {
        if (hasTransport()) out = pushPicture(camera, size, socket);
    });
    return out;
}

RecordingServer::Pushed RecordingServer::pushImagePayload(
    uint8_t camera, const Bytes& payload, uint32_t socket)
{
    Pushed out;
    if (camera < 1 || camera > 32) return out;
    invoke([&] {
        // The payload goes as the picture itself with no header, carried by a bitmap of at least
        // payload + 16 bytes.
        if (hasTransport()) out = placeImage(camera, carrierBitmap(payload.size() + 16), {}, payload, socket);
    });
    return out;
}

void RecordingServer::onCameraCommand(uint32_t socket, const Bytes& data)
{
    if (!controls_) return;
    // Each reply goes to the socket named in it, which may be another station's.
    for (const CameraControls::Reply& reply : controls_->onCommandRecord(data, socket))
        placeRing(CmdDeviceCommand, commandRecord(reply.record), 0, reply.socket);
}

void RecordingServer::onStationGone(uint32_t socket)
{
    if (!controls_) return;
    for (const CameraControls::Reply& reply : controls_->onDisconnected(socket))
        placeRing(CmdDeviceCommand, commandRecord(reply.record), 0, reply.socket);
}

void RecordingServer::streamPictures()
{
    if (controls_) controls_->tick();
    const ServerSetup setup = this->setup();
    for (uint8_t camera = 1; camera <= 32; ++camera)
        if (setup.cameras[camera - 1].enabled
            && (modem_ ? requested_[camera] : transport_->clientTable().anySubscribed(camera)))
            pushPicture(camera, options_.streamSize, 0);
}

bool RecordingServer::setSilent(bool silent)
{
    // Silence needs manual ticks; with a timer it is refused.
    if (options_.tickMs != 0) return false;
    bool ok = false;
    invoke([&] {
        silent_ = silent;
        silentUntilConnection_ = false;
        // Clearing silence sends at once what waited.
        flush();
        ok = true;
    });
    return ok;
}

bool RecordingServer::silentUntilNextConnection()
{
    if (options_.tickMs != 0) return false;
    bool ok = false;
    invoke([&] {
        // The next connection event clears both flags and flushes.
        silent_ = true;
        silentUntilConnection_ = true;
        ok = true;
    });
    return ok;
}

bool RecordingServer::closeConnections()
{
    bool ok = false;
    invoke([&] {
        // ok stays false for a modem.
        if (!transport_) return; // TCP only
        const uint16_t port = port_.load();
        transport_->finish();
        // What the closed connections posted before they closed is handled now, not after the
        // server listens again.
        while (loop_->pumpOne(0)) { }
        std::set<uint32_t> gone;
        {
            std::lock_guard<std::mutex> hold(lock_);
            gone.swap(stations_);
            loggedOn_.clear();
        }
        for (uint32_t s : gone) {
            Received r;
            r.kind = Received::Disconnected;
            r.socket = s;
            record(r);
        }
        // The same port is listened on again, also when the options asked for any free port.
        ok = listen(port);
    });
    return ok;
}

} // namespace qz::peers

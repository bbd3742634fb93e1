// The dial-up transport: the common frame, slot and event model over a Hayes modem's serial
// port. Telephony (lines, dialling, call states, release) runs on the caller's thread; one serial
// worker thread per open port follows the modem's answers while a call is being set up, then runs
// the stop-and-wait link layer (ACK, NACK, ENQ) and the pull model by which images travel. The
// exports of libqzCNX32.so drive one instance; tests make their own.
#pragma once

#include "platform/messaging/MessageLoop.h"
#include "platform/paths/Paths.h"
#include "platform/registry/Registry.h"
#include "platform/serial/SerialPort.h"
#include "platform/telephony/Hayes.h"
#include "platform/telephony/LineConfig.h"
#include "platform/telephony/LineDialogs.h"
#include "transport/common/EventTexts.h"
#include "transport/common/FrameReceiver.h"
#include "transport/common/SlotTable.h"

#include <atomic>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace qz {

class ModemTransport : private EventSink, private FrameObserver {
public:
    struct Options {
        const Clock* clock = &steadyClock();
        SerialDevices* devices = &systemSerialDevices();
        LineDirectory* lines = &systemLineDirectory();
        LineDialogs* dialogs = nullptr; // none: the dialogs confirm nothing
        fs::path settingsFolder; // the registry stand-in; empty: the process's settings
        ImageCodec* codec = nullptr;
        // One round of the caller's messages while an export waits; none: a short pause.
        std::function<void()> pump;
        int turnMs = 20; // the worker's longest wait for bytes when it has nothing to do
        bool lowPriority = true;
    };
    enum Mode : int32_t { ModeAnswer = 1, ModeDial = 2, ModeTelephonyOnly = 9 };
    static constexpr uint64_t kReplyWaitMs = 10000;
    static constexpr uint64_t kEnquiryWaitMs = 3000;
    static constexpr int kEnquiries = 3;
    static constexpr uint64_t kLineReplyLimitMs = 30000;
    static constexpr uint64_t kAnswerDelayMs = 1000;
    static constexpr uint64_t kGuardMs = 1100; // silence around the escape sequence
    static constexpr uint64_t kHangupWaitMs = 1000;
    static constexpr uint64_t kAskAgainMs = 1000; // after a picture was given up
    // Longer than a modem can be set to wait for carrier (S7 at most 255 s).
    static constexpr uint64_t kDialLimitMs = 300000;

    ModemTransport();
    explicit ModemTransport(Options options);
    ~ModemTransport() override;
    ModemTransport(const ModemTransport&) = delete;
    ModemTransport& operator=(const ModemTransport&) = delete;

    bool loaded() const { return slots_.allocated(); }
    uint32_t eventMessage() const { return eventMessage_; }

    // The exports. Those that drive the line run on one thread at a time: called from another
    // thread while one of them runs (and waits, dispatching its caller's messages) they refuse
    // (0); the thread that runs it may call them again from what it dispatches.
    int16_t initiate(QZ_HWND window, int32_t line, int32_t rings, int32_t mode, int32_t txEvents);
    int16_t finish(); // CloseTapi
    int16_t dialCall(int32_t line, int32_t dialMode, const char* number);
    int16_t hangupCall(int32_t line);
    int16_t getNameDevice(int32_t line, char* name);
    int16_t configureDevice(QZ_HWND owner, int32_t line);
    int16_t configureDial(QZ_HWND owner, int32_t line, const char* address, char* dialMode);
    int16_t sendData(const OutgoingMessage& m);
    int16_t getData(uint16_t command, uint16_t slot, uint8_t* out, uint32_t* length);

    // For tests.
    bool linkUp() const { return linkUp_.load(); }
    bool callInProgress() const { return callInProgress_.load(); }
    bool workerRunning() const { return alive_.load(); }
    const ReceiveStats& receiveStats() const { return receiver_.stats(); }
    SlotTable& slots() { return slots_; }

private:
    enum class Phase : uint8_t { Dialling, Data };
    enum TxKind : int { TxData = 0, TxAck = 1, TxNack = 2, TxEnq = 3, TxAnswer = 6 };

    void PostTransportEvent(uint16_t code, intptr_t detail) override;
    void onFrame(const FrameOutcome& outcome, const RxContext& ctx) override;

    // Telephony (caller's thread).
    bool StartTapi();
    int16_t CloseTapi();
    bool ReleaseCall();
    bool OpenLineAndCall(int32_t line, char dialMode, const std::string& number, int32_t mode);
    bool DialInSegments(const LineConfig& config, char dialMode, const std::string& number);
    bool OpenDataPort(int32_t mode, std::unique_ptr<SerialPort> port);
    bool LoadDeviceConfig(int32_t line);
    bool lineConfigOf(int32_t line, LineConfig& config) const;
    Registry registry() const;
    bool saveConfig(const LineConfig& config);
    // Writes a command and waits (pumping) for the modem's final answer, at most 30 s; a time-out
    // is reported as a failed operation (7003).
    HayesResult AwaitLineReply(SerialPort& port, const std::string& command);
    void finishRelease();
    void clearLinkState();
    void reapWorker();
    void pumpCaller();

    // The serial link layer.
    bool OpenSerialPort(std::unique_ptr<SerialPort> port, int32_t mode, Phase phase);
    void CloseSerialPort();
    void SerialIoThread();
    bool PollModemStatus(); // true when carrier went
    int TransmitNextFrame(int kind);
    int ReceiveFrames(bool& readSome);
    void dialling(bool& readSome);
    void enterData(std::span<const uint8_t> rest);
    void dropMessageInProgress();
    void askAgainSoon();
    bool carrierGone(); // true when the worker leaves
    bool writeFrame(size_t size);
    void handleReceived();
    void hangUpPort(SerialPort& port, bool pumping);
    void workerRelease(uint16_t event);

    Options options_;
    const uint32_t eventMessage_;
    std::recursive_mutex exports_;
    SlotTable slots_;
    FrameReceiver receiver_;
    ReceiveBuffer rx_;
    std::unique_ptr<uint8_t[]> tx_;

    // Set by initiate.
    QZ_HWND window_ = 0;
    bool txEvents_ = false;
    uint8_t rings_ = 0;
    int32_t mode_ = 0;

    // Telephony state (caller's thread).
    bool tapiStarted_ = false;
    bool closing_ = false;
    std::vector<LineConfig> lineList_;
    LineConfig config_;
    bool configLoaded_ = false;
    std::atomic<bool> callInProgress_ { false };
    std::atomic<bool> releasing_ { false };

    // The port and its worker. The caller's thread touches the port only while no worker runs.
    std::unique_ptr<SerialPort> port_;
    std::thread worker_;
    std::atomic<bool> running_ { false };
    std::atomic<bool> alive_ { false };
    std::atomic<bool> workEnabled_ { false };
    std::atomic<bool> inStep_ { false };
    std::atomic<bool> releaseAsked_ { false }; // the worker found the call over
    std::atomic<bool> callGone_ { false }; // from the event that says so until the release
    std::atomic<bool> linkUp_ { false };
    std::atomic<bool> carrier_ { false };

    // Worker only (cleared while no worker runs).
    Phase phase_ = Phase::Data;
    bool answerMode_ = false;
    uint64_t answerAt_ = 0; // when the auto-answer command goes out; 0 once sent
    uint32_t status_ = 0;
    bool statusRead_ = false;
    HayesReader hayes_;
    bool answered_ = false; // answer mode: the modem said CONNECT
    bool ringback_ = false; // the far end of a dialled call rang
    uint64_t dialSince_ = 0; // when the worker began to follow the dial
    uint16_t sending_ = 0; // slot of the message in progress
    bool moreChunks_ = false;
    uint32_t chunkOffset_ = 0;
    uint64_t deadline_ = 0;
    int enquiries_ = 0;
    uint16_t requested_ = 0; // camera of the pending request from the peer
    uint64_t heldSince_ = 0; // an image waits with its slot held for the peer's next request
    uint64_t askAgainAt_ = 0; // when cameras whose picture was given up are asked for again
    uint64_t askedCameras_ = 0; // bit n: camera n was asked for and not stopped since
    bool saidNoCarrier_ = false; // the modem said the call is lost
    bool ackNeeded_ = false;
    bool wrote_ = false; // a frame went out this turn
};

} // namespace qz

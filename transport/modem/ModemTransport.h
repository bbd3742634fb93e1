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
#include "transport/modem/ModemLink.h"
#include "transport/modem/ModemTelephony.h"
#include "transport/modem/SerialWorker.h"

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
    static constexpr uint64_t kReopenMs = 1000; // answer mode: looks for a port that went away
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
    bool linkUp() const { return serial_.linkUp.load(); }
    bool callInProgress() const { return tapi_.callInProgress.load(); }
    bool workerRunning() const { return serial_.alive.load(); }
    const ReceiveStats& receiveStats() const { return link_.receiver.stats(); }
    SlotTable& slots() { return slots_; }

private:
    using Phase = LinePhase;
    enum TxKind : int { TxData = 0, TxAck = 1, TxNack = 2, TxEnq = 3, TxAnswer = 6 };

    void PostTransportEvent(uint16_t code, intptr_t detail) override;
    void pumpCaller();

    // Telephony (caller's thread) and the modem's words while a call is set up: ModemTelephony.cpp.
    bool StartTapi();
    int16_t CloseTapi();
    bool ReleaseCall();
    void finishRelease();
    void reapWorker();
    bool OpenLineAndCall(int32_t line, char dialMode, const std::string& number, int32_t mode);
    bool DialInSegments(const LineConfig& config, char dialMode, const std::string& number);
    bool OpenDataPort(int32_t mode);
    // A port on the device with a modem ready on it; none when it cannot be opened or has none.
    std::unique_ptr<SerialPort> openReadyPort(const std::string& device, const SerialSettings& settings);
    bool LoadDeviceConfig(int32_t line);
    bool lineConfigOf(int32_t line, LineConfig& config) const;
    Registry registry() const;
    bool saveConfig(const LineConfig& config);
    // Writes a command and waits (pumping) for the modem's final answer, at most 30 s; a time-out
    // is reported as a failed operation (7003).
    HayesResult AwaitLineReply(SerialPort& port, const std::string& command);
    void hangUpPort(SerialPort& port, bool pumping);
    void dialling(bool& readSome);
    void enterData(std::span<const uint8_t> rest);

    // The serial worker: SerialWorker.cpp.
    bool OpenSerialPort(std::unique_ptr<SerialPort> port, int32_t mode, Phase phase);
    void CloseSerialPort();
    void SerialIoThread();
    bool PollModemStatus(); // true when carrier went
    bool carrierGone(); // true when the worker leaves
    bool portGone(); // true when the worker leaves
    void reopenPort();
    void linkDown(); // the end of a link that was up is told (6003 with 0)
    void workerRelease(uint16_t event);

    // The link layer: ModemLink.cpp.
    void clearLinkState();
    int TransmitNextFrame(int kind);
    int ReceiveFrames(bool& readSome);
    void handleReceived();
    void gatePictures();
    bool modemSaidNoCarrier();
    void onFrame(const FrameOutcome& outcome, const RxContext& ctx) override;
    void dropMessageInProgress();
    void askAgainSoon();
    bool writeFrame(size_t size);

    Options options_;
    const uint32_t eventMessage_;
    std::recursive_mutex exports_;
    SlotTable slots_;

    // Set by initiate.
    QZ_HWND window_ = 0;
    bool txEvents_ = false;
    uint8_t rings_ = 0;
    int32_t mode_ = 0;

    TelephonyState tapi_;
    CallProgress call_;
    SerialWorkerState serial_;
    ModemLinkState link_;
};

} // namespace qz

// The capture side of the library: up to 16 connected capture devices, each serving up to 16
// cameras through its board's multiplexer; the frame intake on the devices' threads, the hidden
// capture window that completes each frame, switches the multiplexer and reports video loss,
// the newest frame of each camera, picture settings and motion detection.
//
// Threads: frames arrive on the backend's threads; the capture window runs on its loop's thread;
// the routines run on the caller's thread. A channel's pending flag hands its frame between them.
#pragma once

#include "capture/BoardTable.h"
#include "capture/CaptureLoop.h"
#include "capture/CaptureSettings.h"
#include "capture/DecoderControl.h"
#include "capture/MotionDetector.h"
#include "capture/VideoWindow.h"
#include "platform/capture/CaptureBackend.h"
#include "platform/registers/DecoderRegisters.h"

#include <array>
#include <atomic>
#include <memory>
#include <mutex>
#include <span>
#include <string>

namespace qz {

struct CaptureEnvironment {
    std::shared_ptr<CaptureBackend> backend;
    std::shared_ptr<DecoderRegisters> registers;
    fs::path settingsFolder;
    std::shared_ptr<CaptureLoop> loop;
    const Clock* clock = &steadyClock();
    fs::path snapshotFolder; // stands for "c:\didavod\"
    VideoWindowFactory videoWindows = {}; // none: devices have no video window
};

// The machine's devices and boards, the process's settings folder, a thread for the capture
// window, and "c:\didavod\" as the program's drive table translates it.
CaptureEnvironment systemCaptureEnvironment();

// Messages of the capture window.
constexpr uint32_t kMsgFrameOfSlot0 = 0x8001; // + slot
constexpr uint32_t kMsgWebSnapshot = 0x8032;
constexpr uint32_t kMsgActivateApp = 0x001C;
// Events posted to the notify window with "Message_qzWDM32".
constexpr uintptr_t kEventVideoLost = 7000;
constexpr uintptr_t kEventVideoPresent = 7001;

enum class CaptionMode : uint8_t { None = 0, Bitmap = 1, Jpeg = 2, Both = 3 };

class CaptureDriver {
public:
    explicit CaptureDriver(CaptureEnvironment env);
    ~CaptureDriver();
    CaptureDriver(const CaptureDriver&) = delete;
    CaptureDriver& operator=(const CaptureDriver&) = delete;

    // Which register-access library serves the boards (never 0 here: every connection may try).
    static constexpr uint8_t kRegisterLibraryKind = 99;

    // `ownerWindow` owns the device's video window (0: none).
    int16_t connect(QZ_HWND notifyWindow, QZ_HWND ownerWindow, int device, char* nameOut, QZ_HWND statsWindow,
        QZ_HWND* captureWindow, std::span<const uint8_t, kBoardTableSize> boardTable);
    int16_t disconnect(int device);
    void pauseAll();
    void runAll();
    int16_t nameOfInput(int inputNumber, char* nameOut);

    int16_t updateBoardTable(std::span<const uint8_t, kBoardTableSize> boardTable);
    void setChannel(int camera, int enable, QZ_HWND dc, int drawFlag, uint16_t y, uint16_t x, uint16_t height,
        uint16_t width);
    int16_t selectCamera(int camera, int mode);

    // bitmapSize and jpegSize may be null when their output is.
    int16_t getImage(int camera, uint8_t* bitmapOut, uint8_t* jpegOut, uint32_t* bitmapSize, uint32_t* jpegSize,
        int quality, int captionMode, const char* topText, const char* bottomText);
    uint16_t moveDetect(int camera, std::span<const uint8_t> bitmap, const MotionZones& zones);

    CaptureSettings& settings() { return settings_; }

    // The frame intake of a slot (the backend's thread); no bytes: the device failed to give one.
    void intake(int slot, std::span<const uint8_t> frame);
    // The capture window's procedure.
    intptr_t captureWindowProc(QZ_HWND w, uint32_t msg, uintptr_t wParam, intptr_t lParam);

    QZ_HWND captureWindow() const { return captureWindow_.load(); }
    int connectedDevices() const { return connectedCount_; }
    uint32_t eventMessage() const { return eventMessage_; }
    char statusLetter() const { return statusLetter_.load(); }
    uint32_t droppedFrames(int slot) const;

private:
    struct ChannelRecord {
        std::atomic<int32_t> enabled { 0 };
        std::atomic<int32_t> pending { 0 };
        std::atomic<int32_t> signal { 0 };
        std::atomic<int32_t> newFrame { 0 };
        std::atomic<uint8_t*> frame { nullptr };
        std::unique_ptr<uint8_t[]> frameStore; // owns `frame`; changed under the slot's lock
        size_t capacity = 0;
        std::atomic<uint32_t> frameBytes { 0 };
        // The drawing target, under the slot's lock.
        QZ_HWND displayDc = 0;
        int32_t drawFlag = 0;
        uint16_t displayY = 0, displayX = 0, displayHeight = 0, displayWidth = 0;
    };
    struct DeviceSlot {
        std::mutex m;
        std::unique_ptr<CaptureStream> stream;
        std::unique_ptr<VideoWindow> videoWindow; // shows the stream's frames; ends after it
        std::atomic<bool> connected { false };
        int boardType = 0;
        bool drawDibOpen = false;
        std::array<uint8_t, 40> frameHeader {};
        std::atomic<size_t> frameSize { 0 };
        std::atomic<int> enabledCount { 0 };
        std::atomic<int> currentChannel { 0 };
        std::atomic<int> grabbedChannel { 0 };
        std::atomic<int> rejectCount { 0 };
        std::atomic<int> paused { 0 };
        std::atomic<QZ_HWND> statsWindow { 0 };
        std::atomic<uint32_t> droppedFrames { 0 };
        int statsFrameCounter = 0; // the capture window's
        uint64_t statsTick = 0;
        std::array<ChannelRecord, kChannelsPerSlot> channels;
    };
    struct Tables {
        BoardTable board;
        CameraMap map;
    };

    Tables tables() const;
    bool allocateFrame(DeviceSlot& s, ChannelRecord& r);
    // Clears a record's flags, frame length and drawing target (not its buffer).
    static void clearRecord(ChannelRecord& r);
    // What a disconnection frees: the frame buffers of the slot's channels.
    void freeFrames(DeviceSlot& s);
    bool passesSyncFilter(std::span<const uint8_t> frame, const uint8_t* stored) const;
    // `lost`: the device failed to give the slot's frame.
    void processFrame(int slot, bool lost);
    void updateStats(DeviceSlot& s, uint32_t frameBytes);
    void webSnapshot(uintptr_t wParam, const uint8_t* bitmap);
    void post(uintptr_t event, int camera);

    CaptureEnvironment env_;
    CaptureSettings settings_;
    DecoderControl decoder_;
    const uint32_t eventMessage_;

    mutable std::mutex tablesLock_;
    Tables tables_;

    std::array<DeviceSlot, kDeviceSlots> slots_;
    int connectedCount_ = 0;
    bool registersOpen_ = false;
    std::atomic<QZ_HWND> captureWindow_ { 0 };
    std::atomic<QZ_HWND> notifyWindow_ { 0 };
    std::atomic<int> statsFrameCount_ { 30 };
    std::atomic<char> statusLetter_ { 'E' };

    std::mutex motionLock_;
    MotionDetector motion_;
};

} // namespace qz

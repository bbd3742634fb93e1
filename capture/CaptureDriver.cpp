/*
 * Drives the capture devices that the caller's board table describes. connect parses the table,
 * picks the first device name that matches the entry, sizes that slot's frame buffers and opens a
 * stream; the first connection also opens the registers and creates the one capture window that
 * every slot posts to. intake runs on the stream's callback: it claims the slot's current channel
 * through its pending flag, copies the pixels in and posts a per-slot message. processFrame then
 * runs on the window, writes the header, tracks the signal, moves on to the next channel and
 * releases the claim. getImage claims the same flag under the slot's lock.
 */
#include "capture/CaptureDriver.h"

#include "capture/BoardInputs.h"
#include "capture/StillImage.h"
#include "platform/draw/DrawTarget.h"
#include "platform/imaging/FileBytes.h"
#include "platform/imaging/PackedBitmap.h"
#include "platform/imaging/Text.h"
#include "platform/paths/Paths.h"
#include "platform/registry/Registry.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <utility>
#include <vector>

namespace qz {
namespace {

// Callers' name buffers are taken to hold 100 bytes; copyName zero-fills all of them and copies at
// most 99, so the name always ends in a zero byte.
constexpr int kNameOutputSize = 100;
// After this many rejections in a row, a frame that fails the sync filter is taken anyway, so a
// channel whose picture keeps changing still updates.
constexpr int kAcceptAfterRejects = 8;
// wParam of a frame message whose frame the device failed to give: the channel's signal is lost.
constexpr uintptr_t kFrameLost = 1;

// A null output is ignored, and a longer name is cut at 99 bytes.
void copyName(const std::string& name, char* out)
{
    if (!out) return;
    std::memset(out, 0, kNameOutputSize);
    std::memcpy(out, name.data(), std::min<size_t>(name.size(), kNameOutputSize - 1));
}

struct Resolution {
    int width, height;
};
// Indexed by the board table's resolution byte 0 to 5; connect refuses any value above 5 before it
// indexes this array.
constexpr Resolution kResolutions[] = { { 320, 240 }, { 640, 240 }, { 640, 480 }, { 384, 288 }, { 768, 288 },
    { 768, 576 } };

// Builds a 40-byte little-endian header: its own size at 0, width at 4, height at 8, 1 at 12, 24
// at 14 and width*height*3 at 20. For 640 x 480 the field at 20 is 921,600.
std::array<uint8_t, 40> frameHeaderOf(int width, int height)
{
    std::array<uint8_t, 40> h {};
    auto put32 = [&](size_t at, uint32_t v) {
        for (int i = 0; i < 4; ++i)
            h[at + size_t(i)] = uint8_t(v >> (8 * i));
    };
    put32(0, 40);
    put32(4, uint32_t(width));
    put32(8, uint32_t(height));
    h[12] = 1;
    h[14] = 24;
    put32(20, uint32_t(width * height * 3));
    return h;
}

// Board types whose GPIO pins 8-15 are driven at connection and whose GPIO data byte 0 keeps
// the camera across connections.
bool keepsGpioCamera(int boardType)
{
    return (boardType >= 1 && boardType <= 4) || boardType == 9 || boardType == 17;
}

// Reads back the image-size field that frameHeaderOf wrote at offset 20.
uint32_t imageSizeOf(const std::array<uint8_t, 40>& h)
{
    return uint32_t(h[20]) | uint32_t(h[21]) << 8 | uint32_t(h[22]) << 16 | uint32_t(h[23]) << 24;
}

} // namespace

CaptureEnvironment systemCaptureEnvironment()
{
    CaptureEnvironment env;
    env.backend = systemCaptureBackend();
    env.registers = boardRegisters();
    env.settingsFolder = processRegistry().folder();
    env.loop = threadCaptureLoop();
    env.clock = &steadyClock();
    const auto paths = processPaths();
    // The translated path of the fixed folder, or the program folder's didavod when translate
    // gives no value.
    env.snapshotFolder = paths->translate("c:\\didavod\\").value_or(paths->programDir() / "didavod");
    env.videoWindows = qtVideoWindow;
    return env;
}

// eventMessage_ is registered once here by name; post sends every transport event to the notify
// window with it.
CaptureDriver::CaptureDriver(CaptureEnvironment env)
    : env_(std::move(env))
    , settings_(Registry(env_.settingsFolder))
    , decoder_(env_.registers, settings_)
    , eventMessage_(qzRegisterWindowMessage("Message_qzWDM32"))
{
}

// Streams stop first, so no frame callback is still reaching the window or the registers while
// they are torn down.
CaptureDriver::~CaptureDriver()
{
    for (DeviceSlot& s : slots_)
        if (s.stream) s.stream->stop();
    if (QZ_HWND w = captureWindow_.exchange(0)) env_.loop->destroyWindow(w);
    if (registersOpen_) env_.registers->close();
}

// A copy taken under the lock: callers then use a board table and map that belong together without
// holding tablesLock_.
CaptureDriver::Tables CaptureDriver::tables() const
{
    std::lock_guard lock(tablesLock_);
    return tables_;
}

uint32_t CaptureDriver::droppedFrames(int slot) const
{
    // A slot out of 0 to 15 reads as no dropped frames.
    return slot >= 0 && slot < kDeviceSlots ? slots_[size_t(slot)].droppedFrames.load() : 0;
}

int16_t CaptureDriver::updateBoardTable(std::span<const uint8_t, kBoardTableSize> bytes)
{
    std::lock_guard lock(tablesLock_);
    tables_.board = BoardTable::parse(bytes);
    // The map is rebuilt from the new table, and the number of cameras it entered is returned.
    return int16_t(tables_.map.build(tables_.board));
}

// Buffers only grow: a buffer already large enough is kept. A new one is zero-filled and published
// with release order, so intake's acquire load sees it complete. Returns false only when the
// allocation fails.
bool CaptureDriver::allocateFrame(DeviceSlot& s, ChannelRecord& r)
{
    const size_t size = s.frameSize.load();
    if (size == 0 || r.capacity >= size) return true; // a slot not connected sizes its buffers later
    auto store = std::unique_ptr<uint8_t[]>(new (std::nothrow) uint8_t[size]());
    if (!store) return false;
    r.frame.store(store.get(), std::memory_order_release);
    r.frameStore = std::move(store);
    r.capacity = size;
    return true;
}

int16_t CaptureDriver::connect(QZ_HWND notifyWindow, QZ_HWND ownerWindow, int device, char* nameOut,
    QZ_HWND statsWindow, QZ_HWND* captureWindow, std::span<const uint8_t, kBoardTableSize> boardTable)
{
    // Every connection first takes the caller's table, and the camera map is rebuilt from it,
    // before the device is looked up in it.
    updateBoardTable(boardTable);
    const BoardTable t = tables().board;
    const int slotIndex = t.slotOf(device);
    if (slotIndex < 0) return -1;
    DeviceSlot& s = slots_[size_t(slotIndex)];
    if (s.connected) return -1; // disconnect first
    const int type = t.boardType[size_t(device)];
    const int input = t.inputNumber[size_t(device)];
    const int resolution = t.resolution[size_t(device)];
    // The resolution byte is unsigned, so only the upper bound needs checking before it indexes
    // kResolutions.
    if (!servedBoardType(type) || resolution > 5) return -1;

    bool openedRegisters = false;
    // Closes the registers only when this call opened them, so a failed second connection leaves
    // the first one's registers open.
    auto fail = [&](int16_t code) {
        if (openedRegisters) {
            env_.registers->close();
            registersOpen_ = false;
        }
        return code;
    };
    uint8_t gpioCamera = 0;
    // Board type 0 has no registers, so the stats caption uses a fixed count of 30 frames.
    if (type == 0) {
        statsFrameCount_ = 30;
    } else {
        // Registers are opened and the adjustments loaded only by the first connection; later ones
        // share them until the last disconnection.
        if (connectedCount_ == 0) {
            if (!env_.registers->open()) return -2;
            openedRegisters = registersOpen_ = true;
            settings_.loadAdjustments();
        }
        // The camera in the GPIO low nibble is read now and selected again after the initial
        // register block, at the end of the connection.
        if (keepsGpioCamera(type)) {
            decoder_.driveHighGpioPins(slotIndex);
            gpioCamera = decoder_.gpioLowNibble(slotIndex);
        }
    }

    const auto names = env_.backend->deviceNames();
    size_t found = names.size();
    // The loop stops at the first name that the board type accepts for this input number.
    for (size_t i = 0; i < names.size() && found == names.size(); ++i)
        if (acceptsBoardInput(type, input, names[i])) found = i;
    if (found == names.size()) return fail(-2);
    copyName(names[found], nameOut);

    const Resolution res = kResolutions[resolution];
    // Every resolution shows a 4:3 scene; 640 x 240 and 768 x 288 are one field of it.
    const CaptureFormat format { res.width, res.height, settings_.frameRate(resolution), 4, 3 };
    {
        std::lock_guard lock(s.m);
        s.frameHeader = frameHeaderOf(res.width, res.height);
        // Room for 24-bit pixels plus 1,024 bytes for the header: 640 x 480 gives 921,600 + 1,024
        // = 922,624 bytes.
        s.frameSize = size_t(res.width) * size_t(res.height) * 3 + 1024;
        // Channels left enabled by an earlier connection get buffers of the new size now, so they
        // receive frames at once.
        for (ChannelRecord& r : s.channels)
            if (r.enabled && !allocateFrame(s, r)) return fail(-1);
    }
    // Made before the stream, so that it outlives every frame the stream hands on.
    std::unique_ptr<VideoWindow> video = env_.videoWindows ? env_.videoWindows(ownerWindow) : nullptr;
    auto stream = env_.backend->open(
        found, format, [this, slotIndex, shown = video.get(), res](std::span<const uint8_t> frame) {
            if (shown) shown->show(frame, res.width, res.height);
            intake(slotIndex, frame);
        });
    if (!stream) return fail(-1);

    s.statsWindow = statsWindow;
    s.statsTick = env_.clock->nowMs();
    s.statsFrameCounter = 0;
    notifyWindow_ = notifyWindow;
    // Only the first connection creates the capture window; every slot's frame messages go to that
    // one window.
    if (connectedCount_ == 0) {
        const QZ_HWND w = env_.loop->createWindow([this](QZ_HWND hw, uint32_t msg, uintptr_t wp, intptr_t lp) {
            return captureWindowProc(hw, msg, wp, lp);
        });
        if (!w) return fail(-1);
        captureWindow_ = w;
        if (captureWindow) *captureWindow = w;
    }
    s.boardType = type;
    s.stream = std::move(stream);
    s.videoWindow = std::move(video);
    s.connected = true;
    s.drawDibOpen = true;
    ++connectedCount_;

    if (hasRegisters(type)) {
        // statsFrameCount_ is shared by all slots, so the last connection with registers sets the
        // stats interval for all of them.
        statsFrameCount_ = decoder_.writeInitialBlock(slotIndex, t.videoFormat[size_t(device)], resolution);
        if (keepsGpioCamera(type)) selectCamera(gpioCamera, 1);
    }
    // A stream that will not start undoes the whole connection through disconnect, which counts
    // the slot down and may close the registers and the window.
    if (!s.stream->start()) {
        disconnect(device);
        return -1;
    }
    // Success returns the table's input number, which is never negative, unlike the -1 and -2
    // failures.
    return int16_t(input);
}

// Clears the delivery state and drawing target of a channel being disabled; its buffer is kept for
// a later enable.
void CaptureDriver::clearRecord(ChannelRecord& r)
{
    r.pending = 0;
    r.signal = 0;
    r.newFrame = 0;
    r.frameBytes = 0;
    r.displayDc = 0;
    r.drawFlag = 0;
    r.displayY = r.displayX = r.displayHeight = r.displayWidth = 0;
}

void CaptureDriver::freeFrames(DeviceSlot& s)
{
    std::lock_guard lock(s.m);
    // The caller's channels stay enabled with their drawing targets, so that a reconnection
    // delivers to them at once; only what belonged to the gone frames is cleared. A frame still
    // waiting for a capture window that has gone would otherwise hold its channel for ever.
    for (ChannelRecord& r : s.channels) {
        r.pending = 0;
        r.newFrame = 0;
        r.frameBytes = 0;
        r.frame.store(nullptr);
        r.frameStore.reset();
        r.capacity = 0;
    }
    s.paused = 0;
    s.statsWindow = 0;
    s.frameSize = 0; // the next connection sizes the buffers for its format
}

int16_t CaptureDriver::disconnect(int device)
{
    const BoardTable t = tables().board;
    const int slotIndex = t.slotOf(device);
    if (slotIndex < 0) return 0;
    DeviceSlot& s = slots_[size_t(slotIndex)];
    if (!s.connected) return 0; // never connected: nothing to free, nothing to count down
    const int type = s.boardType;
    // The GPIO camera is read while the slot is still connected, so the same camera can be
    // selected again after the stream goes.
    const uint8_t gpioCamera = keepsGpioCamera(type) ? decoder_.gpioLowNibble(slotIndex) : 0;

    // After stop no frame arrives; the capture window skips a slot that is not connected.
    s.stream->stop();
    s.connected = false;
    s.stream.reset();
    s.videoWindow.reset();
    if (hasRegisters(type)) selectCamera(gpioCamera, 1);
    freeFrames(s);
    {
        std::lock_guard lock(motionLock_);
        // Motion state is dropped for every camera on any disconnection, not only for this slot's
        // cameras.
        motion_.clear();
    }
    --connectedCount_;
    if (connectedCount_ == 0) {
        if (registersOpen_) {
            env_.registers->close();
            registersOpen_ = false;
        }
        if (QZ_HWND w = captureWindow_.exchange(0)) env_.loop->destroyWindow(w);
    }
    // Returns 1 only for the first disconnection after a connection; drawDibOpen is set again only
    // by connect.
    const bool closed = std::exchange(s.drawDibOpen, false);
    return closed ? 1 : 0;
}

void CaptureDriver::pauseAll()
{
    for (DeviceSlot& s : slots_) {
        if (!s.connected) continue;
        // A paused slot's frames are released unprocessed in processFrame until runAll clears the
        // flag.
        s.paused = 1;
        s.stream->stop();
    }
}

void CaptureDriver::runAll()
{
    for (DeviceSlot& s : slots_) {
        if (!s.connected) continue;
        s.paused = 0;
        // runAll ignores a stream that fails to start again.
        s.stream->start();
    }
}

// Copies the first device name that is that input on any board type; -1 when no device has such a
// name.
int16_t CaptureDriver::nameOfInput(int inputNumber, char* nameOut)
{
    for (const std::string& name : env_.backend->deviceNames()) {
        if (isBoardInput(inputNumber, name)) {
            copyName(name, nameOut);
            return 0;
        }
    }
    return -1;
}

int16_t CaptureDriver::selectCamera(int camera, int mode)
{
    const Tables t = tables();
    return decoder_.selectCamera(t.board, t.map, camera, mode);
}

// Display fields are stored whether the channel is enabled or not. Enabling the first channel
// makes it current and selects its camera; disabling down to one channel makes the lowest
// remaining one current. For example, with channels 2 and 5 enabled, disabling 5 makes 2 current.
void CaptureDriver::setChannel(int camera, int enable, QZ_HWND dc, int drawFlag, uint16_t y, uint16_t x,
    uint16_t height, uint16_t width)
{
    const Tables t = tables();
    const DeviceChannel dcn = cameraToDeviceChannel(t.board, t.map, camera);
    if (dcn.device == 0) return;
    // slotOf is known to be valid here, because cameraToDeviceChannel returned no device for a
    // device without a slot.
    DeviceSlot& s = slots_[size_t(t.board.slotOf(dcn.device))];
    ChannelRecord& r = s.channels[size_t(dcn.channel)];
    const bool registers = t.board.boardType[size_t(dcn.device)] != 0;
    // Selection goes through the decoder after the lock is released, so the register write does
    // not run under the slot's lock.
    int select = -1; // the camera to select once the slot's lock is released
    {
        std::lock_guard lock(s.m);
        r.displayDc = dc;
        r.drawFlag = drawFlag;
        r.displayY = y;
        r.displayX = x;
        r.displayHeight = height;
        r.displayWidth = width;
        if (enable == 1) {
            // A failed allocation leaves the channel disabled, but the display fields written
            // above stay.
            if (!allocateFrame(s, r)) return;
            if (!r.enabled) {
                if (++s.enabledCount == 1) {
                    s.currentChannel = dcn.channel;
                    if (registers) select = camera;
                }
                r.pending = 0;
                r.enabled = 1;
            }
        } else if (enable == 0 && r.enabled) {
            r.enabled = 0;
            // Only a drop to exactly one channel moves currentChannel here; with two or more,
            // processFrame's rotation moves it.
            if (--s.enabledCount == 1) {
                for (int c = 0; c < kChannelsPerSlot; ++c) {
                    if (s.channels[size_t(c)].enabled) {
                        s.currentChannel = c;
                        break;
                    }
                }
                if (registers)
                    select = deviceChannelToCamera(t.board, t.map, t.board.slotOf(dcn.device), s.currentChannel);
            }
            clearRecord(r);
        }
    }
    if (select >= 0) decoder_.selectCamera(t.board, t.map, select, 0);
}

// Compares three windows, each 10% of the frame, with the channel's stored previous frame,
// sampling every third byte. A window fails when more than 80% of its samples differ by over 5.
// For 921,600 bytes: d = 92,160, 30,720 samples, limit 24,576, and the windows start at 0, 414,720
// and 829,440.
bool CaptureDriver::passesSyncFilter(std::span<const uint8_t> frame, const uint8_t* stored) const
{
    const size_t length = frame.size();
    const size_t d = length * 10 / 100;
    const size_t limit = d / 3 - (d / 3) * 20 / 100;
    for (size_t start : { size_t(0), length - length * 55 / 100, length - d }) {
        size_t changed = 0;
        for (size_t e = start; e < start + d; e += 3)
            if (std::abs(int(frame[e]) - int(stored[e])) > 5) ++changed;
        if (changed > limit) return false;
    }
    return true;
}

void CaptureDriver::intake(int slotIndex, std::span<const uint8_t> frame)
{
    DeviceSlot& s = slots_[size_t(slotIndex)];
    // With no channel enabled, frames are ignored before any claim is made.
    if (s.enabledCount == 0) return;
    const int c = s.currentChannel;
    ChannelRecord& r = s.channels[size_t(c)];
    int32_t idle = 0;
    // Claims the channel by moving pending from 0 to 1; while processFrame or getImage still holds
    // it, the new frame is dropped.
    if (!r.pending.compare_exchange_strong(idle, 1)) return;
    // The claimed channel is kept apart from currentChannel, which processFrame advances before it
    // reads the frame.
    s.grabbedChannel = c;
    const QZ_HWND w = captureWindow_.load();
    if (frame.empty()) { // the device failed to give this frame
        // If there is no window or the post fails, the claim is released, or the channel would
        // stay pending with no message to release it.
        if (!w || !qzPostMessage(w, kMsgFrameOfSlot0 + uint32_t(slotIndex), kFrameLost, 0)) r.pending = 0;
        return;
    }
    uint8_t* buffer = r.frame.load(std::memory_order_acquire);
    // A frame longer than the channel's buffer is dropped.
    if (!buffer || kPackedBitmapHeaderSize + frame.size() > s.frameSize.load()) {
        r.pending = 0;
        return;
    }
    // The sync filter runs only when the slot cycles through more than one channel.
    if (s.enabledCount > 1) {
        if (!passesSyncFilter(frame, buffer + kPackedBitmapHeaderSize)) {
            // Dropped frames are counted only while a stats window shows them.
            if (s.statsWindow.load() != 0) ++s.droppedFrames;
            // The eighth rejection in a row falls through and is accepted, and the counter is
            // reset below.
            if (++s.rejectCount < kAcceptAfterRejects) {
                r.pending = 0;
                return;
            }
        }
        s.rejectCount = 0;
    }
    r.frameBytes = uint32_t(frame.size());
    // Pixels go after the header room; processFrame writes the header itself.
    std::memcpy(buffer + kPackedBitmapHeaderSize, frame.data(), frame.size());
    if (!w || !qzPostMessage(w, kMsgFrameOfSlot0 + uint32_t(slotIndex), 0, 0)) r.pending = 0;
}

intptr_t CaptureDriver::captureWindowProc(QZ_HWND, uint32_t msg, uintptr_t wParam, intptr_t lParam)
{
    // One message number per slot: kMsgFrameOfSlot0 + slot, for slots 0 to 15.
    if (msg >= kMsgFrameOfSlot0 && msg < kMsgFrameOfSlot0 + kDeviceSlots) {
        processFrame(int(msg - kMsgFrameOfSlot0), wParam == kFrameLost);
    } else if (msg == kMsgWebSnapshot) {
        webSnapshot(wParam, reinterpret_cast<const uint8_t*>(lParam));
    } else if (msg == kMsgActivateApp) {
        // The letter starts every stats caption.
        statusLetter_ = wParam == 1 ? 'E' : 'D';
    }
    return 0;
}

void CaptureDriver::post(uintptr_t event, int camera)
{
    // With no notify window set, events are dropped.
    if (const QZ_HWND w = notifyWindow_.load()) qzPostMessage(w, eventMessage_, event, intptr_t(camera));
}

void CaptureDriver::processFrame(int slotIndex, bool lost)
{
    DeviceSlot& s = slots_[size_t(slotIndex)];
    // Disconnection waits for a frame being completed, and a frame of a slot that has gone is
    // only released.
    std::lock_guard lock(s.m);
    // Uses the channel that intake claimed, not the current one, which may differ by now.
    const int g = s.grabbedChannel;
    ChannelRecord& r = s.channels[size_t(g)];
    // A frame of a slot that is gone or paused only gives back its claim.
    if (!s.connected || s.paused) {
        r.pending = 0;
        return;
    }
    const Tables t = tables();
    const int kind = t.board.systemKind();
    const int camera = deviceChannelToCamera(t.board, t.map, slotIndex, g);
    if (lost) {
        // A frame the device failed to give is the channel's signal lost, for as long as that
        // lasts; the next frame brings it back.
        r.signal = 0;
        post(kEventVideoLost, camera);
    } else if (kind != 0) {
        if (decoder_.videoPresent(slotIndex)) {
            if (r.signal.exchange(1) == 0) post(kEventVideoPresent, camera);
        } else {
            r.signal = 0;
            post(kEventVideoLost, camera);
        }
    } else if (r.signal.exchange(1) == 0) {
        post(kEventVideoPresent, camera);
    }

    // Round robin over enabled channels, wrapping at 16: with 2 and 5 enabled and 5 current, the
    // search runs 6 to 15, 0, 1, 2 and stops at 2.
    if (s.enabledCount > 1) {
        int next = s.currentChannel;
        for (int step = 0; step < kChannelsPerSlot; ++step) {
            next = (next + 1) % kChannelsPerSlot;
            if (s.channels[size_t(next)].enabled) break;
        }
        s.currentChannel = next;
    }
    // The next channel's camera is selected now, so the device's following frame comes from it.
    if (kind != 0)
        decoder_.selectCamera(t.board, t.map, deviceChannelToCamera(t.board, t.map, slotIndex, s.currentChannel), 0);

    // Without a signal the frame is released with no header written and nothing drawn.
    if (!r.signal) {
        r.pending = 0;
        return;
    }
    uint8_t* frame = r.frame.load();
    // The header is written only into a buffer that holds it plus width*height*3 bytes of the
    // slot's format.
    if (frame && r.capacity >= kPackedBitmapHeaderSize + imageSizeOf(s.frameHeader)) {
        std::memcpy(frame, s.frameHeader.data(), s.frameHeader.size());
        // Marks a frame for getImage, which clears the mark when it hands the frame out.
        r.newFrame = 1;
        if (r.drawFlag == 1) {
            PackedBitmapInfo info;
            if (readPackedBitmapInfo(frame, info))
                if (const auto target = findDrawTarget(r.displayDc))
                    target->stretchDraw(packedBitmapPixels(frame, info),
                        { r.displayX, r.displayY, r.displayWidth, r.displayHeight });
        }
    }
    r.pending = 0;
    // Stats are counted after the claim is released, still under the slot's lock.
    updateStats(s, r.frameBytes);
}

// Under the slot's lock.
void CaptureDriver::updateStats(DeviceSlot& s, uint32_t frameBytes)
{
    const QZ_HWND w = s.statsWindow.load();
    if (!w) return;
    // A count below 1 is treated as 1, so every frame updates the caption.
    const int count = std::max(1, statsFrameCount_.load());
    if (++s.statsFrameCounter < count) return;
    const uint64_t now = env_.clock->nowMs();
    // Frames faster than a millisecond each count as one millisecond: the figure never divides
    // by zero.
    const uint64_t perFrame = std::max<uint64_t>(1, (now - s.statsTick) / uint64_t(count));
    // For example, 30 frames over 1,000 ms give 33 ms each and show Fps 30.
    char caption[128];
    std::snprintf(caption, sizeof caption, "%c - Dst:%u - Fps:%u - Sz:%u", statusLetter_.load(),
        s.droppedFrames.load(), unsigned(1000 / perFrame), frameBytes);
    setWindowText(w, caption);
    s.statsTick = now;
    s.statsFrameCounter = 0;
}

// wParam bits 8 to 15 give the camera and bits 0 to 7 the quality: 0x0350 is camera 3 at quality
// 80. The picture goes to camera<n>.old first and is then read back, up to 16 MiB, into
// camera<n>.jpg.
void CaptureDriver::webSnapshot(uintptr_t wParam, const uint8_t* bitmap)
{
    PackedBitmapInfo info;
    if (!bitmap || !readPackedBitmapInfo(bitmap, info)) return;
    const int camera = int((wParam >> 8) & 0xFF);
    const int quality = int(wParam & 0xFF);
    std::error_code ec;
    fs::create_directories(env_.snapshotFolder, ec);
    const std::string base = (env_.snapshotFolder / ("camera" + std::to_string(camera))).string();
    const std::string old = base + ".old", jpg = base + ".jpg";
    const std::span<const uint8_t> picture(bitmap, size_t(packedBitmapSize(info.width, info.height)));
    if (writeFileImage(old.c_str(), 1, picture, 0, quality, nullptr, true, 320, 240) != kWdmDone) return;
    // The web page's picture is replaced whole, never seen half written.
    std::vector<uint8_t> bytes;
    if (readFileBytes(old.c_str(), 16u << 20, bytes)) replaceFileBytes(jpg.c_str(), bytes);
}

// Returns -4 when the camera has no device or no signal, -5 when it is disabled, has no new frame
// or is busy, -1 on any failure, and 0 on success. Only success clears newFrame.
int16_t CaptureDriver::getImage(int camera, uint8_t* bitmapOut, uint8_t* jpegOut, uint32_t* bitmapSize,
    uint32_t* jpegSize, int quality, int captionMode, const char* topText, const char* bottomText)
{
    const Tables t = tables();
    const DeviceChannel dc = cameraToDeviceChannel(t.board, t.map, camera);
    if (dc.device == 0) return -4;
    const int slotIndex = t.board.slotOf(dc.device);
    DeviceSlot& s = slots_[size_t(slotIndex)];
    ChannelRecord& r = s.channels[size_t(dc.channel)];
    // A disconnection frees the frame buffer under this lock: it cannot go while it is read.
    std::lock_guard lock(s.m);
    if (!r.enabled) return -5;
    if (!r.signal) return -4;
    if (!r.newFrame) return -5;
    int32_t idle = 0;
    if (!r.pending.compare_exchange_strong(idle, 1)) return -5;
    // Releases the claim on every return after it is taken.
    struct Release {
        ChannelRecord& r;
        ~Release() { r.pending = 0; }
    } release { r };

    uint8_t* frame = r.frame.load(std::memory_order_acquire);
    PackedBitmapInfo info;
    if (!frame || !readPackedBitmapInfo(frame, info)
        || r.capacity < packedBitmapSize(info.width, info.height))
        return -1;
    const size_t size = size_t(packedBitmapSize(info.width, info.height));
    const std::span<uint8_t> bitmap(frame, size);

    RgbImage captioned;
    // Caption modes: 1 captions the bitmap only, 2 the JPEG only, 3 both; any other mode hands out
    // the frame as captured.
    if (captionMode != 0) {
        if (!captioned.allocate(info.width, info.height)) return -1;
        copyPixels(packedBitmapPixels(frame, info), captioned.view());
        // The layout follows the frame's own size, so both lines sit inside every format.
        const StampLayout at = stampLayout(info.width, info.height);
        const TextRect top { at.topLeft, at.topTop, info.width - 1, info.height - 1 };
        const TextRect bottom { at.bottomLeft, at.bottomTop, info.width - 1, info.height - 1 };
        if (topText && !drawText(captioned.view(), topText, "Arial", at.fontHeight, top, 0xFFFFFF)) return -1;
        if (bottomText && !drawText(captioned.view(), bottomText, "Arial", at.fontHeight, bottom, 0xFFFFFF))
            return -1;
    }
    if (bitmapOut) {
        if (captionMode == 1 || captionMode == 3)
            writePackedBitmap(captioned.view(), bitmapOut);
        else
            std::memcpy(bitmapOut, frame, size);
        if (bitmapSize) *bitmapSize = uint32_t(size);
    }
    if (jpegOut) {
        // jpegSize gives the output's capacity on entry and receives the JPEG's size.
        if (!jpegSize) return -1;
        // In modes 2 and 3, the captioned pixels overwrite the stored frame itself before the JPEG
        // is made from it.
        if (captionMode == 2 || captionMode == 3) writePackedBitmap(captioned.view(), frame);
        if (convertBmpToJpg(bitmap, { jpegOut, *jpegSize }, *jpegSize, quality) != kWdmDone) return -1;
    }
    r.newFrame = 0;
    return 0;
}

// A camera with no device gets kMotionNoDevice; detection runs under motionLock_, one camera at a
// time.
uint16_t CaptureDriver::moveDetect(int camera, std::span<const uint8_t> bitmap, const MotionZones& zones)
{
    const Tables t = tables();
    if (cameraToDeviceChannel(t.board, t.map, camera).device == 0) return kMotionNoDevice;
    std::lock_guard lock(motionLock_);
    return motion_.detect(camera, bitmap, zones);
}

} // namespace qz

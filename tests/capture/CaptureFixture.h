// A capture driver on synthetic devices and a simulated register file, its capture window on a
// loop the test pumps and its clock in the test's hand.
#pragma once

#include "capture/BoardInputs.h"
#include "capture/CaptureLibrary.h"
#include "capture/qzWDM32.h"
#include "platform/TempDir.h"
#include "platform/capture/SyntheticCaptureBackend.h"
#include "platform/registers/SimulatedDecoderRegisters.h"

#include <gtest/gtest.h>

#include <array>
#include <initializer_list>
#include <vector>

namespace qz::test {

struct Board {
    int device;
    int type;
    int input;
    int slot;
    int format = 0x59;
    int resolution = 0;
};

// The caller's 92-byte board table.
inline std::array<uint8_t, 92> boardTable(uint32_t flags, std::initializer_list<Board> boards)
{
    std::array<uint8_t, 92> t {};
    for (int i = 0; i < 4; ++i)
        t[size_t(i)] = uint8_t(flags >> (8 * i));
    for (const Board& b : boards) {
        t[size_t(4 + b.device)] = uint8_t(b.type);
        t[size_t(21 + b.device)] = uint8_t(b.input);
        t[size_t(38 + b.device)] = uint8_t(b.slot);
        t[size_t(55 + b.device)] = uint8_t(b.format);
        t[size_t(72 + b.device)] = uint8_t(b.resolution);
    }
    return t;
}

inline std::string inputName(const char* model, int number)
{
    return std::string(model) + " Captura de V\xED" "deo #" + std::to_string(number);
}

struct Event {
    uintptr_t code;
    intptr_t camera;
    bool operator==(const Event&) const = default;
};

class CaptureFixture : public ::testing::Test {
protected:
    CaptureFixture()
    {
        CaptureEnvironment env;
        env.backend = backend;
        env.registers = registers;
        env.settingsFolder = dir / "settings";
        env.loop = std::make_shared<PumpedCaptureLoop>(loop);
        env.clock = &clock;
        env.snapshotFolder = dir / "didavod";
        setCaptureEnvironment(env);
        // Device n of the backend is connected in slot n in these tests.
        backend->setInputProbe([r = registers.get()](size_t i) { return r->selectedInput(int(i)); });
    }
    ~CaptureFixture() override
    {
        // The driver ends before the loop and the folder it uses.
        setCaptureEnvironment({ std::make_shared<SyntheticCaptureBackend>(std::vector<std::string> {}), registers,
            dir / "settings", nullptr, &clock, dir / "didavod" });
        qzDestroyWindow(notify);
        qzDestroyWindow(stats);
    }

    int16_t connect(int device, const std::array<uint8_t, 92>& table, QZ_HWND statsWindow = 0)
    {
        return _qzConnectDriver_WDM(0, notify, 0, device, name, statsWindow, &captureWindow, table.data());
    }
    // Delivers one frame of device `index` and lets the capture window process it.
    bool frame(size_t index = 0)
    {
        const bool delivered = backend->deliverFrame(index);
        pump();
        return delivered;
    }
    // Delivers frames until the capture window processes one (a channel's first frames after
    // others were enabled are held back by the synchronisation filter, at most 8).
    void processedFrame(size_t index = 0)
    {
        for (int i = 0; i < 8; ++i) {
            backend->deliverFrame(index);
            if (pump() > 0) return;
        }
        ADD_FAILURE() << "no frame processed";
    }
    // The messages the capture window processed.
    int pump()
    {
        int n = 0;
        while (loop.pumpOne(0))
            ++n;
        return n;
    }
    std::vector<Event> events()
    {
        std::vector<Event> out;
        uint32_t msg;
        uintptr_t w;
        intptr_t l;
        while (qzGetMessage(notify, &msg, &w, &l, 0))
            if (msg == qzRegisterWindowMessage("Message_qzWDM32")) out.push_back({ w, l });
        return out;
    }

    TempDir dir;
    ManualClock clock;
    MessageLoop loop { clock };
    std::shared_ptr<SimulatedDecoderRegisters> registers = std::make_shared<SimulatedDecoderRegisters>();
    std::shared_ptr<SyntheticCaptureBackend> backend = std::make_shared<SyntheticCaptureBackend>(boardInputNames());
    QZ_HWND notify = qzCreateQueueWindow();
    QZ_HWND stats = qzCreateQueueWindow();
    QZ_HWND captureWindow = 0;
    char name[100] {};
};

} // namespace qz::test

/*
 * Keeps the model of the right bar: two halves, each listing the server's usable input/output
 * modules and showing the points of the module picked in it, refreshed by a 100 ms timer.
 * Construction fills both selectors and selects the remembered modules through CmbPod_Click.
 * CmbPod_Click resets the half's points, records the choice in gIoBar and restarts the timer. Each
 * tick, updateHalf compares the station's module state and configuration with every point and
 * passes only the differences to setPoint, which tells the view. A click on an output button
 * checks the operator's right, flips the point and sends the new output state.
 */
#include "station/windows/toolbars/FrmToolBarVerticalR.h"

#include "shared/Cp1252.h"
#include "shared/TextField.h"
#include "station/core/StationServices.h"
#include "station/core/StationText.h"
#include "station/core/accounts/AccountCheck.h"
#include "station/core/commands/OutputState.h"
#include "station/core/snapshot/ServerTables.h"

#include <cstdio>

namespace qz::inline station {

// Outlives each bar, so a reopened bar selects the same modules again.
IoBarState gIoBar;

namespace {

// Interval of the refresh timer, started anew by each selection.
constexpr uint32_t kUpdateMs = 100;
// A selector item's name is padded or cut to this width; the two-digit module number follows at
// this offset.
constexpr std::size_t kItemNameWidth = 150;
constexpr const char* kOn = "On";
constexpr const char* kOff = "Off";
constexpr const char* kOffGrey = "Off_PB";

// Points of each module kind 1..9; any other kind has none.
int pointCount(int kind)
{
    // Indexed by kind - 1; e.g. kind 9 has six points, and updateHalf shows them as inputs on
    // buttons 1..6 with four outputs on 7..10.
    constexpr int counts[9] = { 4, 8, 4, 8, 4, 0, 0, 0, 6 };
    return kind >= 1 && kind <= 9 ? counts[kind - 1] : 0;
}

bool hasInputs(int kind)
{
    return kind == 1 || kind == 2 || kind == 5 || kind == 9;
}

bool hasOutputs(int kind)
{
    return kind == 3 || kind == 4 || kind == 5 || kind == 9;
}

// The button of output i: the outputs of the mixed kinds sit below their inputs, on 7..10.
int outputButton(int kind, int output)
{
    // e.g. output 2 of kind 5 or 9 is button 8; kinds 3 and 4 use buttons 1..n directly.
    return kind == 5 || kind == 9 ? output + 6 : output;
}

// Inverse of outputButton; 0 for input buttons, buttons beyond the outputs and kinds without
// outputs, which makes the click handler do nothing.
int outputOfButton(int kind, int button)
{
    if (kind == 3 || kind == 4) return button <= pointCount(kind) ? button : 0;
    if (kind == 5 || kind == 9) return button >= 7 && button <= 10 ? button - 6 : 0;
    return 0;
}

// Station text number of a half's heading by module kind; CmbPod_Click leaves the heading empty on
// 0.
int headingText(int kind)
{
    if (kind == 1 || kind == 2) return 55;
    if (kind == 3 || kind == 4) return 234;
    if (kind == 5 || kind == 9) return 260;
    return 0; // kinds without points have no heading
}

// Half 0 maps to gIoBarDevice1 and any other half to gIoBarDevice2; returning a reference lets
// CmbPod_Click write the choice back.
uint8_t& remembered(int half)
{
    return half == 0 ? gIoBar.gIoBarDevice1 : gIoBar.gIoBarDevice2;
}

// e.g. module 7 named "Door" becomes "Door", 146 blanks and "07", so moduleOfItem finds the number
// at a fixed offset whatever the name's length.
std::string itemOf(int module)
{
    std::string name = trimField(ioModuleConfig(module)->head.name);
    if (name.size() < kItemNameWidth) name.resize(kItemNameWidth, ' ');
    name.resize(kItemNameWidth);
    char number[8];
    std::snprintf(number, sizeof number, "%02d", module);
    return name + number;
}

// A point out of use: grey, released, disabled, its name hidden.
void greyOut(IoPoint& p)
{
    // Returning when already grey leaves the point unchanged, so setPoint sends no redraw on every
    // tick.
    if (p.image == kOffGrey) return;
    p.image = kOffGrey;
    p.pressed = false;
    p.enabled = false;
    p.nameVisible = false;
}

std::string pointName(const std::string& name1252)
{
    return cp1252ToUtf8(trimField(name1252));
}

} // namespace

FrmToolBarVerticalR::FrmToolBarVerticalR(IoBarView* view)
    : view_(view)
    , timer_(createStationTimer())
{
    // The timer is started only by CmbPod_Click; with no selectable module it never runs.
    timer_->onTimeout = [this] { TmUpdate_Timer(); };
    IoHalf& first = mutableHalf(0);
    IoHalf& second = mutableHalf(1);
    // The first half is shown even with no modules; its selector then stays disabled.
    first.visible = true;

    // When the first module's configuration is not in use, both lists stay empty.
    if (gServer.gIoModuleConfig[0].head.inUse == 1) {
        for (int m = 1; m <= kIoModuleCount; ++m) {
            const IoModuleConfig& config = *ioModuleConfig(m);
            const IoModuleState& state = *ioModuleState(m);
            // A module is listed when it is enabled and present (both -1) and not of kind 8; both
            // lists hold the same items.
            if (config.head.enabled == -1 && state.present == -1 && state.kind != 8) {
                first.items.push_back(itemOf(m));
                second.items.push_back(itemOf(m));
            }
        }
    }

    // The remembered module, else the first item (the second for the second selector).
    const auto pick = [this](int h, int fallback) {
        const IoHalf& half = this->half(h);
        for (std::size_t i = 0; i < half.items.size(); ++i)
            if (moduleOfItem(half.items[i]) == remembered(h)) return static_cast<int>(i);
        return fallback;
    };
    if (!first.items.empty()) {
        first.selectorEnabled = true;
        // select goes through CmbPod_Click, which sets the module, heading and tool tip and starts
        // the timer.
        select(0, pick(0, 0));
    }
    // The second half appears only when there is a second module to pick; its default is item 1 so
    // the halves start on different modules.
    if (second.items.size() > 1) {
        second.visible = true;
        second.selectorEnabled = true;
        select(1, pick(1, 1));
    }
}

FrmToolBarVerticalR::~FrmToolBarVerticalR()
{
    // Stops the refresh before the halves are destroyed.
    timer_->stop();
}

int FrmToolBarVerticalR::moduleOfItem(const std::string& item)
{
    // Items shorter than 152 characters or with non-digits there give 0; e.g. an item ending in
    // "07" gives 7.
    if (item.size() < kItemNameWidth + 2) return 0;
    const char a = item[kItemNameWidth];
    const char b = item[kItemNameWidth + 1];
    if (a < '0' || a > '9' || b < '0' || b > '9') return 0;
    return (a - '0') * 10 + (b - '0');
}

void FrmToolBarVerticalR::select(int h, int index)
{
    IoHalf& half = mutableHalf(h);
    if (index < 0 || index >= static_cast<int>(half.items.size())) return;
    half.selected = index;
    CmbPod_Click(h, index);
}

void FrmToolBarVerticalR::CmbPod_Click(int h, int index)
{
    IoHalf& half = mutableHalf(h);
    if (index < 0 || index >= static_cast<int>(half.items.size())) return;
    half.selected = index;
    // Every point is reset to its defaults, whose empty image differs from any image updateHalf
    // chooses, so the next tick redraws each point and fills its name.
    timer_->stop();
    for (IoPoint& p : half.points)
        p = IoPoint {};
    const int module = moduleOfItem(half.items[static_cast<std::size_t>(index)]);
    half.module = module;
    remembered(h) = static_cast<uint8_t>(module);
    const IoModuleState* state = ioModuleState(module);
    const IoModuleConfig* config = ioModuleConfig(module);
    // Without state there is no heading; without configuration the tool tip is empty.
    const int text = state ? headingText(state->kind) : 0;
    half.heading = text ? stationText(text) : std::string();
    half.selectorToolTip = config ? cp1252ToUtf8(trimField(config->head.name)) : std::string();
    if (view_) view_->halfChanged(h);
    // The first refresh of the new module comes one interval after the choice.
    timer_->start(kUpdateMs);
}

void FrmToolBarVerticalR::TmUpdate_Timer()
{
    // Only halves that are shown and have an enabled selector are refreshed, so a first half
    // without modules is skipped.
    for (int h = 0; h < 2; ++h)
        if (half(h).selectorEnabled && half(h).visible) updateHalf(h);
}

void FrmToolBarVerticalR::setPoint(int h, int button, const IoPoint& wanted)
{
    IoPoint& point = mutableHalf(h).points[static_cast<std::size_t>(button - 1)];
    // Only a difference in one of the six fields updates the point and asks the view to redraw
    // that button.
    if (point.image == wanted.image && point.visible == wanted.visible && point.enabled == wanted.enabled
        && point.pressed == wanted.pressed && point.name == wanted.name
        && point.nameVisible == wanted.nameVisible)
        return;
    point = wanted;
    if (view_) view_->pointChanged(h, button);
}

void FrmToolBarVerticalR::updateHalf(int h)
{
    const int module = half(h).module;
    const IoModuleState* state = ioModuleState(module);
    const IoModuleConfig* config = ioModuleConfig(module);
    // Without state or configuration the points stay as they are.
    if (!state || !config) return;
    const int kind = state->kind;
    const int n = pointCount(kind);
    // Presence is marked by -1; any other value greys every input and output.
    const bool present = state->present == -1;
    const auto at = [this, h](int button) { return half(h).points[static_cast<std::size_t>(button - 1)]; };

    // Every point the kind has is made visible; higher buttons stay hidden unless the outputs
    // below show them.
    for (int i = 1; i <= n; ++i) {
        IoPoint p = at(i);
        p.visible = true;
        setPoint(h, i, p);
    }

    if (hasInputs(kind)) {
        for (int i = 1; i <= n; ++i) {
            const auto k = static_cast<std::size_t>(i - 1);
            IoPoint p = at(i);
            // An input is live only when the input section is in use, the input enabled and the
            // module present; an unarmed input shows grey but keeps its name.
            if (config->input.inUse == 1 && config->input.enabled[k] == 1 && present) {
                const bool armed = (state->armMask >> k) & 1;
                const std::string image = !armed ? kOffGrey : state->inputActive[k] == 1 ? kOn : kOff;
                // The name is read again only when the image changes, which the reset in
                // CmbPod_Click forces once per selection.
                if (p.image != image) {
                    p.image = image;
                    if (image != kOn) p.pressed = false;
                    p.name = pointName(config->input.name[k]);
                    p.nameVisible = true;
                }
            } else {
                greyOut(p);
            }
            setPoint(h, i, p);
        }
    }

    if (hasOutputs(kind)) {
        // The mixed kinds have four outputs after their inputs; for kinds 3 and 4 every point is
        // an output.
        const int outputs = kind == 5 || kind == 9 ? 4 : n;
        for (int i = 1; i <= outputs; ++i) {
            const auto k = static_cast<std::size_t>(i - 1);
            const int button = outputButton(kind, i);
            IoPoint p = at(button);
            p.visible = true;
            // Any nonzero output state counts as on.
            const bool on = state->outputState[k] != 0;
            if (config->output.inUse == 1 && config->output.enabled[k] == 1 && present) {
                const std::string image = on ? kOn : kOff;
                if (p.image != image) {
                    p.image = image;
                    p.pressed = on;
                    p.name = pointName(config->output.name[k]);
                    p.nameVisible = true;
                }
                // Enabled is worked out on every tick, so locking an output takes effect even
                // while its image stays the same.
                p.enabled = config->output.locked[k] != 1;
            } else if (config->output.showWhenOn == 1 && present && on) {
                if (p.image != kOn) {
                    p.image = kOn;
                    p.pressed = true;
                    p.enabled = true;
                    p.name = pointName(config->output.name[k]);
                    p.nameVisible = true;
                }
            } else {
                greyOut(p);
            }
            setPoint(h, button, p);
        }
    }
}

void FrmToolBarVerticalR::ToolbarCmbPod_ButtonClick(int h, int button)
{
    if (h < 0 || h > 1 || button < 1 || button > kIoBarPoints) return;
    IoPoint& point = mutableHalf(h).points[static_cast<std::size_t>(button - 1)];
    // Hidden or disabled buttons, such as greyed points, are ignored.
    if (!point.enabled || !point.visible) return;
    const int module = half(h).module;
    IoModuleState* state = ioModuleState(module);
    if (!state) return;
    const int output = outputOfButton(state->kind, button);
    if (output == 0) return; // inputs are shown, not operated

    const bool wasPressed = point.pressed;
    const bool pressed = !wasPressed;
    // The right is checked before the model changes; on refusal the view redraws the button from
    // the unchanged point, undoing the toggle the control already made.
    if (qzCheckUserAccount(AccountRightMode, AccountMessageModeless, RightOutputs, {}, {})
        != AccountAllowed) {
        if (view_) view_->pointChanged(h, button); // back as it was before the click
        return;
    }
    // The point flips now; a later tick that finds a different image sets it again from the
    // station's state.
    point.pressed = pressed;
    point.image = pressed ? kOn : kOff;
    // Pressing asks for 1; releasing asks for 3 when the output's state is 2 and for 0 otherwise;
    // e.g. releasing an output whose state is 1 sends 0.
    const uint8_t wanted = pressed                                      ? 1
        : state->outputState[static_cast<std::size_t>(output - 1)] == 2 ? 3
                                                                        : 0;
    if (view_) view_->pointChanged(h, button);
    qzSetOutputState(wanted, static_cast<int16_t>(module), static_cast<int16_t>(output), 0);
}

} // namespace qz::station

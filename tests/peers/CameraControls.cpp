/*
 * Turns the stations' camera command records into changes of each camera's view and picture
 * adjustment, and into the replies the server sends. onCommandRecord parses a record with
 * readRecord and hands kind 2 to ptzCommand and kind 3 to adjustCommand. PTZ commands only set
 * step and mode flags in ptz_, and tick applies them to looks_ once per stream period, so a held
 * pan moves the view only as ticks come. The adjustment writes into looks_ and uses kept_ as the
 * values to return to; adjustingStation_, set by a begin record and cleared by an end or a
 * disconnection, decides whose set, defaults, keep and end-of-camera records count.
 */
#include "peers/CameraControls.h"

#include <algorithm>

namespace qz::peers {

namespace {

constexpr int16_t kPtzKind = 2;
constexpr int16_t kAdjustKind = 3;
constexpr double kPanLimit = 1.5; // picture widths either side of home
// In picture heights either side of home; tick clamps pan and tilt to these limits.
constexpr double kTiltLimit = 0.6;
constexpr int kTourTicks = 15; // stream periods at each preset of a tour

// GCC 12 at -O3 reports std::string's inlined copies here as overlapping (-Wrestrict) with
// impossible sizes: a known false positive of its string code (GCC bug 105329).
#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wrestrict"
#endif
// Fields are little-endian 16-bit: kind at byte 0, type at 2, the values from byte 4 on, and the
// text from bytes 20 up to 80; a record shorter than kCommandRecordSize gives no fields.
std::optional<CommandRecordFields> readRecord(const Bytes& record)
{
    if (record.size() < kCommandRecordSize) return std::nullopt;
    auto get = [&record](size_t at) {
        // Going through uint16_t makes the pair signed, e.g. bytes 0xFE 0xFF read as -2.
        return static_cast<int16_t>(static_cast<uint16_t>(record[at] | (record[at + 1] << 8)));
    };
    CommandRecordFields f;
    f.kind = get(0);
    f.type = get(2);
    for (size_t i = 0; i < f.values.size(); ++i)
        f.values[i] = get(4 + 2 * i);
    f.text.assign(record.begin() + 20, record.begin() + 80);
    return f;
}

CommandRecordFields record(int16_t kind, int16_t type, std::array<int16_t, 8> values)
{
    CommandRecordFields f;
    f.kind = kind;
    f.type = type;
    f.values = values;
    f.text = "0";
    return f;
}
#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic pop
#endif

// Cameras are numbered 1 to 32; the 33-entry arrays leave index 0 unused.
bool isCamera(int camera)
{
    return camera >= 1 && camera <= 32;
}

} // namespace

// A ptzSpeed of 0 in the setup still gives speed 1, so a held command moves the camera.
CameraControls::CameraControls(const ServerSetup& setup)
    : setup_(setup)
{
    for (int camera = 1; camera <= 32; ++camera)
        ptz_[static_cast<size_t>(camera)].speed = std::max<uint8_t>(1, setup.cameras[static_cast<size_t>(camera - 1)].ptzSpeed);
}

// Only a camera that is enabled, has PTZ and is marked movable takes PTZ commands; out-of-range
// numbers are refused before the setup is indexed.
bool CameraControls::movable(int camera) const
{
    if (!isCamera(camera)) return false;
    const ServerCamera& c = setup_.cameras[static_cast<size_t>(camera - 1)];
    return c.enabled && c.ptz && c.movable;
}

// Numbers outside 1 to 32 get the home look, unadjusted.
CameraLook CameraControls::look(uint8_t camera) const
{
    return isCamera(camera) ? looks_[camera] : CameraLook {};
}

std::vector<CameraControls::Reply> CameraControls::onCommandRecord(const Bytes& bytes, uint32_t socket)
{
    const std::optional<CommandRecordFields> r = readRecord(bytes);
    if (!r) return {};
    // Kind 2 is PTZ, kind 3 the picture adjustment; any other kind, like a short record, gives no
    // replies.
    if (r->kind == kPtzKind) return ptzCommand(*r);
    if (r->kind == kAdjustKind) return adjustCommand(*r, socket);
    return {};
}

void CameraControls::goToPreset(int camera, int preset)
{
    // Presets lie on a row across the scene, every other one a little lower and closer.
    CameraLook& look = looks_[static_cast<size_t>(camera)];
    // E.g. preset 3: pan (2 - 3.5) * 0.35 = -0.525, tilt 0, zoom 1 + 2 * 0.5 = 2; preset 9 starts
    // the second row of eight, at pan -1.225 and tilt 0.2. Callers pass presets 1 to 32, which
    // stay within the pan and tilt limits.
    look.pan = ((preset - 1) % 8 - 3.5) * 0.35;
    look.tilt = ((preset - 1) / 8 % 2) * 0.2;
    look.zoom = 1.0 + ((preset - 1) % 3) * 0.5;
}

std::vector<CameraControls::Reply> CameraControls::ptzCommand(const CommandRecordFields& r)
{
    // The record's values: 0 on or off, 1 camera, 2 speed, 3 preset.
    const int camera = r.values[1];
    if (!movable(camera)) return {};
    Ptz& p = ptz_[static_cast<size_t>(camera)];
    const bool on = r.values[0] != 0;
    // The stations' copies of automatic pan, tour and speed follow the server's.
    auto state = [&](int16_t type, bool value) {
        // Sent to socket 0, every station, with the value, the camera and its current speed.
        return std::vector<Reply> { { 0,
            record(kPtzKind, type, { int16_t(value ? 1 : 0), int16_t(camera), int16_t(p.speed), 0, 0, 0, 0, 0 }) } };
    };
    switch (r.type) {
    case 2:
        // Automatic pan starts to the right and ends any tour; tick turns it round at the pan
        // limits, and turning it off stops the pan.
        p.autoPan = on;
        p.tour = false;
        p.panStep = on ? 1 : 0;
        return state(2, on);
    case 3:
    case 4:
        // Type 3 zooms in, type 4 out; either one off stops the zoom, and zooming leaves automatic
        // pan and tour running.
        p.zoomStep = on ? (r.type == 3 ? 1 : -1) : 0;
        return {};
    case 9:
    case 10:
        // Type 10 tilts down, 9 up; a manual move ends automatic pan and tour.
        p.tiltStep = on ? (r.type == 10 ? 1 : -1) : 0;
        p.autoPan = p.tour = false;
        return {};
    case 11:
    case 12:
        p.panStep = on ? (r.type == 12 ? 1 : -1) : 0;
        p.autoPan = p.tour = false;
        return {};
    case 21:
        // A preset outside 1 to 32 is ignored, yet still ends a tour.
        if (r.values[3] >= 1 && r.values[3] <= 32) goToPreset(camera, r.values[3]);
        p.tour = false;
        return {};
    case 24:
        // E.g. a speed of 9 becomes 4 and 0 becomes 1; the reply reports the new speed.
        p.speed = static_cast<uint8_t>(std::clamp<int>(r.values[2], 1, 4));
        return state(24, true);
    case 25:
        p.tour = on;
        p.autoPan = false;
        p.panStep = 0;
        // The first preset comes after kTourTicks ticks; tourPreset is left as it was, so a
        // restarted tour goes on from the last preset it reached.
        p.tourTicks = 0;
        return state(25, on);
    default:
        return {}; // focus and iris: the pictures show no difference
    }
}

std::vector<CameraControls::Reply> CameraControls::adjustCommand(const CommandRecordFields& r, uint32_t socket)
{
    const int camera = r.values[1];
    switch (r.type) {
    case 2: { // ask
        // An ask is refused only while another station is adjusting; it takes no movable check, so
        // any camera 1 to 32 can be adjusted.
        if (!isCamera(camera) || (adjustingStation_ != 0 && adjustingStation_ != socket)) return {};
        // The snapshot taken at the ask is what an end of camera without keep goes back to.
        kept_[static_cast<size_t>(camera)] = looks_[static_cast<size_t>(camera)];
        const auto& a = looks_[static_cast<size_t>(camera)].adjust;
        // The answer numbers saturation 4 and hue 5.
        return { { socket,
            record(kAdjustKind, 2,
                { int16_t(camera), int16_t(a[0]), int16_t(a[1]), int16_t(a[3]), int16_t(a[2]), 0, 0, 0 }) } };
    }
    case 10: // begin: every station hears of it
        // A begin gives the adjustment to the sender whether or not another station holds it.
        adjustingStation_ = socket;
        return { { 0, record(kAdjustKind, 10, {}) } };
    case 0: // set: slider 0 brightness, 1 contrast, 2 hue, 3 saturation
        if (socket != adjustingStation_ || !isCamera(camera) || r.values[0] < 0 || r.values[0] > 3) return {};
        // The value in values[2] is clamped, e.g. 12000 stores 10000; set records from any other
        // station are dropped.
        looks_[static_cast<size_t>(camera)].adjust[static_cast<size_t>(r.values[0])] = std::clamp<int>(r.values[2], 0, 10000);
        return {};
    case 4: // defaults
        // Only the four adjust values go back to 5000; pan, tilt and zoom stay.
        if (socket == adjustingStation_ && isCamera(camera)) looks_[static_cast<size_t>(camera)].adjust = CameraLook {}.adjust;
        return {};
    case 1: // keep
        // Keeping copies the whole look, so a later end of camera leaves these values in place.
        if (socket == adjustingStation_ && isCamera(camera)) kept_[static_cast<size_t>(camera)] = looks_[static_cast<size_t>(camera)];
        return {};
    case 3: // end of camera: what was not kept goes back
        if (socket == adjustingStation_ && isCamera(camera))
            looks_[static_cast<size_t>(camera)].adjust = kept_[static_cast<size_t>(camera)].adjust;
        return {};
    case 9:
        // Ending the adjustment restores nothing; only a disconnection puts back the kept values,
        // for every camera.
        if (socket != adjustingStation_) return {};
        adjustingStation_ = 0;
        return { { 0, record(kAdjustKind, 9, {}) } };
    default:
        return {};
    }
}

std::vector<CameraControls::Reply> CameraControls::onDisconnected(uint32_t socket)
{
    // Socket 0 stands for no station, so it never ends an adjustment.
    if (socket == 0 || socket != adjustingStation_) return {};
    adjustingStation_ = 0;
    for (int camera = 1; camera <= 32; ++camera)
        looks_[static_cast<size_t>(camera)].adjust = kept_[static_cast<size_t>(camera)].adjust;
    return { { 0, record(kAdjustKind, 9, {}) } };
}

void CameraControls::tick()
{
    for (int camera = 1; camera <= 32; ++camera) {
        Ptz& p = ptz_[static_cast<size_t>(camera)];
        CameraLook& look = looks_[static_cast<size_t>(camera)];
        // Picture widths or heights per tick: speed 2 gives 0.03, so an automatic pan from home
        // reaches the 1.5 limit in 50 ticks.
        const double step = 0.015 * p.speed;
        // Every kTourTicks ticks the tour jumps to the lowest preset number above tourPreset
        // defined for this camera, wrapping to the lowest; with presets 1 to 6, tourPreset 6 goes
        // to 1 and the initial 0 to 1.
        if (p.tour && ++p.tourTicks >= kTourTicks) {
            p.tourTicks = 0;
            // The next defined preset of the camera.
            std::vector<int> presets;
            for (const PtzPreset& preset : setup_.presets)
                if (preset.camera == camera) presets.push_back(preset.preset);
            std::sort(presets.begin(), presets.end());
            if (!presets.empty()) {
                const auto next = std::upper_bound(presets.begin(), presets.end(), p.tourPreset);
                p.tourPreset = next == presets.end() ? presets.front() : *next;
                goToPreset(camera, p.tourPreset);
            }
        }
        look.pan += p.panStep * step;
        // The turn is tested before the clamp, so a pan that overshoots to e.g. 1.53 reverses and
        // is then held at 1.5.
        if (p.autoPan && (look.pan >= kPanLimit || look.pan <= -kPanLimit)) p.panStep = -p.panStep;
        look.pan = std::clamp(look.pan, -kPanLimit, kPanLimit);
        look.tilt = std::clamp(look.tilt + p.tiltStep * step, -kTiltLimit, kTiltLimit);
        // Zoom grows by a factor, 1.06 per tick at speed 2, and reaches the limit of 4 in 24 ticks
        // from 1. Steps are only set by ptzCommand after its movable check, so other cameras keep
        // their looks.
        look.zoom = std::clamp(look.zoom * (1.0 + p.zoomStep * step * 2), 1.0, 4.0);
    }
}

void addDemoPtzCamera(ServerSetup& setup)
{
    // Camera 1 sits at index 0 of setup.cameras; its six presets, numbered 1 to 6, are what a tour
    // cycles through.
    ServerCamera& camera = setup.cameras[0];
    camera.ptz = true;
    camera.movable = true;
    camera.ptzKind = 1;
    camera.ptzSpeed = 2;
    const char* names[] = { "Portao", "Garagem", "Entrada", "Patio", "Deposito", "Escritorio" };
    for (uint8_t n = 0; n < 6; ++n)
        setup.presets.push_back({ 1, static_cast<uint8_t>(n + 1), names[n] });
}

} // namespace qz::peers

/*
 * Keeps the state of the left vertical bar's rows (style, camera, page, actions and quality) and
 * its status panels, and turns clicks into mosaic, stream and server commands. The constructor
 * builds the rows from static tables and the server's configuration. It then marks the bar loaded,
 * registers it as the remote ports' left bar and refreshes without laying out the mosaic. refresh
 * rebuilds the camera, page, action and quality flags from the link, server, mosaic and account
 * state, and handlers end in it or in changed so the view redraws. Form_Unload undoes the
 * registration only once.
 */
#include "station/windows/toolbars/FrmToolBarVertical.h"

#include "shared/Cp1252.h"
#include "shared/TextField.h"
#include "station/core/LinkState.h"
#include "station/core/MasterState.h"
#include "station/core/MosaicState.h"
#include "station/core/StationConfig.h"
#include "station/core/StationServices.h"
#include "station/core/StationText.h"
#include "station/core/accounts/AccountCheck.h"
#include "station/core/commands/CameraStream.h"
#include "station/core/commands/RemoteState.h"
#include "station/core/commands/ServerRequests.h"
#include "station/core/commands/ServerStatusPanels.h"
#include "station/core/messages/StationCommands.h"
#include "station/core/mosaic/Mosaic.h"
#include "station/core/snapshot/ServerTables.h"

namespace qz::inline station {

namespace {

struct StyleDesign {
    const char* key;
    int toolTip;
};
// Position s (1 to 6) in this table is mosaic style s; Octal and Seven share one tool tip.
constexpr StyleDesign kStyles[] = {
    { "Full", 1002 },
    { "Quad", 1003 },
    { "Octal", 1004 },
    { "Seven", 1004 },
    { "Sixteen", 1018 },
    { "ThirtyTwo", 1047 },
};

// kCameraKeys[n - 1] is the key of camera n's button.
constexpr const char* kCameraKeys[32] = { "Um", "Dois", "Tres", "Quatro", "Cinco", "Seis", "Sete", "Oito",
    "Nove", "Dez", "Onze", "Doze", "Treze", "Quatorze", "Quinze", "Dezesseis", "Dezessete", "Dezoito",
    "Dezenove", "Vinte", "Vinteum", "Vintedois", "Vintetreis", "Vintequatro", "Vintecinco", "Vinteseis",
    "Vintesete", "Vinteoito", "Vintenove", "Trinte", "Trintaum", "Trintadois" };

// Page p uses image 129 + p - 1, so pages 1 to 8 use images 129 to 136.
constexpr int kFirstPageImage = 129;
// A movable camera n shows image n + 32 instead of n; camera 3 shows 35.
constexpr int kMovableImageOffset = 32;

struct ActionDesign {
    const char* key;
    ButtonKind kind;
    int image;
    int toolTip;
};
// Table order gives the action row's positions 1 to 6.
constexpr ActionDesign kActions[] = {
    { "Rec", ButtonKind::Check, 8, 1015 },
    { "StatusComunic", ButtonKind::Plain, 10, 1020 },
    { "OperPTZ", ButtonKind::Plain, 11, 1024 },
    { "AdjustImage", ButtonKind::Plain, 9, 1016 },
    { "SeqAnl", ButtonKind::Check, 12, 1029 },
    { "AvisoSonoroDeteccao", ButtonKind::Check, 18, 1042 },
};

struct QualityDesign {
    const char* key;
    int image;
    int toolTip;
    uint8_t quality;
};
// Position p sets quality kQualities[p - 1].quality: clicking Quality (position 3) sets 50.
constexpr QualityDesign kQualities[] = {
    { "MRapid", 15, 1036, 25 },
    { "Rapid", 14, 1037, 20 },
    { "Quality", 16, 1038, 50 },
    { "MQuality", 17, 1039, 75 },
};

struct PanelDesign {
    const char* key;
    int toolTip; // 0: none
};
constexpr PanelDesign kPanels[] = {
    { "Header", 0 },
    { "Web_Serv", 1045 },
    { "Rec_Serv", 1027 },
    { "Output_Serv", 1030 },
    { "Input_Serv", 1031 },
    { "Alarm_Serv", 1032 },
    { "SeqDig_Serv", 1028 },
    { "SeqAnal_Serv", 1029 },
    { "FalanteDm_Serv", 1042 },
};

// Cameras count from 1 and the server arrays from 0, so camera 1 is index 0.
constexpr std::size_t index(int camera)
{
    return static_cast<std::size_t>(camera - 1);
}

bool linkUp()
{
    return gLink.gNetConnection > 0 || gLink.gModemConnected == -1;
}

bool onServer(int camera)
{
    // The number is checked before it indexes the array.
    return isCameraNumber(camera) && gServer.gServerState.cameraEnabled[index(camera)] == 1;
}

bool movable(int camera)
{
    return isCameraNumber(camera) && gServer.gServerConfig.camera.cameraMovable[index(camera)] == 1;
}

bool receiving(int camera)
{
    if (!isCameraNumber(camera)) return false;
    // The link arrays are indexed by the camera number itself, not by index(camera) as the server
    // arrays are.
    const auto n = static_cast<std::size_t>(camera);
    return gLink.gCameraOnModem[n] == -1 || gLink.gCameraOnNet[n].requested == -1;
}

// The server drives an analog sequencer that the station may switch.
bool analogSequencer()
{
    const ServerCameraConfig& c = gServer.gServerConfig.camera;
    const uint8_t board = gServer.gServerState.boardModel[0];
    // Needs the analog sequencer enabled, a nonzero option, and a first board model other than the
    // three listed values.
    return c.seqAnalogEnabled == 1 && c.seqAnalogOption != 0 && board != 13 && board != 21 && board != 25;
}

bool rightGranted(int16_t right)
{
    return qzCheckUserAccount(AccountRightMode, AccountMessageModeless, right, {}, {}) == AccountAllowed;
}

// The page of `pageSize` tiles that the mosaic shows, from 1; 0 when no tile is shown. A page
// clicked on the bar lays out another page than the selected camera's.
int shownPage(int pageSize)
{
    // Gives the page of the first visible tile: with pageSize 4, a first visible tile 9 gives 9 /
    // 4 + 1 = 3.
    for (int tile = 0; tile < kMosaicTiles; ++tile)
        if (gMosaic.gMosaicTiles[static_cast<std::size_t>(tile)].visible) return tile / pageSize + 1;
    return 0;
}

} // namespace

FrmToolBarVertical::FrmToolBarVertical(VerticalBarLinks links, BarView* view)
    : links_(std::move(links))
    , view_(view)
{
    BarButtons& cameras = bar(VerticalToolbar::SelCamera);
    for (int n = 1; n <= kCameras; ++n) {
        // Camera n starts with image n. Its tool tip is the server's name for it, trimmed and
        // converted from CP-1252, and is set only when the server enables the camera.
        BarButton b { kCameraKeys[index(n)], ButtonKind::Check, n, {} };
        if (onServer(n))
            b.toolTip = cp1252ToUtf8(trimField(gServer.gServerConfig.camera.cameraName[index(n)]));
        cameras.add(std::move(b));
    }
    for (int page = 1; page <= 8; ++page)
        bar(VerticalToolbar::Pagina)
            .add({ "Pag" + std::to_string(page), ButtonKind::Group, kFirstPageImage + page - 1, {} });
    for (const ActionDesign& a : kActions)
        bar(VerticalToolbar::Diversos).add({ a.key, a.kind, a.image, stationText(a.toolTip) });
    for (const QualityDesign& q : kQualities)
        bar(VerticalToolbar::VelComunication)
            .add({ q.key, ButtonKind::Group, q.image, stationText(q.toolTip) });
    for (int s = 1; s <= 6; ++s) {
        const StyleDesign& d = kStyles[s - 1];
        bar(VerticalToolbar::Estilo).add({ d.key, ButtonKind::Group, s, stationText(d.toolTip) });
    }
    // The movable image is given only to cameras the server enables and the user may view.
    for (int n = 1; n <= kCameras; ++n)
        if (onServer(n) && gUserAccount.mayView(n) && movable(n))
            cameras.at(n).image = n + kMovableImageOffset;

    for (const PanelDesign& p : kPanels)
        panels_.push_back(
            { p.key, p.toolTip ? stationText(p.toolTip) : std::string(), p.key == std::string("Header") });

    // -1 marks the bar loaded in the global flag; Form_Unload sets it back to 0.
    gMaster.gToolBarVerticalLoaded = -1;
    remotePorts().leftBar = this;

    const uint8_t style = gStationConfig.mosaicStyle;
    // A style outside 1 to 6 leaves no style button pressed, and styleKey then gives "Full".
    if (style >= 1 && style <= 6) bar(VerticalToolbar::Estilo).pressInGroup(style);
    // Opening the bar changes nothing under it: the page shown is pressed, not laid out again.
    refresh(styleKey(style), gStationConfig.selectedCamera, false);
}

FrmToolBarVertical::~FrmToolBarVertical()
{
    Form_Unload();
}

void FrmToolBarVertical::Form_Unload()
{
    if (!loaded_) return;
    loaded_ = false;
    gMaster.gToolBarVerticalLoaded = 0;
    // The registration is cleared only while it still points at this bar, so a newer bar
    // registered since is left in place.
    if (remotePorts().leftBar == this) remotePorts().leftBar = nullptr;
}

const BarPanel* FrmToolBarVertical::panel(const std::string& key) const
{
    for (const BarPanel& p : panels_)
        if (p.key == key) return &p;
    return nullptr;
}

std::string FrmToolBarVertical::styleKey(uint8_t style)
{
    return style >= 1 && style <= 6 ? kStyles[style - 1].key : kStyles[0].key;
}

void FrmToolBarVertical::qzRefreshToolBarVertical(const std::string& key, uint8_t selectedCamera)
{
    // The public entry always lays out the shown page again, unlike the constructor's first
    // refresh.
    refresh(key, selectedCamera, true);
}

void FrmToolBarVertical::refresh(const std::string& key, uint8_t selectedCamera, bool layOutShownPage)
{
    BarButtons& cameras = bar(VerticalToolbar::SelCamera);
    BarButtons& actions = bar(VerticalToolbar::Diversos);
    BarButtons& qualities = bar(VerticalToolbar::VelComunication);
    BarButtons& pages = bar(VerticalToolbar::Pagina);
    // All flags are cleared first, so only what the state below grants ends up enabled. The style
    // row is not touched.
    for (BarButtons* b : { &cameras, &actions, &qualities })
        for (int p = 1; p <= b->count(); ++p)
            b->at(p).enabled = false;
    for (int p = 1; p <= pages.count(); ++p) {
        pages.at(p).enabled = false;
        pages.at(p).pressed = false;
    }
    serverHeading_ = false;

    // With no link every camera, page, action and quality button stays disabled and serverHeading_
    // stays false; the view still redraws.
    if (!linkUp()) return changed();

    // Both keys come from kActions, so find always returns a button here.
    BarButton& rec = *actions.find("Rec");
    BarButton& adjust = *actions.find("AdjustImage");
    for (int n = 1; n <= kCameras; ++n) {
        if (onServer(n) && gUserAccount.mayView(n)) cameras.at(n).enabled = true;
        // Cameras the station receives are pressed even when not enabled. Any received camera
        // enables Rec when a disk is configured, and AdjustImage when the server is idle and a
        // current camera is set.
        if (!receiving(n)) continue;
        cameras.at(n).pressed = true;
        if (gStationConfig.disk.configured != 0) rec.enabled = true;
        if (gServer.gServerState.adjustLock == ServerState::kAdjustIdle && gMosaic.gCurrentCamera != 0)
            adjust.enabled = true;
    }
    // The main window's "Rec" panel shows exactly while local recording runs.
    if (localRecording().recordingFlag() == 1) rec.pressed = true;

    actions.find("StatusComunic")->enabled = true;
    for (int p = 1; p <= qualities.count(); ++p) {
        qualities.at(p).enabled = true;
        // Only the quality equal to gImageQuality is pressed; any other value leaves none pressed.
        qualities.at(p).pressed = kQualities[p - 1].quality == gRemote.gImageQuality;
    }

    const int current = gMosaic.gCurrentCamera;
    if (current != 0 && receiving(current) && onServer(current) && movable(current))
        actions.find("OperPTZ")->enabled = true;

    // A selected camera outside the valid numbers falls back to 1.
    const int camera = isCameraNumber(selectedCamera) ? selectedCamera : 1;
    int pageSize = 0;
    int pageCount = 0;
    // Quad has 8 pages of 4, Octal and Seven 4 of 8, Sixteen 2 of 16. Full and ThirtyTwo have no
    // pages, so the page row stays disabled. Example: Quad, camera 10 and no visible tile gives
    // page (10 - 1) / 4 + 1 = 3.
    if (key == "Quad") {
        pageSize = 4;
        pageCount = 8;
    } else if (key == "Octal" || key == "Seven") {
        pageSize = 8;
        pageCount = 4;
    } else if (key == "Sixteen") {
        pageSize = 16;
        pageCount = 2;
    }
    if (pageSize) {
        for (int p = 1; p <= pageCount; ++p)
            pages.at(p).enabled = true;
        const int shown = shownPage(pageSize);
        const int page = shown != 0 ? shown : (camera - 1) / pageSize + 1;
        pages.pressInGroup(page);
        // The page is laid out only when asked to or when no tile is visible.
        if (layOutShownPage || shown == 0) showPage(pageSize, page, selectedCamera);
    }

    if (analogSequencer()) {
        BarButton& seq = *actions.find("SeqAnl");
        seq.enabled = true;
        // The sequencer button's pressed state follows the server's service flag at index 4.
        seq.pressed = gServer.gServerState.serviceFlags[4] == 1;
    }
    if (gStationConfig.soundEnabled == -1) {
        BarButton& sound = *actions.find("AvisoSonoroDeteccao");
        sound.enabled = true;
        sound.pressed = gMosaic.gMotionSoundOn == -1;
    }
    if (gMosaic.gOutputsOnCount != 0) setPanelVisible("Output_Serv", true);

    // serverHeading_ turns true only once the link checks have passed, just before the status
    // panels update.
    serverHeading_ = true;
    qzUpdateServerStatusPanels();
    changed();
}

void FrmToolBarVertical::showPage(int size, int page, uint8_t selectedCamera)
{
    // r is the slot within the page, and an exact multiple takes the last slot. Camera 6 with size
    // 4 gives r 2, so page 3 lays out camera 10; camera 8 gives r 4.
    const int r = selectedCamera % size == 0 ? size : selectedCamera % size;
    const int camera = (page - 1) * size + r;
    // A page below 1, or a resulting camera past the last one, skips the layout.
    if (page < 1 || !isCameraNumber(camera)) return;
    qzLayoutMosaic(gStationConfig.mosaicStyle, static_cast<uint8_t>(camera));
}

void FrmToolBarVertical::qzShowPage4(int page, uint8_t selectedCamera)
{
    showPage(4, page, selectedCamera);
}

void FrmToolBarVertical::qzShowPage8(int page, uint8_t selectedCamera)
{
    showPage(8, page, selectedCamera);
}

void FrmToolBarVertical::qzShowPage16(int page, uint8_t selectedCamera)
{
    showPage(16, page, selectedCamera);
}

void FrmToolBarVertical::refreshWithCurrentStyle()
{
    qzRefreshToolBarVertical(styleKey(gStationConfig.mosaicStyle), gStationConfig.selectedCamera);
}

void FrmToolBarVertical::click(VerticalToolbar which, int position)
{
    switch (which) {
    case VerticalToolbar::Estilo:
        return ToolbarEstilo_ButtonClick(position);
    case VerticalToolbar::SelCamera:
        return ToolbarSelCamera_ButtonClick(position);
    case VerticalToolbar::Pagina:
        return ToolbarPagina_ButtonClick(position);
    case VerticalToolbar::Diversos:
        return ToolbarDiversos_ButtonClick(position);
    case VerticalToolbar::VelComunication:
        return ToolbarVelComunication_ButtonClick(position);
    }
}

void FrmToolBarVertical::ToolbarEstilo_ButtonClick(int position)
{
    BarButtons& styles = bar(VerticalToolbar::Estilo);
    if (!styles.valid(position) || !styles.at(position).enabled) return;
    styles.click(position);
    // The style row follows kStyles, so the clicked position is the style number stored here.
    gStationConfig.mosaicStyle = static_cast<uint8_t>(position);
    qzLayoutMosaic(gStationConfig.mosaicStyle, gStationConfig.selectedCamera);
    // The refresh runs after the new layout, so it reads the shown page from the new mosaic.
    qzRefreshToolBarVertical(styles.at(position).key, gStationConfig.selectedCamera);
    gMosaic.gZoomStep = 0;
    closeBar();
}

void FrmToolBarVertical::ToolbarSelCamera_ButtonClick(int camera)
{
    BarButtons& cameras = bar(VerticalToolbar::SelCamera);
    if (!cameras.valid(camera) || !cameras.at(camera).enabled) return;
    // The toggle stays even when the user may not view the camera; the stream is left alone in
    // that case.
    const bool pressed = cameras.click(camera);
    if (!gUserAccount.mayView(camera)) return changed();
    // Pressing closes the connection monitor and PTZ windows and then calls qzSetCameraStream with
    // -1, 0, 0. Releasing calls it with 0, -1, 0.
    if (pressed) {
        if (links_.unloadConnectionMonitor) links_.unloadConnectionMonitor();
        if (links_.unloadPtzWindow) links_.unloadPtzWindow();
        qzSetCameraStream(static_cast<int16_t>(camera), -1, 0, 0);
    } else {
        qzSetCameraStream(static_cast<int16_t>(camera), 0, -1, 0);
    }
    refreshWithCurrentStyle();
}

void FrmToolBarVertical::ToolbarPagina_ButtonClick(int position)
{
    BarButtons& pages = bar(VerticalToolbar::Pagina);
    if (!pages.valid(position) || !pages.at(position).enabled) return;
    pages.click(position);
    const uint8_t camera = gStationConfig.selectedCamera;
    // Styles 2, 3 and 4, and 5 are the paged styles of sizes 4, 8 and 16 in kStyles order; the
    // others lay nothing out.
    switch (gStationConfig.mosaicStyle) {
    case 2:
        qzShowPage4(position, camera);
        break;
    case 3:
    case 4:
        qzShowPage8(position, camera);
        break;
    case 5:
        qzShowPage16(position, camera);
        break;
    default:
        break;
    }
    changed();
    closeBar();
}

void FrmToolBarVertical::ToolbarVelComunication_ButtonClick(int position)
{
    BarButtons& qualities = bar(VerticalToolbar::VelComunication);
    if (!qualities.valid(position) || !qualities.at(position).enabled) return;
    qualities.click(position);
    // valid() bounds the position, so position - 1 stays inside kQualities.
    gRemote.gImageQuality = kQualities[position - 1].quality;
    qzResendImageQuality(gRemote.gImageQuality);
    changed();
    closeBar();
}

void FrmToolBarVertical::ToolbarDiversos_ButtonClick(int position)
{
    BarButtons& actions = bar(VerticalToolbar::Diversos);
    if (!actions.valid(position) || !actions.at(position).enabled) return;
    // The earlier state is kept so that a refused SeqAnl can be put back.
    const bool wasPressed = actions.at(position).pressed;
    const bool pressed = actions.click(position);
    const std::string key = actions.at(position).key;
    const int camera = gMosaic.gCurrentCamera;

    if (key == "Rec") {
        if (links_.recordButton) links_.recordButton(pressed);
    } else if (key == "StatusComunic") {
        closeBar();
        if (linkUp() && links_.showConnectionMonitor) links_.showConnectionMonitor();
    } else if (key == "OperPTZ") {
        // When a right is refused the bar stays open and only redraws.
        if (!rightGranted(RightPtz)) return changed();
        closeBar();
        if (onServer(camera) && movable(camera) && gUserAccount.mayView(camera) && links_.showPtzWindow)
            links_.showPtzWindow(camera);
    } else if (key == "AdjustImage") {
        if (!rightGranted(RightPictureAdjust)) return changed();
        if (!isCameraNumber(camera)) return changed();
        const auto n = static_cast<std::size_t>(camera);
        // Like receiving, this indexes the link arrays by the camera number; the modem route needs
        // no view check.
        if (gLink.gCameraOnModem[n] == -1
            || (gLink.gCameraOnNet[n].requested == -1 && gUserAccount.mayView(camera))) {
            closeBar();
            qzAskPictureAdjust(camera); // the server's answer opens the adjustment
        }
    } else if (key == "SeqAnl") {
        if (!rightGranted(RightCameraSelection)) {
            // Undoes the click's toggle, so the button shows the state it had before.
            actions.at(position).pressed = wasPressed;
            return changed();
        }
        sendAnalogSequence(pressed);
    } else if (key == "AvisoSonoroDeteccao") {
        // -1 means on in gMotionSoundOn; the log entry uses text 1724 for on and 1725 for off.
        gMosaic.gMotionSoundOn = pressed ? -1 : 0;
        showSpeakerPanel(pressed);
        logStationEvent(pressed ? 1724 : 1725, loggedUserUtf8());
    }
    changed();
}

void FrmToolBarVertical::setPanelVisible(const std::string& key, bool visible)
{
    for (BarPanel& p : panels_)
        if (p.key == key) p.visible = visible;
    changed();
}

void FrmToolBarVertical::setButton(const std::string& key, bool enabled, bool pressed)
{
    // Every row is searched, so a key on several rows changes all of them; an unknown key changes
    // nothing but still redraws.
    for (BarButtons& b : bars_)
        if (BarButton* button = b.find(key)) {
            button->enabled = enabled;
            button->pressed = pressed;
        }
    changed();
}

void FrmToolBarVertical::closeBar()
{
    if (links_.closeBar) links_.closeBar();
}

void FrmToolBarVertical::changed()
{
    if (view_) view_->modelChanged();
}

} // namespace qz::station

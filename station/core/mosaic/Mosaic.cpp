/*
 * Lays out the mosaic's camera tiles, draws each camera's received JPEG into its tile, and keeps
 * the tile indicators and the large-cell swaps in step. State lives in globals: gMosaic holds the
 * tiles and readiness flags, gStationConfig the style and selection, and gLink and gServer the
 * link and server data. Showing and drawing go through mosaicPorts(), whose view, drawer and
 * adjust preview may each be absent. A received image marks its camera ready and unrecorded before
 * it is drawn, so drawCamera records it once. attachMosaicView connects the view and also hands
 * tile control to remotePorts, so that command records can reach the tiles.
 */
#include "station/core/mosaic/Mosaic.h"

#include "station/core/FrameBuffers.h"
#include "station/core/LinkState.h"
#include "station/core/MasterState.h"
#include "station/core/MosaicState.h"
#include "station/core/StationConfig.h"
#include "station/core/StationText.h"
#include "station/core/commands/CameraStream.h"
#include "station/core/commands/RemotePorts.h"
#include "station/core/commands/RemoteState.h"
#include "station/core/link/LinkGlobals.h"
#include "station/core/messages/StationMessages.h"
#include "station/core/mosaic/MosaicMouse.h"
#include "station/core/snapshot/ServerTables.h"

#include <algorithm>

namespace qz::inline station {

namespace {

// The value the state flags use for true; the flags are compared with it exactly, not tested for
// nonzero.
constexpr int16_t kTrue = -1;

// Set while the camera's picture in its frame buffer has not been recorded yet.
PerCamera<bool> gPictureUnrecorded {};

std::size_t cam(int camera)
{
    return static_cast<std::size_t>(camera);
}

bool linkUp()
{
    // For drawing, a link counts as up when the network connection count is positive or the modem
    // is connected (-1).
    return gLink.gNetConnection > 0 || gLink.gModemConnected == -1;
}

void setTileVisible(int tile, bool visible)
{
    gMosaic.gMosaicTiles[static_cast<std::size_t>(tile)].visible = visible;
    // The global state changes whether or not a view is attached; only the showing needs one.
    if (MosaicView* view = mosaicPorts().view) view->showTile(tile, visible);
}

void placeTile(int tile, const TwipsRect& rect)
{
    gMosaic.gMosaicTiles[static_cast<std::size_t>(tile)].rect = rect;
    if (MosaicView* view = mosaicPorts().view) view->placeTile(tile, rect);
}

void redrawTileAlerts(int tile)
{
    const auto i = static_cast<std::size_t>(tile);
    // Redraws the tile's input-alarm indicator from the server's stored alarm device and input for
    // that tile, then its video-signal indicator.
    stationAlerts().qzAlertInput(AlertRedraw, static_cast<int16_t>(tile),
        gServer.gServerState.inputAlarmDevice[i], gServer.gServerState.inputAlarmInput[i]);
    stationAlerts().qzAlertVideoSignal(AlertRedraw, static_cast<int16_t>(tile));
}

bool inputAlarmPending(int camera)
{
    // The station's flag is indexed by camera number 1..32, the server's by tile 0..31; either one
    // marks the alarm as pending.
    return gMosaic.gCameraAlarmPending[cam(camera)] == kTrue
        || gServer.gServerState.inputAlarm[static_cast<std::size_t>(camera - 1)] == kTrue;
}

void raiseInputAlarm(int camera)
{
    const auto i = static_cast<std::size_t>(camera - 1);
    stationAlerts().qzAlertInput(AlertRaise, static_cast<int16_t>(camera - 1),
        gServer.gServerState.inputAlarmDevice[i], gServer.gServerState.inputAlarmInput[i]);
}

// Returns to the default style and, when the camera's tile is still not shown, to the camera's
// page (the camera becomes the selected one), so that the alarm is seen where it sounds and can
// be acknowledged; then raises the alarm unless the new layout's own drawing of the camera
// already did.
void showPendingInputAlarm(int camera)
{
    // returnToDefaultStyle may lay the mosaic out again, so the tile's visibility is read only
    // after it.
    returnToDefaultStyle();
    if (!gMosaic.gMosaicTiles[static_cast<std::size_t>(camera - 1)].visible
        && isMosaicStyle(gStationConfig.mosaicStyle)) {
        gStationConfig.selectedCamera = static_cast<uint8_t>(camera);
        qzLayoutMosaic(gStationConfig.mosaicStyle, gStationConfig.selectedCamera);
    }
    if (inputAlarmPending(camera)) raiseInputAlarm(camera);
}

// The JPEG of the camera's frame buffer, when the buffer holds one.
std::optional<std::span<const uint8_t>> receivedJpeg(int camera)
{
    CameraFrame& frame = gBuffers.gCameraFrameBuffers[cam(camera)];
    const std::size_t size = frame.buffer.size();
    // A buffer of 60 bytes or less holds no JPEG, and jpegSize must be nonzero and fit after the
    // header: a 1,060-byte buffer allows a jpegSize of up to 1,000.
    if (size <= kImageHeaderBytes || frame.jpegSize == 0 || frame.jpegSize > size - kImageHeaderBytes)
        return std::nullopt;
    return std::span<const uint8_t>(frame.buffer.data() + kImageHeaderBytes, frame.jpegSize);
}

bool isLargeCellCamera(int camera)
{
    const auto& cells = gStationConfig.largeCell;
    // There are four large-cell pages with one camera each; the camera counts as large-cell when
    // any of them holds it.
    for (int page = 0; page < 4; ++page)
        if (largeCellCamera(cells, page) == camera) return true;
    return false;
}

int16_t drawInto(const DrawSurface& target, int camera, std::span<const uint8_t> jpeg)
{
    // An installed drawer takes precedence over the library one.
    JpegDrawer& drawer = mosaicPorts().drawer ? *mosaicPorts().drawer : imageLibraryDrawer();
    const int32_t width = twipsToPixelsTruncated(target.widthTwips);
    const int32_t height = twipsToPixelsTruncated(target.heightTwips);
    const int style = gStationConfig.mosaicStyle;
    // Style 1, and a large-cell camera in style 4, draw into the target's pixel size with a fixed
    // resize size (720×576 or 640×480). Other mosaic styles give no draw size and use the target's
    // size as the resize size, and any other style draws nothing and returns 0.
    if (style == 1) return drawer.drawJpeg(target.handle, jpeg, 0, 0, width, height, 1, 720, 576);
    if (style == 4 && isLargeCellCamera(camera))
        return drawer.drawJpeg(target.handle, jpeg, 0, 0, width, height, 1, 640, 480);
    if (isMosaicStyle(style)) return drawer.drawJpeg(target.handle, jpeg, 0, 0, 0, 0, 1, width, height);
    return 0;
}

int16_t drawCamera(int camera)
{
    const int tile = camera - 1;
    const MosaicTile& state = gMosaic.gMosaicTiles[static_cast<std::size_t>(tile)];
    // Nothing is drawn, and 0 is returned, until an image has arrived, the tile is enabled and the
    // camera's signal is OK.
    if (gMosaic.gCameraImageReady[cam(camera)] != kTrue || !state.enabled
        || gMosaic.gCameraSignalOk[cam(camera)] != kTrue)
        return 0;

    // Runs before the target is built, so the target takes the tile's rect after any new layout
    // that showing the alarm caused.
    if (inputAlarmPending(camera)) showPendingInputAlarm(camera);

    DrawSurface target { mosaicPorts().view ? mosaicPorts().view->tileHandle(tile) : 0, state.rect.width,
        state.rect.height };
    // While adjustment mode 10 is on for the current camera, the adjust preview's surface replaces
    // the tile when the port provides one.
    if (gMosaic.gAdjustMode == 10 && gMosaic.gCurrentCamera == camera && mosaicPorts().adjustPreview) {
        if (auto preview = mosaicPorts().adjustPreview()) target = *preview;
    }

    const auto jpeg = receivedJpeg(camera);
    if (!jpeg) return 0;

    LocalRecording& recording = localRecording();
    if (recording.recordingFlag() == 1) {
        // Each received picture is recorded once: drawReceivedImage sets the flag, and redraws of
        // the same picture find it cleared.
        if (gPictureUnrecorded[cam(camera)]) {
            gPictureUnrecorded[cam(camera)] = false;
            (void)recording.qzRecordImage(static_cast<uint8_t>(camera), *jpeg);
        }
        // A recording that stopped on this picture (no disk unit, a write that failed) shows no
        // frame: the frame says the tile is being recorded.
        if (recording.recordingFlag() == 1 && !stationAlerts().recFrameShown(camera) && state.enabled
            && state.visible)
            stationAlerts().qzShowRecFrame(1, static_cast<int16_t>(camera));
    }
    return drawInto(target, camera, *jpeg);
}

// The mosaic as the command records reach it.
class MosaicControlOfTiles final : public MosaicControl {
public:
    void setTileEnabled(int tile, bool enabled) override
    {
        // Tiles outside 0..31 named by a command record are ignored.
        if (tile < 0 || tile >= kMosaicTiles) return;
        gMosaic.gMosaicTiles[static_cast<std::size_t>(tile)].enabled = enabled;
        if (MosaicView* view = mosaicPorts().view) view->enableTile(tile, enabled);
    }
    void clearTile(int tile) override
    {
        if (tile < 0 || tile >= kMosaicTiles) return;
        if (MosaicView* view = mosaicPorts().view) view->clearTile(tile);
    }
    bool tileVisible(int tile) const override
    {
        return tile >= 0 && tile < kMosaicTiles
            && gMosaic.gMosaicTiles[static_cast<std::size_t>(tile)].visible;
    }
    // The qualified calls reach the free functions, which these same-named members would otherwise
    // hide.
    void returnToDefaultStyle() override { qz::returnToDefaultStyle(); }
    void qzShowCameraInputAlarm(int camera) override
    {
        qz::qzShowCameraInputAlarm(static_cast<int16_t>(camera));
    }
};

// The single control object that attachMosaicView hands to remotePorts.
MosaicControlOfTiles gMosaicControl;

} // namespace

MosaicPorts& mosaicPorts()
{
    static MosaicPorts ports;
    return ports;
}

void attachMosaicView(MosaicView* view)
{
    mosaicPorts().view = view;
    // Detaching the view with nullptr also withdraws the mosaic control, so command records no
    // longer reach the tiles.
    remotePorts().mosaic = view ? &gMosaicControl : nullptr;
}

void qzLayoutMosaic(uint8_t style, uint8_t selectedCamera)
{
    // Every tile and indicator is hidden first, so nothing of the old page remains. The input and
    // video-signal indicators take tile numbers 0..31, while the motion and recording frames take
    // camera numbers 1..32.
    for (int tile = 0; tile < kMosaicTiles; ++tile) {
        const auto t = static_cast<int16_t>(tile);
        setTileVisible(tile, false);
        stationAlerts().qzAlertInput(AlertHide, t, 0, 0);
        stationAlerts().qzShowMoveDetect(0, static_cast<int16_t>(tile + 1));
        stationAlerts().qzShowRecFrame(0, static_cast<int16_t>(tile + 1));
        stationAlerts().qzAlertVideoSignal(AlertHide, t);
    }
    hideMosaicTitle();

    const std::vector<int> shown = pageTiles(style, selectedCamera);
    // When pageTiles returns no tiles, everything stays hidden and nothing is placed.
    if (shown.empty()) return;

    // Styles 1 and 7 place only the selected camera's tile; every other style places all the
    // tiles.
    if (style == 1 || style == 7) {
        placeTile(selectedCamera - 1, *tileRect(style, selectedCamera - 1));
    } else {
        for (int tile = 0; tile < kMosaicTiles; ++tile)
            placeTile(tile, *tileRect(style, tile));
    }

    for (int camera = 1; camera <= kCameras; ++camera) {
        if (!cameraStreamWanted(camera)) continue;
        const bool onPage = std::find(shown.begin(), shown.end(), camera - 1) != shown.end();
        // Of the cameras whose stream is wanted, those on the page are asked to stream and the
        // others are told to stop (0).
        qzSetCameraStream(static_cast<int16_t>(camera), onPage ? kTrue : 0, 0, kTrue);
    }

    for (int tile : shown) {
        setTileVisible(tile, true);
        // A tile is drawn only while a link is up, but its indicators are redrawn either way.
        if (linkUp()) (void)qzDrawCameraImage(static_cast<uint8_t>(tile + 1));
        redrawTileAlerts(tile);
    }

    if (style == 4) {
        const int page = pageOf(style, selectedCamera);
        // In style 4 the camera stored for this page's large cell is swapped into the large cell,
        // whose camera number is computed from the page.
        qzSwapLargeCell(static_cast<uint8_t>(page * kLargeCellPage + kLargeCellPage),
            static_cast<uint8_t>(largeCellCamera(gStationConfig.largeCell, page)));
    }
}

int16_t qzDrawCameraImage(uint8_t camera)
{
    if (!isCameraNumber(camera)) return 0;
    const int16_t status = drawCamera(camera);
    // Pacing runs after every draw attempt, including one that drew nothing.
    qzPaceNetworkDrawing();
    return status;
}

int16_t drawReceivedImage(uint8_t camera)
{
    if (!isCameraNumber(camera)) return 0;
    // The camera is marked ready and unrecorded before it is drawn, so drawCamera draws this
    // picture and records it once.
    gMosaic.gCameraImageReady[cam(camera)] = kTrue;
    gPictureUnrecorded[cam(camera)] = true;
    return qzDrawCameraImage(camera);
}

void qzSwapLargeCell(uint8_t large, uint8_t incoming)
{
    // Does nothing for an invalid number, for the same camera given twice, or when the incoming
    // camera's tile is not shown.
    if (!isCameraNumber(large) || !isCameraNumber(incoming) || large == incoming) return;
    const int largeTile = large - 1;
    const int inTile = incoming - 1;
    if (!gMosaic.gMosaicTiles[static_cast<std::size_t>(inTile)].visible) return;

    // Read before the hide below, because setTileVisible overwrites it.
    const bool largeVisible = gMosaic.gMosaicTiles[static_cast<std::size_t>(largeTile)].visible;
    setTileVisible(largeTile, false);
    setTileVisible(inTile, false);
    // Every indicator leaves with its camera: none of the large camera's stays over the large cell.
    StationAlerts& alerts = stationAlerts();
    for (const uint8_t camera : { large, incoming }) {
        if (camera == large && !largeVisible) continue;
        const auto tile = static_cast<int16_t>(camera - 1);
        alerts.qzAlertInput(AlertHide, tile, 0, 0);
        alerts.qzShowMoveDetect(0, camera);
        alerts.qzShowRecFrame(0, camera);
        alerts.qzAlertVideoSignal(AlertHide, tile);
    }

    // The large camera takes the incoming tile's old place and the incoming camera takes the large
    // cell. The large tile is placed first because it needs the incoming rect before that rect is
    // overwritten.
    if (largeVisible) placeTile(largeTile, gMosaic.gMosaicTiles[static_cast<std::size_t>(inTile)].rect);
    placeTile(inTile, kLargeCell);

    if (largeVisible) {
        setTileVisible(largeTile, true);
        if (linkUp()) (void)qzDrawCameraImage(large);
    }
    setTileVisible(inTile, true);
    if (linkUp()) (void)qzDrawCameraImage(incoming);

    if (largeVisible) redrawTileAlerts(largeTile);
    redrawTileAlerts(inTile);

    // Stores incoming as the large-cell camera of its page, so a later style-4 layout of that page
    // swaps it back into the large cell.
    gStationConfig.largeCell[static_cast<std::size_t>((incoming - 1) / kLargeCellPage)] = incoming;
}

void qzClearMosaic()
{
    MosaicView* view = mosaicPorts().view;
    if (view) view->repaintWindow();
    StationAlerts& alerts = stationAlerts();
    for (int camera = 1; camera <= kCameras; ++camera) {
        // Link, name and alarm state are reset for every camera, 1 to 32.
        gLink.gCameraOnModem[cam(camera)] = 0;
        gServer.gServerConfig.camera.cameraName[static_cast<std::size_t>(camera - 1)].clear();
        if (view) view->clearTile(camera - 1);
        gMosaic.gInputAlarmShown[cam(camera)] = 0;
        gMosaic.gCameraAlarmPending[cam(camera)] = 0;
        alerts.qzAlertPanic(AlertClear, 0, 0);
        alerts.qzAlertInput(AlertClear, static_cast<int16_t>(camera - 1), 0, 0);
    }
    gLink.gModemConnected = 0;
    gLink.gModemDropShown = 0;
    gLink.gLastModemEvent = 0;
    // The server's computer name becomes 128 zero bytes rather than an empty string.
    gServer.gServerConfig.comm.computerName.assign(128, '\0');
    if (view) view->setCaption(stationText(94));
}

void qzShowCameraInputAlarm(int16_t camera)
{
    // Does nothing unless the camera number is valid and an input alarm is pending for it.
    if (!isCameraNumber(camera) || !inputAlarmPending(camera)) return;
    showPendingInputAlarm(camera);
}

void returnToDefaultStyle()
{
    // Nothing happens when the default is not a mosaic style or is already in use, so repeated
    // calls cause no new layout.
    if (!isMosaicStyle(gMosaic.gDefaultStyle) || gStationConfig.mosaicStyle == gMosaic.gDefaultStyle) return;
    gStationConfig.mosaicStyle = gMosaic.gDefaultStyle;
    qzLayoutMosaic(gMosaic.gDefaultStyle, gStationConfig.selectedCamera);
}

} // namespace qz::station

// qzHandleCommandRecord: a command record received from the server (gCommandRecord) applied to the
// station's copy of the server's state and to what the station shows.
#pragma once

namespace qz::inline station {

// Records of kinds the station does not know are ignored, and so is every record whose camera,
// module, input or output number, or a value stored into a byte, lies outside its range: such a
// record touches no state at all.
void qzHandleCommandRecord();

// Local recording started by the server's alarm, panic or input-alarm record: gLocalRecording 1,
// the status panel "Rec" shown, event-log text 1609 with the server's name and the user.
void startLocalRecordingForServer();

} // namespace qz::station

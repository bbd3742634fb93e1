// The two dialogs of a telephony line: the modem's settings and the dialling properties. The
// modem library shows them for the communication settings; tests answer them.
#pragma once

#include "platform/messaging/qzmsg.h"
#include "platform/telephony/LineConfig.h"

#include <string>

namespace qz {

class LineDialogs {
public:
    virtual ~LineDialogs() = default;
    // Edits config in place; true when the user confirmed.
    virtual bool editLine(QZ_HWND owner, LineConfig& config) = 0;
    // Tone or pulse for the dialling location; true with dialMode set when confirmed.
    virtual bool dialProperties(QZ_HWND owner, const LineConfig& config, const std::string& address, char& dialMode)
        = 0;
};

// Qt dialogs, modal over the program's active window. They need the program's QApplication;
// without one they confirm nothing.
LineDialogs& qtLineDialogs();

} // namespace qz

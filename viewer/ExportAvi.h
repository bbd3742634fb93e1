// The AVI export dialog FrmExportaAvi: the chosen file, the day and a time range within the
// search; writes the selected camera's images of that range, in the order of the result index,
// as the frames of one clip.
#pragma once

#include "viewer/PrincipalController.h"

#include <string>

namespace qz::viewer {

class ExportAviView {
public:
    virtual ~ExportAviView() = default;
    virtual void setFileText(const std::string& text) = 0;
    virtual void setDateText(const std::string& text) = 0;
    virtual void setTimeTexts(const std::string& from, const std::string& to) = 0;
    virtual std::string startTimeText() const = 0;
    virtual std::string endTimeText() const = 0;
    virtual std::string fileText() const = 0;
    virtual void focusStartTime() = 0;
    virtual void focusEndTime() = 0;
    // Shows the progress bar at `minimum` and hides the two buttons.
    virtual void startProgress(int minimum, int maximum) = 0;
    virtual void setProgress(int value) = 0;
    virtual void close() = 0;
};

class ExportAvi {
public:
    ExportAvi(PrincipalController& principal, ExportAviView& view)
        : principal_(principal)
        , view_(view)
    {
    }

    void Form_Load();
    void Mb_OK_Click();
    void Mb_Cancel_Click() { view_.close(); }
    // The time boxes' key filter; message 500 for Enter on an invalid time.
    TimeKeyResult timeBoxKeyPress(const TimeBoxEdit& box, int keyAscii)
    {
        return principal_.timeBoxKeyPress(box, keyAscii);
    }

private:
    PrincipalController& principal_;
    ExportAviView& view_;
};

} // namespace qz::viewer

// The AVI export dialog FrmExportaAvi: the chosen file, the day and a time range within the
// search; writes the selected camera's images of that range, in the order of the result index,
// as the frames of one clip. The frames are written a few at a time between the window's events,
// so that the windows keep painting while a long clip is written.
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
    // Calls step() of the export once the events waiting have been handled.
    virtual void scheduleStep() = 0;
};

class ExportAvi {
public:
    ExportAvi(PrincipalController& principal, ExportAviView& view)
        : principal_(principal)
        , view_(view)
    {
    }

    void Form_Load();
    // Checks the range and starts the clip; its frames follow in steps.
    void Mb_OK_Click();
    void Mb_Cancel_Click()
    {
        if (!exporting_) view_.close();
    }
    // Writes the next frames, and ends the clip after the last.
    void step();
    // From a started clip to its end.
    bool exporting() const { return exporting_; }
    // The time boxes' key filter; message 500 for Enter on an invalid time.
    TimeKeyResult timeBoxKeyPress(const TimeBoxEdit& box, int keyAscii)
    {
        return principal_.timeBoxKeyPress(box, keyAscii);
    }

private:
    bool matches(int32_t position) const;
    void finish(int message);

    PrincipalController& principal_;
    ExportAviView& view_;
    bool exporting_ = false;
    std::string file_; // the clip being written
    int16_t camera_ = 0; // and what goes into it: this camera's records from_..to_ (OLE seconds)
    int64_t from_ = 0, to_ = 0;
    int32_t next_ = 1; // the record looked at next
    int frames_ = 0; // the frames to write
    int progress_ = 1;
};

} // namespace qz::viewer

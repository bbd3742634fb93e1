#include "viewer/ExportAvi.h"

#include "shared/OleDate.h"

#include <cstdio>

namespace qz::viewer {

namespace {

std::string trimmed(const std::string& s)
{
    const auto first = s.find_first_not_of(' ');
    if (first == std::string::npos) return {};
    return s.substr(first, s.find_last_not_of(' ') - first + 1);
}

} // namespace

void ExportAvi::Form_Load()
{
    // The name keeps its case: on this system another case names another file.
    view_.setFileText(trimmed(principal_.exportFileName()));
    if (const auto day = principal_.chosenDay()) {
        char date[16];
        std::snprintf(date, sizeof date, "%02d/%02d/%04d", day->day, day->month, day->year);
        view_.setDateText(date);
    }
    view_.setTimeTexts(trimmed(principal_.startTimeText()), trimmed(principal_.endTimeText()));
}

void ExportAvi::Mb_OK_Click()
{
    // One clip at a time: a click that comes while one is written is not a second export.
    if (exporting_) return;
    const auto start = parseTimeOfDay(view_.startTimeText());
    if (!start) {
        principal_.message(500, MessageIcon::Information);
        view_.focusStartTime();
        return;
    }
    const auto end = parseTimeOfDay(view_.endTimeText());
    if (!end) {
        principal_.message(500, MessageIcon::Information);
        view_.focusEndTime();
        return;
    }
    if (*end < *start) {
        principal_.message(501, MessageIcon::Information);
        view_.focusStartTime();
        return;
    }
    const auto search = principal_.searchTimes();
    const auto day = principal_.chosenDay();
    if (!search || !day) return;
    if (*start < search->first) {
        principal_.message(511, MessageIcon::Information);
        view_.focusStartTime();
        return;
    }
    if (*end > search->second) {
        principal_.message(512, MessageIcon::Information);
        view_.focusEndTime();
        return;
    }

    DateTime midnight = *day;
    midnight.hour = midnight.minute = midnight.second = 0;
    const auto ole = toOleDate(midnight);
    if (!ole) return;
    from_ = *oleDateSeconds(*ole) + *start;
    to_ = *oleDateSeconds(*ole) + *end;
    camera_ = principal_.viewState().selectedCamera;
    const int32_t count = principal_.results().count();
    frames_ = 0;
    for (int32_t p = 1; p <= count; ++p)
        frames_ += matches(p) ? 1 : 0;

    AviWriter& avi = principal_.avi();
    file_ = trimmed(view_.fileText());
    avi.initLibrary();
    if (!avi.startFile(file_)) {
        principal_.message(513, MessageIcon::Information, { { "|1", file_ } });
        return;
    }
    exporting_ = true;
    next_ = 1;
    progress_ = 1;
    view_.startProgress(1, frames_ + 1);
    view_.scheduleStep();
}

bool ExportAvi::matches(int32_t position) const
{
    const ResultRecord r = principal_.results().at(position);
    if (r.camera != camera_) return false;
    const auto t = oleDateSeconds(r.time);
    return t && *t >= from_ && *t <= to_;
}

void ExportAvi::step()
{
    if (!exporting_) return;
    // A frame is a picture decoded and encoded: one a step. Records of other cameras or times
    // are passed over many at a time.
    constexpr int32_t kRecordsPerStep = 4096;
    const int32_t count = principal_.results().count();
    for (int32_t looked = 0; next_ <= count && looked < kRecordsPerStep; ++looked) {
        const int32_t p = next_++;
        if (!matches(p)) continue;
        // A picture that cannot be read (its file gone since the search) fails the clip.
        if (!principal_.qzViewImage(p, ViewMode::AviFrame)) {
            finish(508);
            return;
        }
        view_.setProgress(++progress_);
        break;
    }
    if (next_ <= count) {
        view_.scheduleStep();
        return;
    }
    view_.setProgress(frames_ + 1);
    finish(509);
}

void ExportAvi::finish(int message)
{
    // The clip takes its name only now: one that cannot (a folder or another user's file put at
    // the name meanwhile, the disk full at the index) was not written, whatever its frames did.
    const bool named = principal_.avi().stopFile();
    exporting_ = false;
    principal_.message(named ? message : 508, MessageIcon::Information, { { "|1", file_ } });
    view_.close();
}

} // namespace qz::viewer

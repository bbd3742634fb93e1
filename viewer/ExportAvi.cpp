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
    const int64_t from = *oleDateSeconds(*ole) + *start, to = *oleDateSeconds(*ole) + *end;
    const int16_t camera = principal_.viewState().selectedCamera;
    const ResultBlock& results = principal_.results();
    const auto matches = [&](int32_t position) {
        const ResultRecord r = results.at(position);
        const auto t = oleDateSeconds(r.time);
        return r.camera == camera && t && *t >= from && *t <= to;
    };
    int n = 0;
    for (int32_t p = 1; p <= results.count(); ++p)
        n += matches(p) ? 1 : 0;

    AviWriter& avi = principal_.avi();
    const std::string file = trimmed(view_.fileText());
    avi.initLibrary();
    if (!avi.startFile(file)) {
        principal_.message(513, MessageIcon::Information, { { "|1", file } });
        return;
    }
    int progress = 1;
    view_.startProgress(1, n + 1);
    for (int32_t p = 1; p <= results.count(); ++p) {
        if (!matches(p)) continue;
        if (!principal_.qzViewImage(p, ViewMode::AviFrame)) {
            principal_.message(508, MessageIcon::Information, { { "|1", file } });
            avi.stopFile();
            view_.close();
            return;
        }
        view_.setProgress(++progress);
    }
    view_.setProgress(n + 1);
    avi.stopFile();
    principal_.message(509, MessageIcon::Information, { { "|1", file } });
    view_.close();
}

} // namespace qz::viewer

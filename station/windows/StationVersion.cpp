/*
 * Formats the version constants into the splash and about texts, padding the minor version to two
 * digits and the revision to four.
 */
#include "station/windows/StationVersion.h"

#include "station/core/StationText.h"

#include <cstdio>

namespace qz::inline station {

std::string splashVersionText()
{
    char version[32];
    std::snprintf(version, sizeof version, "%d.%02d", kVersionMajor, kVersionMinor);
    return stationText(149) + " " + version;
}

std::string aboutVersionText()
{
    char version[32];
    // With 6, 80 and 110 this gives "6.80.0110", which replaces "|1" in text 264.
    std::snprintf(version, sizeof version, "%d.%02d.%04d", kVersionMajor, kVersionMinor, kVersionRevision);
    return stationText(264, { { "|1", std::string(version) } });
}

} // namespace qz::station

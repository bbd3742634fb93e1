/*
 * Builds the about texts from the viewer's resource texts 34 and 35, a missing text counting as
 * empty. The version is given in three parts, or in two for the OEM name.
 */
#include "viewer/ViewerVersion.h"

#include "shared/Format.h"
#include "shared/ResText.h"

namespace qz::viewer {

std::string aboutNameText(ProgramVersion v)
{
    return qzLoadResText(Program::Viewer, 34).value_or("") + " " + versionText(v.major, v.minor, v.revision);
}

std::string oemNameText(ProgramVersion v)
{
    return qzLoadResText(Program::Viewer, 34).value_or("") + " " + versionText(v.major, v.minor);
}

std::string oemVersionText(ProgramVersion v)
{
    return qzLoadResText(Program::Viewer, 35, { { "|1", versionText(v.major, v.minor, v.revision) } })
        .value_or("");
}

} // namespace qz::viewer

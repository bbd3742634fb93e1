// The viewer's own version and the forms in which its about windows show it.
#pragma once

#include <string>

namespace qz::viewer {

struct ProgramVersion {
    int major = 0;
    int minor = 0;
    int revision = 0;
};

constexpr ProgramVersion kViewerVersion { 7, 30, 110 };

// FrmSobreNorv: "Vevazarozodi 7.30.0110" (text 34, the full version).
std::string aboutNameText(ProgramVersion v = kViewerVersion);
// FrmSobreOEM: "Vevazarozodi 7.30" and "Versão: 7.30.0110" (text 35).
std::string oemNameText(ProgramVersion v = kViewerVersion);
std::string oemVersionText(ProgramVersion v = kViewerVersion);

} // namespace qz::viewer

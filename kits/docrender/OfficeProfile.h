#pragma once
// The settings every LibreOffice profile of the suite holds before LibreOffice reads a
// document with it. The documents come from outside (a server, a teacher, a student):
// turning one into pages must not fetch what it links (a request tells its author when
// and where it was opened, and reaches any address of the school's network), must not
// put a picture from this computer's disk on a page shown to the class, and must run
// none of its macros. These are written, not left to LibreOffice's defaults: a default
// can change with the installed LibreOffice or its administrator's settings.
#include <filesystem>

namespace docrender {

// Writes the settings into `profile`'s user settings ("user/registrymodifications.xcu"),
// keeping every other setting a copied profile holds there. False when they could not
// be written: LibreOffice must then not be started with that profile.
bool WriteOfficeSafeSettings(const std::filesystem::path& profile);

}  // namespace docrender

#pragma once

// The program's name, version and web site.

#include <string>

namespace shell {

// The application's title, shown on the window and on every message box.
inline constexpr const char* ApplicationTitle = "Tessaly - Notes";
inline constexpr const char* ApplicationVersion = "v1.0.0";

// The project's web site. A reserved example domain until the project has
// a site of its own; the about text and the support link both use it.
inline constexpr const char* ProjectSite = "www.tessaly.example";
inline std::string supportAddress()
{
    return std::string("https://") + ProjectSite + "/support.php?id=1";
}

} // namespace shell

#pragma once
// The program's build number and release tag, and the version text made from them.

#include <QString>

// The build number: 800 is version 8.00. It also names the component list to fetch.
inline constexpr int BuildNumber = 800;

// The release tag behind the version; a non-empty tag keeps the automatic update check off.
inline constexpr char ReleaseTag[] = "RC2";

// "8.00 RC2": the build number div 100, ".", the build number mod 100 in two digits, then a blank
// and the release tag when there is one. Any thread.
QString GetVersionText();

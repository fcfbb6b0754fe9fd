// A picture of one window, frame included, saved as a PNG among the test
// artifacts.
#pragma once
#include <windows.h>

#include <string>

namespace keltest {

// Folder of the artifacts (made when missing), as a Windows path.
std::string ArtifactsDir();
// Prints hwnd into a bitmap and writes it to ArtifactsDir()\name.
bool SaveWindowPng(HWND hwnd, const std::string& name);

}  // namespace keltest

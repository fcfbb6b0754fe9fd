// The tool-button pictures, drawn at build time: one strip of
// ToolbarImageCount pictures, 24-bit BGR, top row first, magenta clear.
#pragma once

namespace kel::keldara {

constexpr int ToolbarImageSize = 24;
constexpr int ToolbarImageCount = 6;
constexpr unsigned long ToolbarClearColor = 0xFF00FF;  // COLORREF of magenta

extern const unsigned char ToolbarPixels[ToolbarImageSize * ToolbarImageSize * ToolbarImageCount * 3];

}  // namespace kel::keldara

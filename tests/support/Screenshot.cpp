/*
 * Captures a window as it stands on the screen and writes it as a PNG file into the test artifacts
 * folder. SaveWindowPng copies the window's device context into a top-down 32-bit DIB section and
 * turns its blue-green-red pixels into RGB rows, each led by a filter byte. Png then wraps those
 * rows in IHDR, IDAT and IEND chunks, each closed by Crc. The pixels are stored rather than
 * compressed: IDAT holds a zlib stream of stored deflate blocks with an Adler-32 trailer, so no
 * compression library is needed.
 */
#include "tests/support/Screenshot.h"

#include <cstdint>
#include <fstream>
#include <vector>

#ifndef KEL_TEST_ARTIFACTS_DIR
#error "the build gives the folder of the artifacts"
#endif

namespace keltest {
namespace {

// The CRC-32 that each PNG chunk carries over its type and data. Because the value is inverted on
// entry and on exit, passing an earlier result as c continues a running checksum.
std::uint32_t Crc(const std::uint8_t* p, std::size_t n, std::uint32_t c = 0) {
  static std::uint32_t table[256];
  // The table is filled on first use. Entry 1 is never zero once filled, so it serves as the ready
  // mark.
  if (!table[1]) {
    for (std::uint32_t i = 0; i < 256; ++i) {
      std::uint32_t v = i;
      for (int k = 0; k < 8; ++k) v = v & 1 ? 0xEDB88320u ^ (v >> 1) : v >> 1;
      table[i] = v;
    }
  }
  c = ~c;
  for (std::size_t i = 0; i < n; ++i) c = table[(c ^ p[i]) & 0xFF] ^ (c >> 8);
  return ~c;
}

void Put32(std::vector<std::uint8_t>& out, std::uint32_t v) {
  for (int s = 24; s >= 0; s -= 8) out.push_back(static_cast<std::uint8_t>(v >> s));
}

void Chunk(std::vector<std::uint8_t>& out, const char* type, const std::vector<std::uint8_t>& data) {
  Put32(out, static_cast<std::uint32_t>(data.size()));
  std::vector<std::uint8_t> body(type, type + 4);
  body.insert(body.end(), data.begin(), data.end());
  out.insert(out.end(), body.begin(), body.end());
  Put32(out, Crc(body.data(), body.size()));
}

// RGB rows, each led by filter byte 0, in stored (uncompressed) deflate blocks.
std::vector<std::uint8_t> Png(int w, int h, const std::vector<std::uint8_t>& rgbRows) {
  std::vector<std::uint8_t> out = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
  std::vector<std::uint8_t> ihdr;
  Put32(ihdr, static_cast<std::uint32_t>(w));
  Put32(ihdr, static_cast<std::uint32_t>(h));
  // Bit depth 8 and colour type 2 (truecolour RGB), followed by the default compression, filter
  // and interlace methods.
  ihdr.insert(ihdr.end(), {8, 2, 0, 0, 0});
  Chunk(out, "IHDR", ihdr);
  std::vector<std::uint8_t> z = {0x78, 0x01};
  std::uint32_t a = 1, b = 0;
  // Adler-32 of the uncompressed rows, which ends the zlib stream in big-endian order.
  for (std::uint8_t v : rgbRows) a = (a + v) % 65521, b = (b + a) % 65521;
  std::size_t pos = 0;
  do {
    // A stored block holds at most 65535 bytes. For example, 200000 bytes go out as three full
    // blocks and one block of 3395 bytes, with only the last flagged final. The do-while still
    // emits one empty final block when there are no rows.
    std::size_t n = std::min<std::size_t>(65535, rgbRows.size() - pos);
    z.push_back(pos + n == rgbRows.size() ? 1 : 0);
    z.insert(z.end(), {static_cast<std::uint8_t>(n), static_cast<std::uint8_t>(n >> 8),
                       static_cast<std::uint8_t>(~n), static_cast<std::uint8_t>(~n >> 8)});
    z.insert(z.end(), rgbRows.begin() + static_cast<std::ptrdiff_t>(pos),
             rgbRows.begin() + static_cast<std::ptrdiff_t>(pos + n));
    pos += n;
  } while (pos < rgbRows.size());
  Put32(z, (b << 16) | a);
  Chunk(out, "IDAT", z);
  Chunk(out, "IEND", {});
  return out;
}

}  // namespace

std::string ArtifactsDir() {
  // The build's Unix-style folder becomes a Windows path on drive Z:, which Wine maps to the Unix
  // root.
  std::string dir = "Z:" KEL_TEST_ARTIFACTS_DIR;
  for (char& c : dir)
    if (c == '/') c = '\\';
  CreateDirectoryA(dir.c_str(), nullptr);
  return dir;
}

bool SaveWindowPng(HWND hwnd, const std::string& name) {
  RECT r;
  if (!GetWindowRect(hwnd, &r)) return false;
  int w = r.right - r.left, h = r.bottom - r.top;
  BITMAPINFO bi{};
  bi.bmiHeader.biSize = sizeof(bi.bmiHeader);
  bi.bmiHeader.biWidth = w;
  // A negative height makes the DIB top-down, so row 0 of bits is the window's top row.
  bi.bmiHeader.biHeight = -h;  // top-down
  bi.bmiHeader.biPlanes = 1;
  bi.bmiHeader.biBitCount = 32;
  void* bits = nullptr;
  HDC dc = CreateCompatibleDC(nullptr);
  HBITMAP bmp = CreateDIBSection(dc, &bi, DIB_RGB_COLORS, &bits, nullptr, 0);
  HGDIOBJ old = SelectObject(dc, bmp);
  PatBlt(dc, 0, 0, w, h, WHITENESS);
  // What the window and its controls have drawn, as it stands on the screen.
  RedrawWindow(hwnd, nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_FRAME | RDW_ALLCHILDREN | RDW_UPDATENOW);
  HDC src = GetWindowDC(hwnd);
  // A failed BitBlt, or a missing window DC, stops the save. The bitmap is still released below
  // before returning.
  bool printed = src && BitBlt(dc, 0, 0, w, h, src, 0, 0, SRCCOPY);
  if (src) ReleaseDC(hwnd, src);
  // Makes sure GDI has finished writing into bits before they are read.
  GdiFlush();
  std::vector<std::uint8_t> rows;
  rows.reserve(static_cast<std::size_t>(h) * (w * 3 + 1));
  const auto* px = static_cast<const std::uint8_t*>(bits);
  for (int y = 0; y < h; ++y) {
    rows.push_back(0);
    for (int x = 0; x < w; ++x) {
      // 32-bit rows need no padding, so row y starts at y*w*4 bytes. Each pixel is stored as blue,
      // green, red, unused, and is reordered to RGB.
      const std::uint8_t* p = px + (static_cast<std::size_t>(y) * w + x) * 4;
      rows.insert(rows.end(), {p[2], p[1], p[0]});
    }
  }
  SelectObject(dc, old);
  DeleteObject(bmp);
  DeleteDC(dc);
  if (!printed) return false;
  std::vector<std::uint8_t> png = Png(w, h, rows);
  std::ofstream f(ArtifactsDir() + "\\" + name, std::ios::binary);
  f.write(reinterpret_cast<const char*>(png.data()), static_cast<std::streamsize>(png.size()));
  return static_cast<bool>(f);
}

}  // namespace keltest

// RAII owners of GDI objects and device contexts.
#pragma once
#include <windows.h>

#include <utility>

namespace kel::win {

// Owns one HPEN, HBRUSH, HFONT, HBITMAP ... and deletes it.
template <class H>
class GdiObject {
 public:
  GdiObject() = default;
  explicit GdiObject(H h) : h_(h) {}
  ~GdiObject() { Reset(); }
  GdiObject(GdiObject&& o) noexcept : h_(std::exchange(o.h_, nullptr)) {}
  GdiObject& operator=(GdiObject&& o) noexcept {
    if (this != &o) { Reset(); h_ = std::exchange(o.h_, nullptr); }
    return *this;
  }
  GdiObject(const GdiObject&) = delete;
  GdiObject& operator=(const GdiObject&) = delete;

  H Get() const { return h_; }
  explicit operator bool() const { return h_ != nullptr; }
  void Reset(H h = nullptr) {
    if (h_) DeleteObject(h_);
    h_ = h;
  }

 private:
  H h_ = nullptr;
};

using Pen = GdiObject<HPEN>;
using Brush = GdiObject<HBRUSH>;
using Font = GdiObject<HFONT>;
using Bitmap = GdiObject<HBITMAP>;

inline Pen MakePen(COLORREF c, int width = 1) { return Pen(CreatePen(PS_SOLID, width, c)); }
inline Brush MakeBrush(COLORREF c) { return Brush(CreateSolidBrush(c)); }
// The usual dialog font at a point size, e.g. MakeFont("MS Sans Serif", 8).
Font MakeFont(const char* face, int points);
// A font whose characters are pixels high (a form's "height 11" font).
Font MakeFontPixels(const char* face, int pixels, bool italic = false);

// Selects an object into a DC for one scope and puts the old one back.
class SelectObjectScope {
 public:
  SelectObjectScope(HDC dc, HGDIOBJ obj) : dc_(dc), old_(SelectObject(dc, obj)) {}
  ~SelectObjectScope() { SelectObject(dc_, old_); }
  SelectObjectScope(const SelectObjectScope&) = delete;
  SelectObjectScope& operator=(const SelectObjectScope&) = delete;

 private:
  HDC dc_;
  HGDIOBJ old_;
};

// A memory DC compatible with the screen.
class MemoryDC {
 public:
  MemoryDC() : dc_(CreateCompatibleDC(nullptr)) {}
  ~MemoryDC() { if (dc_) DeleteDC(dc_); }
  MemoryDC(const MemoryDC&) = delete;
  MemoryDC& operator=(const MemoryDC&) = delete;
  HDC Get() const { return dc_; }

 private:
  HDC dc_;
};

// GetDC/ReleaseDC for one scope (nullptr: the screen).
class ClientDC {
 public:
  explicit ClientDC(HWND h) : h_(h), dc_(GetDC(h)) {}
  ~ClientDC() { ReleaseDC(h_, dc_); }
  ClientDC(const ClientDC&) = delete;
  ClientDC& operator=(const ClientDC&) = delete;
  HDC Get() const { return dc_; }

 private:
  HWND h_;
  HDC dc_;
};

// BeginPaint/EndPaint for one WM_PAINT.
class PaintScope {
 public:
  explicit PaintScope(HWND h) : h_(h) { dc_ = BeginPaint(h, &ps_); }
  ~PaintScope() { EndPaint(h_, &ps_); }
  PaintScope(const PaintScope&) = delete;
  PaintScope& operator=(const PaintScope&) = delete;
  HDC Get() const { return dc_; }

 private:
  HWND h_;
  HDC dc_;
  PAINTSTRUCT ps_;
};

}  // namespace kel::win

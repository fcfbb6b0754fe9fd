// An image list: one made here (destroyed with the object), or the shell's
// system list of file icons, which is shared and never destroyed.
#pragma once
#include <windows.h>
#include <commctrl.h>

#include <string>
#include <utility>

namespace kel::win {

class ImageList {
 public:
  ImageList() = default;
  ~ImageList() { Reset(); }
  ImageList(ImageList&& o) noexcept : h_(std::exchange(o.h_, nullptr)), shared_(o.shared_) {}
  ImageList& operator=(ImageList&& o) noexcept {
    if (this != &o) { Reset(); h_ = std::exchange(o.h_, nullptr); shared_ = o.shared_; }
    return *this;
  }
  ImageList(const ImageList&) = delete;
  ImageList& operator=(const ImageList&) = delete;

  // A new list of images of cx x cy pixels (ILC_COLOR24 | ILC_MASK).
  bool Create(int cx, int cy, UINT flags = ILC_COLOR24 | ILC_MASK, int initial = 8, int grow = 8);
  // Binds the shell's system list of small or large icons; false (the list
  // stays as it was) when the shell gives none.
  bool BindSystem(bool large);
  // The file's position in the system list; -1 when the shell has none.
  static int SystemIconIndex(const std::string& path, bool large);

  HIMAGELIST Handle() const { return h_; }
  bool IsShared() const { return shared_; }
  explicit operator bool() const { return h_ != nullptr; }

  // Adds a bitmap, masked by the colour mask (ImageList_AddMasked); the
  // index of its first image or -1.
  int AddMasked(HBITMAP bitmap, COLORREF mask) { return ImageList_AddMasked(h_, bitmap, mask); }
  int GetImageCount() const { return ImageList_GetImageCount(h_); }
  SIZE GetIconSize() const {
    int cx = 0, cy = 0;
    ImageList_GetIconSize(h_, &cx, &cy);
    return SIZE{cx, cy};
  }
  void Reset() {
    if (h_ && !shared_) ImageList_Destroy(h_);
    h_ = nullptr;
    shared_ = false;
  }

 private:
  HIMAGELIST h_ = nullptr;
  bool shared_ = false;
};

}  // namespace kel::win

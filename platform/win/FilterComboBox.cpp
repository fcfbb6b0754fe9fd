/*
 * Splits a filter of description and mask pairs joined by '|' into combo entries and a parallel
 * masks_ vector. Choosing an entry hands its mask to the attached file list.
 */
#include "platform/win/FilterComboBox.h"

#include "platform/win/FileListBox.h"

namespace kel::win {

bool FilterComboBox::Create(Form& parent, int x, int y, int w, int h) {
  if (!ComboBox::Create(parent, x, y, w, h)) return false;
  on_notify(CBN_SELCHANGE, [this] {
    if (files_) files_->SetMask(GetMask());
  });
  return true;
}

void FilterComboBox::SetFilter(const std::string& filter) {
  ResetContent();
  masks_.clear();
  size_t pos = 0;
  while (pos < filter.size()) {
    size_t bar = filter.find('|', pos);
    // "Text|*.txt|All|*.*" gives "Text" with "*.txt" and "All" with "*.*"; a closing description
    // with no mask gets an empty one.
    std::string text = filter.substr(pos, bar == std::string::npos ? std::string::npos : bar - pos);
    std::string mask;
    if (bar != std::string::npos) {
      size_t next = filter.find('|', bar + 1);
      mask = filter.substr(bar + 1, next == std::string::npos ? std::string::npos : next - bar - 1);
      pos = next == std::string::npos ? filter.size() : next + 1;
    } else {
      pos = filter.size();
    }
    AddString(text);
    masks_.push_back(mask);
  }
  // CB_SETCURSEL raises no CBN_SELCHANGE, so the file list's mask is not changed here.
  if (GetCount() > 0) SetCurSel(0);
}

std::string FilterComboBox::GetMask() const {
  int i = GetCurSel();
  return i >= 0 && static_cast<size_t>(i) < masks_.size() ? masks_[static_cast<size_t>(i)] : std::string();
}

}  // namespace kel::win

/*
 * Wraps the status bar's panel messages. SetParts turns widths into the running right edges
 * SB_SETPARTS takes, and GetParts and GetPartText read them back with a size query followed by a
 * copy.
 */
#include "platform/win/StatusBar.h"

#include "platform/win/CommonControls.h"

namespace kel::win {

bool StatusBar::Create(Form& parent, int x, int y, int w, int h, DWORD style) {
  InitCommonControlsOnce();
  return CreateChild(parent, STATUSCLASSNAMEA, "", style, 0, x, y, w, h);
}

bool StatusBar::SetParts(const std::vector<int>& widths) {
  std::vector<int> edges;
  int right = 0;
  // Widths 100, 50, ToRightEdge become edges 100, 150, -1.
  for (int w : widths) edges.push_back(w == ToRightEdge ? -1 : right += w);
  return Send(SB_SETPARTS, edges.size(), reinterpret_cast<LPARAM>(edges.data())) != 0;
}

int StatusBar::PartWidthFor(const std::string& text) const {
  // The bar's borders: horizontal, vertical, between panels.
  int borders[3] = {0, 0, 0};
  Send(SB_GETBORDERS, 0, reinterpret_cast<LPARAM>(borders));
  // The text starts a few pixels inside the panel's edge.
  constexpr int kInset = 3;
  return ExtentOf(text).cx + 2 * (GetSystemMetrics(SM_CXEDGE) + kInset) + borders[0] + borders[2];
}

std::vector<int> StatusBar::GetParts() const {
  // With lParam 0 the reply is only the panel count, used to size the array for the second call.
  int n = static_cast<int>(Send(SB_GETPARTS, 0, 0));
  std::vector<int> edges(static_cast<size_t>(n > 0 ? n : 0));
  if (n > 0) Send(SB_GETPARTS, static_cast<WPARAM>(n), reinterpret_cast<LPARAM>(edges.data()));
  return edges;
}

std::string StatusBar::GetPartText(int part) const {
  LRESULT len = Send(SB_GETTEXTLENGTHA, static_cast<WPARAM>(part));
  // The low word of the reply is the length; one more char holds the NUL that SB_GETTEXTA writes.
  std::string s(static_cast<size_t>(LOWORD(len)) + 1, '\0');
  LRESULT n = Send(SB_GETTEXTA, static_cast<WPARAM>(part), reinterpret_cast<LPARAM>(&s[0]));
  // The string is trimmed to the copied length and never grows past the buffer's last real char.
  s.resize(LOWORD(n) < s.size() ? LOWORD(n) : s.size() - 1);
  return s;
}

}  // namespace kel::win

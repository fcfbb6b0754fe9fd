/*
 * Makes a form's tooltip and registers tools on it, either whole windows known by their handle or
 * rectangles of a window known by an id, each described by a TOOLINFOA that ToolOf fills in.
 * TTF_SUBCLASS lets the tooltip watch the tool window's mouse messages itself.
 */
#include "platform/win/Hint.h"

#include "platform/win/CommonControls.h"

namespace kel::win {
namespace {

// The structure of comctl32 5: the larger one of version 6 is refused
// by older versions.
TOOLINFOA ToolOf(const Window& w, UINT id, UINT flags) {
  TOOLINFOA t{};
  t.cbSize = TTTOOLINFOA_V2_SIZE;
  t.uFlags = flags;
  // With TTF_IDISHWND the tool is the window itself: hwnd names its parent and uId its handle;
  // otherwise the window and the caller's id name the tool.
  t.hwnd = flags & TTF_IDISHWND ? GetParent(w.Handle()) : w.Handle();
  t.uId = flags & TTF_IDISHWND ? reinterpret_cast<UINT_PTR>(w.Handle()) : id;
  return t;
}

}  // namespace

bool Hint::Create(Form& owner) {
  InitCommonControlsOnce();
  // Owned by the form, so it goes with the form; TTS_ALWAYSTIP shows hints even when the form is
  // inactive, and TTS_NOPREFIX leaves ampersands in the text.
  h_ = CreateWindowExA(WS_EX_TOPMOST, TOOLTIPS_CLASSA, "", WS_POPUP | TTS_ALWAYSTIP | TTS_NOPREFIX,
                       CW_USEDEFAULT, CW_USEDEFAULT, CW_USEDEFAULT, CW_USEDEFAULT, owner.Handle(), nullptr,
                       GetModuleHandleA(nullptr), nullptr);
  return h_ != nullptr;
}

bool Hint::AddTool(const Window& w, const std::string& text) {
  TOOLINFOA t = ToolOf(w, 0, TTF_IDISHWND | TTF_SUBCLASS);
  t.lpszText = const_cast<char*>(text.c_str());
  return Send(TTM_ADDTOOLA, 0, reinterpret_cast<LPARAM>(&t)) != 0;
}

bool Hint::AddTool(const Window& w, UINT id, const RECT& r, const std::string& text) {
  TOOLINFOA t = ToolOf(w, id, TTF_SUBCLASS);
  t.rect = r;
  t.lpszText = const_cast<char*>(text.c_str());
  return Send(TTM_ADDTOOLA, 0, reinterpret_cast<LPARAM>(&t)) != 0;
}

void Hint::SetToolRect(const Window& w, UINT id, const RECT& r) {
  TOOLINFOA t = ToolOf(w, id, 0);
  t.rect = r;
  Send(TTM_NEWTOOLRECTA, 0, reinterpret_cast<LPARAM>(&t));
}

std::string Hint::GetText(const Window& w, UINT id) const {
  char buf[256] = {0};
  // id 0 looks up the whole-window tool added by the first AddTool; the zeroed buffer gives ""
  // when nothing is found.
  TOOLINFOA t = ToolOf(w, id, id == 0 ? TTF_IDISHWND : 0);
  t.lpszText = buf;
  Send(TTM_GETTEXTA, sizeof buf, reinterpret_cast<LPARAM>(&t));
  return buf;
}

}  // namespace kel::win

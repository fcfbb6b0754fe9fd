/*
 * Creates the tool bar and adds TBBUTTON entries one at a time, each button carrying its command
 * id and image index. Command runs the handler bound to that id for a BN_CLICKED code and reports
 * whether it handled it.
 */
#include "platform/win/ToolBar.h"

#include "platform/win/CommonControls.h"
#include "platform/win/Hint.h"
#include "platform/win/ImageList.h"

namespace kel::win {

bool ToolBar::Create(Form& parent, int x, int y, int w, int h, DWORD style) {
  InitCommonControlsOnce();
  if (!CreateChild(parent, TOOLBARCLASSNAMEA, "", style, 0, x, y, w, h)) return false;
  // The control must know the TBBUTTON size before any button is added.
  Send(TB_BUTTONSTRUCTSIZE, sizeof(TBBUTTON));
  return true;
}

bool ToolBar::Command(WORD code, WORD id) {
  auto it = clicks_.find(id);
  if (code != BN_CLICKED || it == clicks_.end() || !it->second) return false;
  it->second();
  return true;
}

void ToolBar::SetImageList(const ImageList& list) {
  SIZE s = list.GetIconSize();
  // The bitmap size is set from the list's icon size before the list is attached.
  Send(TB_SETBITMAPSIZE, 0, MAKELPARAM(s.cx, s.cy));
  Send(TB_SETIMAGELIST, 0, reinterpret_cast<LPARAM>(list.Handle()));
}

bool ToolBar::AddButton(int id, int image, bool enabled) {
  TBBUTTON b{};
  b.iBitmap = image;
  b.idCommand = id;
  b.fsState = enabled ? TBSTATE_ENABLED : 0;
  b.fsStyle = BTNS_BUTTON;
  // -1 means the button has no text label.
  b.iString = -1;
  return Send(TB_ADDBUTTONSA, 1, reinterpret_cast<LPARAM>(&b)) != 0;
}

bool ToolBar::AddSeparator(int width) {
  TBBUTTON b{};
  b.iBitmap = width;  // a separator's width
  b.fsStyle = BTNS_SEP;
  b.iString = -1;
  return Send(TB_ADDBUTTONSA, 1, reinterpret_cast<LPARAM>(&b)) != 0;
}

bool ToolBar::SetButtonHint(Hint& hint, int id, const std::string& text) {
  int index = CommandToIndex(id);
  // CommandToIndex gives -1 when no button has this id.
  if (index < 0) return false;
  // The hint's area is the button's rectangle as it is at this moment.
  return hint.AddTool(*this, static_cast<UINT>(id), GetItemRect(index), text);
}

}  // namespace kel::win

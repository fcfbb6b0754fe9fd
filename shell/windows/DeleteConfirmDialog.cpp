#include "shell/windows/DeleteConfirmDialog.h"

#include <vector>

#include "crypto/MessageLoop.h"
#include "shell/state/FileList.h"
#include "shell/state/FileNames.h"
#include "shell/windows/Keldara.h"
#include "shell/windows/PasswordDialogParts.h"
#include "shell/windows/OneFileSteps.h"
#include "shell/windows/MainWindowFileLists.h"
#include "shell/windows/MainWindowSelectionRun.h"
#include "shell/windows/MainWindow.h"

namespace kel::keldara {

TDelDialog DelDialog;

namespace {

// The dialog font in bold.
kel::win::Font BoldOf(HFONT font) {
  LOGFONTA lf{};
  if (!font || GetObjectA(font, sizeof lf, &lf) != sizeof lf) return kel::win::Font();
  lf.lfWeight = FW_BOLD;
  return kel::win::Font(CreateFontIndirectA(&lf));
}

RECT PlaceIn(const kel::win::Window& w, HWND parent) {
  RECT r = w.GetWindowRect();
  MapWindowPoints(HWND_DESKTOP, parent, reinterpret_cast<POINT*>(&r), 2);
  return r;
}

}  // namespace

void TDelDialog::ShowFileName(const std::string& path) {
  // The plain text setter: a label's own caption setter would size it to
  // the text.
  FName_Label.SetText(path + "?");
}

void TDelDialog::FormActivate() {
  const RECT b = PlaceIn(CancelAll_Button, Panel1.Handle());
  SetWindowPos(Handle(), nullptr, 0, 0, b.right + 35, b.bottom + 45, SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
}

void BuildDelDialog(TDelDialog& f) {
  f.SetFont(kel::win::MakeFontPixels("MS Sans Serif", 11));
  f.Create("Please confirm this action", kel::win::Form::Border::dialog, 326, 133, false, false);
  f.SetStyle(f.GetStyle() & ~static_cast<LONG_PTR>(WS_SYSMENU));
  f.CenterOnScreen();

  pwdparts::MakeBevelPanel(f, f.Panel1, 326, 133, BDR_SUNKENINNER);
  f.Label1.Create(f.Panel1, "Are you sure to delete the file", 20, 24, 0, 0);
  f.FName_Label.Create(f.Panel1, "", 20, 44, 293, 13);
  f.BoldFont = BoldOf(f.GetFont());
  f.FName_Label.Window::SetFont(f.BoldFont.Get());
  f.FName_Label.Move(20, 44, 293, 13);
  f.Button1.Create(f.Panel1, "&Delete", 16, 88, 60, 25);
  f.Button3.Create(f.Panel1, "Delete &All", 93, 88, 60, 25);
  f.Button2.Create(f.Panel1, "&Cancel", 168, 88, 60, 25);
  f.CancelAll_Button.Create(f.Panel1, "Ca&ncel All", 245, 88, 60, 25);
  f.SetDefaultButton(f.Button1);
  f.SetCancelButton(f.Button2);
  f.SetTabOrder({&f.Button1, &f.Button2, &f.Button3, &f.CancelAll_Button});

  auto answer = [&f](int r) { return [&f, r] { f.SetModalResult(r); }; };
  f.Button1.on_click(answer(daDelete));
  f.Button3.on_click(answer(daAll));
  f.Button2.on_click(answer(daSkip));
  f.CancelAll_Button.on_click(answer(daCancelAll));
  f.on_activate([&f] {
    f.FormActivate();
    // The buttons are the panel's: the form alone would not find the first.
    if (!IsChild(f.Handle(), GetFocus())) f.Button1.Focus();
  });
}

}  // namespace kel::keldara

// ---- The deletion run of the main window ----

namespace kel::keldara {

void TMainWin::FileDel(kel::win::ListView& list) {
  if (Busy() || !PrgState || !DirCryptor || list.GetSelectedCount() == 0) return;
  const bool plain = &list == &Source_ListView;
  const state::TFileList kind = plain ? state::TFileList::Plain : state::TFileList::Crypted;
  PrgState->ProcState.Include(state::psDeleting);
  CollectSelection(*DirCryptor, list);
  bool deleteAll = false;
  ToolBar1.EnableButton(idStopProcess_Button, true);
  const std::vector<std::string> files = DirCryptor->Files;
  const std::string dir = DirCryptor->Dir;
  for (const std::string& c : files) {
    // Without a dialog in between (Delete All) this turn is the only way a
    // press of Stop reaches the run; the busy rule keeps other work out.
    ProcessMessages();
    if (PrgState->Abort) break;
    const std::string path = state::JoinPath(dir, state::CaptionPath(c, kind, ShowCry));
    DelDialog.ShowFileName(path);
    if (!deleteAll) {
      const int r = DelDialog.ShowModal();
      if (r == daCancelAll) break;
      if (r != daDelete && r != daAll) continue;
      deleteAll = r == daAll;
    }
    std::string left;
    const bool removed = RemoveFile(path, plain, &left);
    // The entry goes once no file of its name is left, deleted or not; the
    // list may show another folder by now.
    if (left != path && User_DirectoryListBox.GetDirectory() == dir) RemoveListItem(list, c);
    // A deleted ".cry" takes its stored password along: it would be tried
    // first on a new file of that name.
    if (!plain && removed) PwdTable->RemoveEntry(state::JoinPath(dir, state::PlainName(c, ShowCry)));
    if (!removed) ReportUndeleted(FormatText("Unable to delete file %s .", path), path, left);
  }
  ToolBar1.EnableButton(idStopProcess_Button, false);
  PrgState->Abort = false;
  PrgState->ProcState.Exclude(state::psDeleting);
  EndWaitingExpiries();
}

}  // namespace kel::keldara

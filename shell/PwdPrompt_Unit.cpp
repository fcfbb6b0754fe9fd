/*
 * Builds and runs the two password dialogs, one for encryption and one for decryption. Their
 * components bear the same names, so shared templates build the heading, buttons and message
 * bindings for either dialog. A prompt returns IDOK at once while a valid shared password exists.
 * Otherwise it fills in the file, method and length hint and shows the dialog modally. Submit
 * checks the text: both dialogs check the length and line breaks, and encryption also checks the
 * verification. Only after the dialog ends with OK does TakePassword store the password in CurPwd.
 */
#include "shell/PwdPrompt_Unit.h"

#include "crypto/SecureMemory.h"
#include "shell/CryptFile_Unit.h"
#include "shell/Keldara.h"
#include "shell/MPwdForm_Unit.h"
#include "shell/Unit1.h"

namespace kel::keldara {

using kel::win::Form;

// Outside the anonymous namespace, so other files can use it.
const char* const LineBreakText = "The password may not contain a line break.";

namespace {

constexpr int kMinLen = 6;
// Matches the longest key, Triple DES's 24.
constexpr int kDecryptMaxLen = 24;

const char* const EnterText = "Enter the password ";
const char* const NoteText = "Note: case of characters is meaningful";

constexpr COLORREF kBlack = RGB(0, 0, 0);
constexpr COLORREF kGray = RGB(128, 128, 128);
constexpr COLORREF kSilver = RGB(192, 192, 192);
constexpr COLORREF kYellow = RGB(255, 255, 0);
constexpr COLORREF kOlive = RGB(128, 128, 0);
constexpr COLORREF kNavy = RGB(0, 0, 128);
constexpr COLORREF kBlue = RGB(0, 0, 255);
constexpr COLORREF kWhite = RGB(255, 255, 255);

void ErrorBox(const char* text) { ShowBox(text, ProgramTitle, MB_OK | MB_ICONERROR); }

// The field's text in storage that is zeroed when freed.
SecureText PasswordOf(const kel::win::MaskEdit& e) {
  // The buffer holds n characters plus the terminator. GetWindowTextA returns the count without
  // the terminator, and a count of zero or less yields empty text.
  const int n = e.GetTextLength();
  SecureBytes buf(static_cast<std::size_t>(n) + 1);
  const int got = GetWindowTextA(e.Handle(), reinterpret_cast<char*>(buf.data()), n + 1);
  SecureText t;
  t.assign(reinterpret_cast<const char*>(buf.data()), static_cast<std::size_t>(got > 0 ? got : 0));
  return t;
}

bool HasLineBreak(const SecureText& t) {
  for (std::size_t i = 0; i < t.size(); ++i)
    if (t[i] == '\r' || t[i] == '\n') return true;
  return false;
}

// A window's place in its parent's client area.
RECT PlaceOf(const kel::win::Window& w) {
  RECT r = w.GetWindowRect();
  // Mapping two points from the screen converts the whole rectangle into the parent's client
  // coordinates.
  MapWindowPoints(nullptr, GetParent(w.Handle()), reinterpret_cast<POINT*>(&r), 2);
  return r;
}

// Upper length limit of a new password: the method's key length.
int EncryptMaxLen(std::int32_t method) {
  switch (method) {
    case emIDEA: return 16;
    case emTripleDES: return 24;
    default: return 8;
  }
}

const char* EncryptHint(std::int32_t method) {
  switch (method) {
    case emIDEA: return "(6 - 16 symbols)";
    case emDES: return "(6 - 8 symbols)";
    case emTripleDES: return "(6 - 24 symbols)";
    default: return "";
  }
}

// Goes by the method name read from the file. Any name other than DES or IDEA gets the widest
// range.
const char* DecryptHint(const std::string& methodName) {
  if (methodName == "DES") return "(6 - 8 symbols)";
  if (methodName == "IDEA") return "(6 - 16 symbols)";
  return "(6 - 24 symbols)";
}

// ---- Pictures ----

void Fill(HDC dc, const RECT& r, COLORREF c) {
  kel::win::Brush b = kel::win::MakeBrush(c);
  FillRect(dc, &r, b.Get());
}

// Pen and brush are declared before the two scopes. They are therefore built first and destroyed
// last, after the scopes have put the old objects back.
struct Shape {
  Shape(HDC dc, COLORREF line, COLORREF fill)
      : pen(kel::win::MakePen(line)), brush(kel::win::MakeBrush(fill)), p(dc, pen.Get()), b(dc, brush.Get()) {}
  kel::win::Pen pen;
  kel::win::Brush brush;
  kel::win::SelectObjectScope p, b;
};

// A padlock: the shackle closed into the body, or swung open.
void DrawLock(HDC dc, COLORREF back, bool open) {
  Fill(dc, RECT{0, 0, 32, 32}, back);
  {
    Shape s(dc, kBlack, kSilver);
    // An open lock moves the shackle 8 right and 2 up. The inner rectangle in the back colour
    // hollows the shackle into an arch, and the body drawn later covers its lower end.
    const int shift = open ? 8 : 0;
    Rectangle(dc, 8 + shift, 4 - (open ? 2 : 0), 24 + shift, 18);
  }
  {
    Shape s(dc, kGray, back);
    const int shift = open ? 8 : 0;
    Rectangle(dc, 12 + shift, 8 - (open ? 2 : 0), 20 + shift, 18);
  }
  {
    Shape s(dc, kBlack, kYellow);
    Rectangle(dc, 4, 14, 28, 30);
  }
  // The keyhole: a round top and a slot below it.
  Shape s(dc, kOlive, kBlack);
  Ellipse(dc, 14, 18, 19, 23);
  Rectangle(dc, 15, 21, 18, 27);
}

// A note sign: a white "i" on a blue disc, drawn at 32 x 32 and shown halved.
void DrawNote(kel::win::Image& image, COLORREF back) {
  kel::win::Canvas big(32, 32);
  HDC dc = big.Handle();
  Fill(dc, RECT{0, 0, 32, 32}, back);
  {
    Shape s(dc, kNavy, kBlue);
    Ellipse(dc, 1, 1, 31, 31);
  }
  Fill(dc, RECT{14, 7, 19, 12}, kWhite);
  Fill(dc, RECT{14, 14, 19, 25}, kWhite);
  Fill(dc, RECT{11, 14, 14, 16}, kWhite);
  Fill(dc, RECT{11, 23, 22, 25}, kWhite);
  HDC to = image.GetCanvas().Handle();
  // HALFTONE smooths the 2:1 reduction. SetBrushOrgEx is called after it, as the GDI documentation
  // requires for this mode.
  SetStretchBltMode(to, HALFTONE);
  SetBrushOrgEx(to, 0, 0, nullptr);
  StretchBlt(to, 0, 0, 16, 16, dc, 0, 0, 32, 32, SRCCOPY);
}

// ---- What both dialogs share: their components bear the same names ----

template <class F>
void MakeDialog(F& f, const char* caption, int clientH) {
  f.SetFont(kel::win::MakeFontPixels("MS Sans Serif", 11));
  // Every dialog is 393 wide; only the client height differs.
  f.Create(caption, Form::Border::dialog, 393, clientH, false, false);
  f.SetStyle(f.GetStyle() & ~static_cast<LONG_PTR>(WS_SYSMENU));
  f.CenterOnScreen();
  // Kept on the form, so the font outlives the labels that use it.
  f.ItalicFont = kel::win::MakeFontPixels("MS Sans Serif", 11, true);
}

// The group box at the top: pictures, heading, file, method and note.
template <class F>
void MakeHeading(F& f, const char* heading, const char* methodHeading, kel::win::Label& note, bool openLock) {
  f.GroupBox1.Create(f, 0, 0, 393, 97);
  f.Image1.Create(f.GroupBox1, 20, 16, 32, 32);
  f.Label4.Create(f.GroupBox1, heading, 72, 14, 0, 0);
  f.FName_Label.Create(f.GroupBox1, "", 72, 31, 0, 0);
  f.Label1.Create(f.GroupBox1, methodHeading, 72, 50, 0, 0);
  const RECT l1 = PlaceOf(f.Label1);
  // Placed 4 pixels after the heading's measured right edge, whatever its text length.
  f.Method_Label.Create(f.GroupBox1, "", l1.right + 4, 50, 0, 0);
  f.Method_Label.SetFont(f.ItalicFont.Get());
  f.Image2.Create(f.GroupBox1, 36, 70, 16, 16);
  note.Create(f.GroupBox1, NoteText, 72, 71, 0, 0);
  note.SetFont(f.ItalicFont.Get());
  note.SetCaption(NoteText);  // measured again in its own font
  DrawLock(f.Image1.GetCanvas().Handle(), f.GetColor(), openLock);
  DrawNote(f.Image2, f.GetColor());
}

template <class F>
void MakeButtons(F& f, int y) {
  f.Submit_Button.Create(f, "Submit", 8, y, 100, 25);
  f.Button1.Create(f, "Cancel", 115, y, 100, 25);
  // Hidden at build time. If it is shown, it ends the dialog with IDABORT, which the prompts pass
  // on.
  f.CancelAll.Create(f, "Cancel All", 224, y, 100, 25);
  f.CancelAll.Hide();
  // Enter runs Submit and Esc runs Cancel.
  f.SetDefaultButton(f.Submit_Button);
  f.SetCancelButton(f.Button1);
  f.Submit_Button.on_click([&f] { f.Submit_ButtonClick(); });
  f.Button1.on_click([&f] { f.SetModalResult(IDCANCEL); });
  f.CancelAll.on_click([&f] { f.SetModalResult(IDABORT); });
}

// The group box keeps the client width; activation resets the dialog once
// per showing, not again when a message box over it closes.
template <class F>
void BindForm(F& f) {
  f.on_message(WM_SIZE, [&f](kel::win::Params p) -> LRESULT {
    const RECT g = PlaceOf(f.GroupBox1);
    // The low word of WM_SIZE's lParam is the new client width.
    f.GroupBox1.Move(0, 0, LOWORD(p.lParam), g.bottom - g.top);
    return 0;
  });
  f.on_message(WM_SHOWWINDOW, [&f](kel::win::Params p) -> LRESULT {
    // wParam is non-zero when the window is being shown.
    if (p.wParam) f.FreshShowing = true;
    return DefWindowProcA(f.Handle(), p.msg, p.wParam, p.lParam);
  });
  f.on_activate([&f] {
    if (!f.FreshShowing) return;
    f.FreshShowing = false;
    f.FormActivate();
  });
}

template <class F>
void Resize(F& f) {
  const RECT edit = PlaceOf(f.MaskEdit1);
  const RECT outer = f.GetWindowRect();
  // The window is sized first. Its WM_SIZE then widens the group box to the client width, and the
  // panel copies the box's width next, so this order matters. Example: the edit's right edge at
  // 341 gives a window width of 401.
  SetWindowPos(f.Handle(), nullptr, 0, 0, edit.right + 60, outer.bottom - outer.top,
               SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
  const RECT group = PlaceOf(f.GroupBox1);
  const RECT panel = PlaceOf(f.Panel1);
  f.Panel1.Move(panel.left, panel.top, group.right - group.left, panel.bottom - panel.top);
  const RECT submit = PlaceOf(f.Submit_Button);
  const RECT now = f.GetWindowRect();
  // The height ends 35 pixels below the Submit button.
  SetWindowPos(f.Handle(), nullptr, 0, 0, now.right - now.left, submit.bottom + 35,
               SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
}

// "One password for a file list" is offered only for a list of files and
// only while no session password is in use.
template <class F>
void SetOnePerListBox(F& f) {
  // Needs CurPwd and DirCryptor, which both prompts check before showing.
  const bool on = !CurPwd->OnePassword && DirCryptor->Files.size() > 1;
  f.OnePwdList_CheckBox.Enable(on);
  f.OnePwdList_CheckBox.SetChecked(on && OnePerListDefault);
}

// The processing directory, shortened by the main window's directory box,
// joined with the file's name.
template <class F>
void ShowFileName(F& f, const std::string& name) {
  kel::win::DirectoryListBox& box = MainWin.Process_DirectoryListBox;
  box.SetDirLabel(&f.FName_Label);
  // If the box cannot take the directory, the label gets the path shortened to the box's width in
  // the label's own font.
  if (!box.SetDirectory(DirCryptor->Dir)) {
    const RECT r = box.GetWindowRect();
    const auto font = reinterpret_cast<HFONT>(f.FName_Label.Send(WM_GETFONT));
    f.FName_Label.SetCaption(kel::win::ShortenPath(DirCryptor->Dir, font, r.right - r.left));
  }
  // Reads the label back, so the name is joined to whichever path text was set.
  f.FName_Label.SetCaption(JoinPath(f.FName_Label.GetText(), name));
}

// A shared password still valid serves without asking.
bool SkipPrompt() { return CurPwd->Valid && (CurPwd->OnePassword || CurPwd->OnePerList); }

// The submitted password becomes CurPwd; a session password starts its
// expiry count.
template <class F>
void TakePassword(F& f) {
  const SecureText pwd = PasswordOf(f.MaskEdit1);
  CurPwd->SetPassword(pwd.data(), static_cast<std::int32_t>(pwd.size()));
  CurPwd->Valid = true;
  if (CurPwd->OnePassword) {
    CurPwd->Expired = false;
    // An ExpTime of 0 starts no count.
    if (CurPwd->ExpTime > 0) {
      CurPwd->Seconds = 0;
      if (!MainWin.PwdTimer.IsEnabled()) MainWin.PwdTimer.SetEnabled(true);
    }
  }
  // Read even when the box is disabled, and it is then unchecked.
  CurPwd->OnePerList = f.OnePwdList_CheckBox.IsChecked();
}

void EnableExpireButton() {
  if (CurPwd->OnePassword) MainWin.ToolBar1.EnableButton(idPwdExpire_Button, true);
}

// The checks both dialogs make on the first field; false after an error box.
bool CheckPassword(const SecureText& pwd, int maxLen) {
  const auto n = static_cast<int>(pwd.size());
  // Checked in order: too short, too long, line break. Example: "abc" has 3 < 6 characters and
  // gets TooFewText. A 9-character password for DES, which allows at most 8, gets TooManyText.
  const char* error = n < kMinLen ? TooFewText : n > maxLen ? TooManyText : HasLineBreak(pwd) ? LineBreakText : nullptr;
  if (error) ErrorBox(error);
  return error == nullptr;
}

// A check box the user clicked gives the focus back to the password.
void ReturnFocus(kel::win::CheckBox& box, kel::win::MaskEdit& edit) {
  if (GetFocus() == box.Handle()) edit.Focus();
}

}  // namespace

// ---- The encryption dialog ----

void BuildEncrypt(TEncrypt& f) {
  MakeDialog(f, "Encryption procedure", 261);
  MakeHeading(f, "Please assign a password for the file", "Encryption method:", f.Label3, false);

  f.Panel1.Create(f, 0, 100, 393, 118);
  f.Enter_Label.Create(f.Panel1, EnterText, 18, 12, 0, 0);
  f.MaskEdit1.Create(f.Panel1, 216, 10, 125, 21);
  f.MaskEdit1.SetPasswordChar('*');
  f.Label5.Create(f.Panel1, "Reenter the password for verification", 18, 46, 0, 0);
  f.MaskEdit2.Create(f.Panel1, 216, 44, 125, 21);
  f.MaskEdit2.SetPasswordChar('*');
  f.MaskEdit2.on_click([&f] { f.Submit_ButtonClick(); });
  f.OnePwdList_CheckBox.Create(f.Panel1, "One password for a file list", 18, 74, 220, 17);
  f.SavePwd_CheckBox.Create(f.Panel1, "Save password on disk", 18, 94, 220, 17);
  f.OnePwdList_CheckBox.on_click([&f] { f.OnePwdList_CheckBoxClick(); });
  f.SavePwd_CheckBox.on_click([&f] { f.SavePwd_CheckBoxClick(); });

  MakeButtons(f, 226);
  f.SetTabOrder({&f.Panel1, &f.GroupBox1, &f.Submit_Button, &f.Button1, &f.CancelAll});
  BindForm(f);
}

int TEncrypt::PromptToEncrypt(const std::string& name) {
  // A null handle means the dialog has not been built.
  if (!CurPwd || !DirCryptor || !Handle()) return IDCANCEL;
  // Only these three methods write files; the main window shows DES for
  // any other number.
  if (DefaultMethod != emIDEA && DefaultMethod != emDES && DefaultMethod != emTripleDES) DefaultMethod = emDES;
  // The method is normalised before this check, so even a skipped prompt leaves a valid method.
  if (SkipPrompt()) return IDOK;
  ShowFileName(*this, name);
  Method_Label.SetCaption(MethodName(DefaultMethod));
  Enter_Label.SetCaption(std::string(EnterText) + EncryptHint(DefaultMethod));
  const int result = ShowModal();
  // Any result other than OK or Abort, such as closing the window, counts as Cancel.
  if (result != IDOK) return result == IDABORT ? IDABORT : IDCANCEL;
  TakePassword(*this);
  if (PrgState) PrgState->SavePwd = SavePwd_CheckBox.IsChecked();
  EnableExpireButton();
  // Both fields are emptied once the password has been taken.
  ClearPasswordEdit(MaskEdit1);
  ClearPasswordEdit(MaskEdit2);
  return IDOK;
}

void TEncrypt::EncryptResize() { Resize(*this); }

void TEncrypt::FormActivate() {
  EncryptResize();
  SetOnePerListBox(*this);
  // Saving on disk is offered, and preset, only while the master password allows storing.
  const bool store = PwdTable && PwdTable->Master.Store;
  SavePwd_CheckBox.Enable(store);
  SavePwd_CheckBox.SetChecked(store);
  MaskEdit1.Focus();
  MaskEdit1.SetText("");
  MaskEdit2.SetText("");
}

void TEncrypt::Submit_ButtonClick() {
  // Enter in the first field moves on to the verification.
  if (GetFocus() == MaskEdit1.Handle()) {
    MaskEdit2.Focus();
    return;
  }
  const SecureText pwd = PasswordOf(MaskEdit1);
  if (!CheckPassword(pwd, EncryptMaxLen(DefaultMethod))) return;
  if (pwd != PasswordOf(MaskEdit2)) return ErrorBox(VerifyFailedText);
  SetModalResult(IDOK);
}

void TEncrypt::OnePwdList_CheckBoxClick() { ReturnFocus(OnePwdList_CheckBox, MaskEdit1); }
void TEncrypt::SavePwd_CheckBoxClick() { ReturnFocus(SavePwd_CheckBox, MaskEdit1); }

// ---- The decryption dialog ----

void BuildDecrypt(TDecrypt& f) {
  MakeDialog(f, "Decryption procedure", 218);
  MakeHeading(f, "Please enter a valid password for the file", "Encrypted by: ", f.Label5, true);

  f.Panel1.Create(f, 0, 100, 393, 76);
  f.Enter_Label.Create(f.Panel1, EnterText, 18, 12, 0, 0);
  f.MaskEdit1.Create(f.Panel1, 216, 10, 125, 21);
  f.MaskEdit1.SetPasswordChar('*');
  f.MaskEdit1.on_click([&f] { f.Submit_ButtonClick(); });
  f.OnePwdList_CheckBox.Create(f.Panel1, "One password for a file list", 18, 46, 220, 17);
  f.OnePwdList_CheckBox.on_click([&f] { f.OnePwdList_CheckBoxClick(); });

  MakeButtons(f, 184);
  f.SetTabOrder({&f.Panel1, &f.GroupBox1, &f.Submit_Button, &f.Button1, &f.CancelAll});
  BindForm(f);
}

int TDecrypt::PromptToDecrypt(const std::string& name) {
  if (!CurPwd || !DirCryptor || !Handle()) return IDCANCEL;
  if (SkipPrompt()) return IDOK;
  ShowFileName(*this, name);
  std::string file = name;
  // Without ShowCry the caption lacks the extension, so the file's real name needs ".cry" added.
  if (!ShowCry) AppendText(file, ".cry", file);
  // The heading and the hint follow the method as ReadFileMethod reports it for the file, not the
  // default method.
  const std::string method = ReadFileMethod(JoinPath(DirCryptor->Dir, file));
  Method_Label.SetCaption(method);
  Enter_Label.SetCaption(std::string(EnterText) + DecryptHint(method));
  const int result = ShowModal();
  if (result != IDOK) return result == IDABORT ? IDABORT : IDCANCEL;
  TakePassword(*this);
  EnableExpireButton();
  ClearPasswordEdit(MaskEdit1);
  return IDOK;
}

void TDecrypt::ResizeDecrypt() { Resize(*this); }

// Unlike encryption, there is no save box and only one field to reset.
void TDecrypt::FormActivate() {
  ResizeDecrypt();
  SetOnePerListBox(*this);
  MaskEdit1.Focus();
  MaskEdit1.SetText("");
}

void TDecrypt::Submit_ButtonClick() {
  // Any method's password may be up to the longest key: the hint only
  // tells what the method uses.
  if (!CheckPassword(PasswordOf(MaskEdit1), kDecryptMaxLen)) return;
  SetModalResult(IDOK);
}

void TDecrypt::OnePwdList_CheckBoxClick() { ReturnFocus(OnePwdList_CheckBox, MaskEdit1); }

}  // namespace kel::keldara

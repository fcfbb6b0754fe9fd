// Every caption, label and status text shown whole: each text is measured
// in the font its control really uses (WM_GETFONT) against the room the
// control gives it, in every window of Keldara at its default size.
#include <gtest/gtest.h>
#include <windows.h>
#include <commctrl.h>

#include <algorithm>
#include <string>
#include <vector>

#include "crypto/FilePassword.h"
#include "DialogScript.h"
#include "MainWinFixture.h"
#include "SettingsKeys.h"
#include "tests/support/Screenshot.h"
#include "shell/windows/AboutBox.h"
#include "shell/windows/DrivePickerDialog.h"
#include "shell/windows/DeleteConfirmDialog.h"
#include "shell/windows/MasterPasswordDialog.h"
#include "shell/windows/PreferencesDialog.h"
#include "shell/windows/FilePasswordDialogs.h"
#include "shell/windows/TipDialog.h"

namespace kel::keldara {
namespace {

std::string ClassOf(HWND h) {
  char cls[64] = {0};
  GetClassNameA(h, cls, sizeof cls);
  return cls;
}

std::string Describe(HWND h) { return ClassOf(h) + " \"" + TextOf(h) + "\""; }

// Measures texts in one control's font.
class FontDC {
 public:
  explicit FontDC(HWND h) : h_(h), dc_(GetDC(h)) {
    auto font = reinterpret_cast<HGDIOBJ>(SendMessageA(h, WM_GETFONT, 0, 0));
    old_ = SelectObject(dc_, font ? font : GetStockObject(SYSTEM_FONT));
  }
  ~FontDC() {
    SelectObject(dc_, old_);
    ReleaseDC(h_, dc_);
  }
  FontDC(const FontDC&) = delete;
  FontDC& operator=(const FontDC&) = delete;
  HDC Get() const { return dc_; }
  SIZE Extent(const std::string& text) const {
    SIZE s{0, 0};
    GetTextExtentPoint32A(dc_, text.c_str(), static_cast<int>(text.size()), &s);
    return s;
  }
  // The rectangle the text takes when broken into lines of at most width.
  RECT Wrapped(const std::string& text, int width, UINT flags) const {
    RECT r{0, 0, width, 0};
    DrawTextA(dc_, text.c_str(), static_cast<int>(text.size()), &r, flags | DT_CALCRECT | DT_WORDBREAK);
    return r;
  }

 private:
  HWND h_;
  HDC dc_;
  HGDIOBJ old_;
};

// What the control draws before its caption: the mark of a check box or a
// radio button (13 pixels at 96 dots per inch) and the gap after it.
int BoxAndGap(HDC dc) {
  return std::max(GetSystemMetrics(SM_CXMENUCHECK), MulDiv(13, GetDeviceCaps(dc, LOGPIXELSX), 96)) + 3;
}

// "" when the control's caption is drawn whole, else what is missing.
std::string CaptionCut(HWND h) {
  const std::string text = TextOf(h);
  if (text.empty()) return "";
  const std::string cls = ClassOf(h);
  const LONG_PTR style = GetWindowLongPtrA(h, GWL_STYLE);
  RECT client{};
  GetClientRect(h, &client);
  const FontDC dc(h);
  int room = client.right, need = 0, needH = 0, roomH = client.bottom;
  if (cls == "Static") {
    const LONG_PTR type = style & SS_TYPEMASK;
    const bool prefix = !(style & SS_NOPREFIX);
    if (type == SS_LEFT || type == SS_CENTER || type == SS_RIGHT) {
      const RECT r = dc.Wrapped(text, client.right, prefix ? 0 : DT_NOPREFIX);
      need = r.right;
      needH = r.bottom;
    } else if (type == SS_LEFTNOWORDWRAP || type == SS_SIMPLE) {
      const SIZE s = dc.Extent(text);
      need = s.cx;
      needH = s.cy;
    } else {
      return "";  // a picture or a frame
    }
  } else if (cls == "Button") {
    const LONG_PTR type = style & BS_TYPEMASK;
    const SIZE s = dc.Extent(text);
    needH = s.cy;
    if (type == BS_CHECKBOX || type == BS_AUTOCHECKBOX || type == BS_3STATE || type == BS_AUTO3STATE ||
        type == BS_RADIOBUTTON || type == BS_AUTORADIOBUTTON) {
      need = s.cx + BoxAndGap(dc.Get());
    } else {
      return "";
    }
  } else {
    return "";
  }
  if (need <= room && needH <= roomH) return "";
  return Describe(h) + " needs " + std::to_string(need) + " x " + std::to_string(needH) + ", has " +
         std::to_string(room) + " x " + std::to_string(roomH);
}

// The rightmost column of a control's picture that differs from the
// column at its right edge, or -1.
int RightmostInk(HWND h) {
  RECT client{};
  GetClientRect(h, &client);
  HDC screen = GetDC(h);
  HDC dc = CreateCompatibleDC(screen);
  HBITMAP bmp = CreateCompatibleBitmap(screen, client.right, client.bottom);
  HGDIOBJ old = SelectObject(dc, bmp);
  SendMessageA(h, WM_PRINTCLIENT, reinterpret_cast<WPARAM>(dc), PRF_CLIENT | PRF_ERASEBKGND);
  int right = -1;
  for (int y = 0; y < client.bottom; ++y) {
    const COLORREF background = GetPixel(dc, client.right - 1, y);
    for (int x = client.right - 2; x > right; --x)
      if (GetPixel(dc, x, y) != background) right = x;
  }
  SelectObject(dc, old);
  DeleteObject(bmp);
  DeleteDC(dc);
  ReleaseDC(h, screen);
  return right;
}

// "" when a check box or radio button draws its caption as far greyed as
// enabled: a greyed caption is drawn into a bitmap of the measured room,
// which cuts a glyph that reaches past it. The caption of a control with the
// focus is framed, so that one is left out.
std::string GreyedCaptionCut(HWND h) {
  if (ClassOf(h) != "Button" || TextOf(h).empty() || GetFocus() == h) return "";
  const LONG_PTR type = GetWindowLongPtrA(h, GWL_STYLE) & BS_TYPEMASK;
  if (type != BS_CHECKBOX && type != BS_AUTOCHECKBOX && type != BS_3STATE && type != BS_AUTO3STATE &&
      type != BS_RADIOBUTTON && type != BS_AUTORADIOBUTTON)
    return "";
  const bool enabled = IsWindowEnabled(h) != FALSE;
  EnableWindow(h, TRUE);
  const int whole = RightmostInk(h);
  EnableWindow(h, FALSE);
  const int greyed = RightmostInk(h);
  EnableWindow(h, enabled ? TRUE : FALSE);
  if (greyed >= whole) return "";
  return Describe(h) + " greyed ends at " + std::to_string(greyed) + ", enabled at " + std::to_string(whole);
}

BOOL CALLBACK CollectWindow(HWND h, LPARAM out) {
  reinterpret_cast<std::vector<HWND>*>(out)->push_back(h);
  return TRUE;
}

std::vector<HWND> Descendants(HWND root) {
  std::vector<HWND> all;
  EnumChildWindows(root, &CollectWindow, reinterpret_cast<LPARAM>(&all));
  return all;
}

bool ShowsText(HWND h) {
  const std::string cls = ClassOf(h);
  return cls == "Static" || cls == "Button";
}

RECT InParent(HWND h) {
  RECT r{};
  GetWindowRect(h, &r);
  MapWindowPoints(HWND_DESKTOP, GetParent(h), reinterpret_cast<POINT*>(&r), 2);
  return r;
}

// Every text of the window cut by its control, by a parent too small for
// the control, or covered by a visible sibling.
std::vector<std::string> CutTexts(HWND root) {
  std::vector<std::string> cut;
  const std::vector<HWND> all = Descendants(root);
  for (HWND h : all) {
    if (!ShowsText(h)) continue;
    for (const std::string& c : {CaptionCut(h), GreyedCaptionCut(h)})
      if (!c.empty()) cut.push_back(c);
    if (!IsWindowVisible(h) || TextOf(h).empty()) continue;
    const RECT r = InParent(h);
    RECT parent{};
    GetClientRect(GetParent(h), &parent);
    if (r.left < 0 || r.top < 0 || r.right > parent.right || r.bottom > parent.bottom)
      cut.push_back(Describe(h) + " reaches out of its parent (" + std::to_string(r.right) + ", " +
                    std::to_string(r.bottom) + " in " + std::to_string(parent.right) + " x " +
                    std::to_string(parent.bottom) + ")");
    for (HWND other : all) {
      if (other == h || GetParent(other) != GetParent(h) || !IsWindowVisible(other)) continue;
      const RECT o = InParent(other);
      RECT both{};
      if (IntersectRect(&both, &r, &o)) cut.push_back(Describe(h) + " overlaps " + Describe(other));
    }
  }
  return cut;
}

// Room a status bar gives its texts: the sunken edge and the inset on
// either side of the part.
constexpr int kPartInset = 2 * 4;

// Each part's text against the part, and each part against the bar.
std::vector<std::string> CutParts(const kel::win::StatusBar& bar) {
  std::vector<std::string> cut;
  const FontDC dc(bar.Handle());
  RECT client = bar.GetClientRect();
  const int parts = static_cast<int>(bar.Send(SB_GETPARTS, 0, 0));
  for (int i = 0; i < parts; ++i) {
    RECT r{};
    bar.Send(SB_GETRECT, static_cast<WPARAM>(i), reinterpret_cast<LPARAM>(&r));
    const std::string text = bar.GetPartText(i);
    const int need = dc.Extent(text).cx + kPartInset;
    const int right = std::min(r.right, client.right);
    if (need > right - r.left)
      cut.push_back("\"" + text + "\" needs " + std::to_string(need) + ", its part has " +
                    std::to_string(right - r.left));
  }
  return cut;
}

std::string Joined(const std::vector<std::string>& lines) {
  std::string s;
  for (const std::string& l : lines) s += l + "\n";
  return s;
}

class TextsFit : public KeldaraMainWindow {
 protected:
  void SetUp() override {
    KeldaraMainWindow::SetUp();
    ASSERT_FALSE(dir.path().empty());
    boxes.clear();
  }
  // Shows form through show, measures it while it is up, and closes it.
  std::vector<std::string> Measured(kel::win::Form& form, const std::function<void()>& show,
                                    const char* shotName) {
    std::vector<std::string> cut;
    bool measured = false;
    {
      Script s(form, {[&] {
        measured = true;
        cut = CutTexts(form.Handle());
        keltest::SaveWindowPng(form.Handle(), shotName);
      }});
      show();
    }
    EXPECT_TRUE(measured) << shotName;
    return cut;
  }
  keltest::TempDir dir;
};

TEST_F(TextsFit, PasswordDialogsShowEveryCaptionWhole) {
  DirCryptor->Dir = dir.path();
  DirCryptor->Files = {"report.txt", "notes.txt"};
  CurPwd->Valid = false;
  CurPwd->OnePassword = CurPwd->OnePerList = false;
  PwdTable->Master.Store = true;
  ShowCry = true;
  // The longest hint and method name each dialog shows.
  DefaultMethod = emTripleDES;
  EXPECT_EQ(Joined(Measured(Encrypt, [] { Encrypt.PromptToEncrypt("report.txt"); }, "keldara-encrypt-fit.png")), "");
  EXPECT_EQ(Joined(Measured(Decrypt, [] { Decrypt.PromptToDecrypt("report.txt.cry"); }, "keldara-decrypt-fit.png")),
            "");
  // The Cancel All button of a run shows beside the others.
  Encrypt.CancelAll.Show();
  Decrypt.CancelAll.Show();
  EXPECT_EQ(Joined(Measured(Encrypt, [] { Encrypt.PromptToEncrypt("report.txt"); }, "keldara-encrypt-run.png")), "");
  EXPECT_EQ(Joined(Measured(Decrypt, [] { Decrypt.PromptToDecrypt("report.txt.cry"); }, "keldara-decrypt-run.png")),
            "");
  Encrypt.CancelAll.Hide();
  Decrypt.CancelAll.Hide();
}

TEST_F(TextsFit, OtherDialogsShowEveryCaptionWhole) {
  EXPECT_EQ(Joined(Measured(About, [] { MainWin.About1.Click(); }, "keldara-about-fit.png")), "");
  EXPECT_EQ(Joined(Measured(TIP_Form, [] { MainWin.Tips1.Click(); }, "keldara-tip-fit.png")), "");
  EXPECT_EQ(Joined(Measured(Preferences, [] { MainWin.Options2.Click(); }, "keldara-preferences-fit.png")), "");
  ConnectPwdTable();
  PwdTable->Master.Dir = dir / "xwords.001";
  EXPECT_EQ(Joined(Measured(MasterPwd_Form, [] { PromptMasterPassword(PwdTable->Master); }, "keldara-master-fit.png")),
            "");
  DelDialog.ShowFileName("C:\\report.txt");
  EXPECT_EQ(Joined(Measured(DelDialog, [] { DelDialog.ShowModal(); }, "keldara-delete-fit.png")), "");
  EXPECT_EQ(Joined(Measured(ComboChange, [] { ComboChange.ShowModal(); }, "keldara-drive-fit.png")), "");
}

TEST_F(TextsFit, MainWindowShowsItsLabelsAndStatusTextsWhole) {
  TMainWin& w = MainWin;
  EXPECT_EQ(Joined(CutTexts(w.Handle())), "");
  kel::win::StatusBar* bars[] = {&w.StatusBar2, &w.StatusBar1, &w.StatusBar3};
  // The start texts.
  for (kel::win::StatusBar* b : bars) EXPECT_EQ(Joined(CutParts(*b)), "");
  // The longest texts of the status line: the method's change through its
  // button, the others as the program writes them.
  w.IDEA_Button.Click();
  Pump();
  EXPECT_NE(w.StatusBar3.GetPartText(0).find("has changed"), std::string::npos);
  EXPECT_EQ(Joined(CutParts(w.StatusBar3)), "");
  for (const char* text : {"Please wait until the process is finished.", "Retrieving directory contents...",
                           "Executing associated application...", "Processing search for files..."}) {
    w.UpdateStatus(text);
    EXPECT_EQ(Joined(CutParts(w.StatusBar3)), "") << text;
  }
  // Statistics of a large file at a realistic speed: 1.5 GB, of which a
  // sixth done in 100m:00s.
  struct Stats {
    std::int32_t done, total, seconds;
  };
  for (const Stats& s : {Stats{32 << 20, 192 << 20, 6000}, Stats{(192 << 20) - 1, 192 << 20, 59},
                         Stats{10001, 10001, 100}}) {
    PrgState->ProcState.SetOnly(state::psEncrypting);
    PrgState->BlocksDone = s.done;
    PrgState->BlocksTotal = s.total;
    w.ProcessTicks = s.seconds * 20 - 1;
    w.Process_TimerTimer();
    ASSERT_NE(w.StatusBar2.GetPartText(0), "Elapsed: ");
    for (kel::win::StatusBar* b : bars) EXPECT_EQ(Joined(CutParts(*b)), "") << s.done;
  }
  PrgState->ProcState.Clear();
  PrgState->BlocksDone = PrgState->BlocksTotal = 0;
  keltest::SaveWindowPng(w.Handle(), "keldara-main-fit.png");
}

// The setup program stores the design size as the first one: the window
// still starts as wide as its status texts need; a width the user chose
// stays.
TEST_F(TextsFit, TheSetupProgramsFirstSizeGrowsAsTheDesignDoes) {
  const std::string base = "Software\\KeldaraTest\\textfit-" + std::to_string(GetCurrentProcessId());
  DeleteKeyTree(HKEY_CURRENT_USER, base);
  ASSERT_TRUE(InstallStartValues(base));
  Restart(TestLocation(base));
  TMainWin& w = MainWin;
  const RECT grown = w.GetWindowRect();
  struct Case {
    const char* name;
    DWORD width;  // stored, as the outer width
    LONG expected;
  };
  const Case cases[] = {{"the setup program's first width", 591, grown.right - grown.left},
                        {"a width the user chose", 640, 640}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The run ends and writes its values; the stored size is then replaced
    // before the next run reads it.
    for (kel::win::Form* f : Dialogs()) f->Destroy();
    w.Destroy();
    MSG m;
    while (PeekMessageA(&m, nullptr, 0, 0, PM_REMOVE)) {
    }
    HKEY key = nullptr;
    ASSERT_EQ(RegOpenKeyExA(HKEY_CURRENT_USER, (base + "\\Settings\\MainWin").c_str(), 0, KEY_SET_VALUE, &key),
              ERROR_SUCCESS);
    const DWORD height = 479;
    RegSetValueExA(key, "Width", 0, REG_DWORD, reinterpret_cast<const BYTE*>(&c.width), sizeof c.width);
    RegSetValueExA(key, "Height", 0, REG_DWORD, reinterpret_cast<const BYTE*>(&height), sizeof height);
    RegCloseKey(key);
    // The bands' first widths too.
    const DWORD bands[] = {405, 185, 185, 392};
    for (int n = 0; n < 4; ++n) {
      const std::string band = base + "\\Settings\\CoolBands\\" + std::to_string(n + 1);
      ASSERT_EQ(RegOpenKeyExA(HKEY_CURRENT_USER, band.c_str(), 0, KEY_SET_VALUE, &key), ERROR_SUCCESS);
      RegSetValueExA(key, "Width", 0, REG_DWORD, reinterpret_cast<const BYTE*>(&bands[n]), sizeof bands[n]);
      RegCloseKey(key);
    }
    CreateKeldaraForms(app);
    w.ShowNormal();
    Pump();
    const RECT r = w.GetWindowRect();
    EXPECT_EQ(r.right - r.left, c.expected);
    if (c.width != 591) continue;
    w.IDEA_Button.Click();
    Pump();
    EXPECT_EQ(Joined(CutParts(w.StatusBar3)), "");
  }
  DeleteKeyTree(HKEY_CURRENT_USER, base);
}

}  // namespace
}  // namespace kel::keldara

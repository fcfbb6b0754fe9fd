// The file password prompts shown modally in this process under Wine: a
// thread timer plays the user's part, message boxes are answered by the
// fixture's recorder.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "DialogScript.h"
#include "MainWinFixture.h"
#include "tests/support/Screenshot.h"
#include "tests/support/TempDir.h"
#include "shell/windows/FilePasswordDialogs.h"

namespace kel::keldara {
namespace {

// Gives a child's window rectangle in its parent's client coordinates. MapWindowPoints with a null
// source treats the RECT as two screen POINTs (top-left, bottom-right) and converts both. The
// layout checks compare these edges with the dialog's outer size.
RECT PlaceOf(const kel::win::Window& w) {
  RECT r = w.GetWindowRect();
  MapWindowPoints(nullptr, GetParent(w.Handle()), reinterpret_cast<POINT*>(&r), 2);
  return r;
}

// Asks the control for its font with WM_GETFONT. A null handle means the control uses the system
// font, which counts as not italic. The result is also false unless GetObjectA fills a whole
// LOGFONTA.
bool IsItalic(const kel::win::Window& w) {
  LOGFONTA lf{};
  const auto font = reinterpret_cast<HFONT>(w.Send(WM_GETFONT));
  return font && GetObjectA(font, sizeof lf, &lf) == sizeof lf && lf.lfItalic;
}

// Every test starts from the same shared state. The current password is "Before-1", invalid and
// expired, with Seconds at 42. DES is the default, and the session timer and expiry button are
// off. Tests check these exact values afterwards to prove that a prompt left them alone.
class PasswordPrompts : public KeldaraMainWindow {
 protected:
  void SetUp() override {
    KeldaraMainWindow::SetUp();
    // The temporary directory must exist, since it becomes the cryptor's directory and holds the
    // ".cry" files the decryption prompt reads.
    ASSERT_FALSE(dir.path().empty());
    // Keeps the working directory, which TearDown restores, so a change made during a test does
    // not carry over into later ones.
    char cwd[MAX_PATH] = {0};
    GetCurrentDirectoryA(MAX_PATH, cwd);
    savedCwd = cwd;
    // Drops message boxes recorded earlier, so BoxTexts reports only the boxes from this test.
    boxes.clear();
    DirCryptor->Dir = dir.path();
    DirCryptor->Files = {"a.txt"};
    TQJ_Pwd& p = *CurPwd;
    // The length 8 matches "Before-1". PlainOf later compares against this text to show that
    // nothing overwrote the password.
    p.SetPassword("Before-1", 8);
    p.Valid = false;
    p.OnePassword = p.OnePerList = false;
    p.Expired = true;
    p.ExpTime = 0;
    // 42 is a marker value: a submit with a time limit resets Seconds to 0, and every other path
    // must leave 42 in place.
    p.Seconds = 42;
    DefaultMethod = emDES;
    OnePerListDefault = false;
    ShowCry = false;
    PwdTable->Master.Store = false;
    PrgState->SavePwd = false;
    // Timer and expiry button start disabled, so a test can see whether a submit switched them on.
    MainWin.PwdTimer.SetEnabled(false);
    MainWin.ToolBar1.EnableButton(idPwdExpire_Button, false);
  }
  void TearDown() override {
    SetCurrentDirectoryA(savedCwd.c_str());
    KeldaraMainWindow::TearDown();
  }

  TEncrypt& E() { return Encrypt; }
  TDecrypt& D() { return Decrypt; }
  // Fills both fields directly with SetText, without keystrokes. TypeInto is used where the
  // dialog's reaction to typing matters.
  void Type(const std::string& a, const std::string& b) {
    E().MaskEdit1.SetText(a);
    E().MaskEdit2.SetText(b);
  }
  // Runs a prompt with the script; finished: the script ended the dialog.
  struct Outcome {
    // The value returned by the prompt: IDOK, IDCANCEL or IDABORT.
    int result;
    // shown is false when the dialog never appeared, as when a valid shared password lets the
    // prompt return at once.
    bool finished, shown;
  };
  // The Script is built before the call, so its steps are in place when the modal prompt starts.
  // The prompt blocks until the dialog closes, and the script's flags are read only after it
  // returns.
  Outcome Encrypting(std::vector<Step> steps, const std::string& name = "a.txt") {
    Script s(E(), std::move(steps));
    const int r = E().PromptToEncrypt(name);
    return {r, s.Finished(), s.Shown()};
  }
  // Works the same way as Encrypting, but for the single-field decryption prompt.
  Outcome Decrypting(std::vector<Step> steps, const std::string& name = "a.txt") {
    Script s(D(), std::move(steps));
    const int r = D().PromptToDecrypt(name);
    return {r, s.Finished(), s.Shown()};
  }
  // Keeps the recording order. Comparing with a one-element vector therefore also proves that
  // exactly one box appeared.
  std::vector<std::string> BoxTexts() const {
    std::vector<std::string> t;
    for (const Box& b : boxes) t.push_back(b.text);
    return t;
  }
  // A ".cry" file whose signature names a method by its fourth byte.
  void WriteCry(const std::string& name, const std::string& head) {
    // The 20 zero bytes make the file longer than its signature. The "too short to tell" case
    // writes its head without this padding instead.
    ASSERT_TRUE(keltest::WriteAll(dir / name, head + std::string(20, '\0')));
  }

  // A fresh directory per test. SetUp points DirCryptor at it.
  keltest::TempDir dir;
  std::string savedCwd;
};

// A prompt is skipped only when the password is valid and it is shared, either by OnePassword or
// by OnePerList. Expired plays no part: each skipping row has a twin with expired flipped.
// Example: valid with neither flag set still shows the dialog and returns IDCANCEL.
TEST_F(PasswordPrompts, ValidSharedPasswordSkipsBothDialogs) {
  struct Case {
    bool valid, onePassword, onePerList, expired;
    bool skip;
  } cases[] = {
      {true, true, false, false, true},   {true, true, false, true, true},    {true, false, true, false, true},
      {true, false, true, true, true},    {true, true, true, true, true},     {true, false, false, false, false},
      {true, false, false, true, false},  {false, true, false, false, false}, {false, false, true, false, false},
      {false, true, true, true, false},   {false, false, false, false, false},
  };
  // The decryption prompt reads this file to name the method. Without it the decryption runs would
  // go down the missing-file path.
  WriteCry("a.txt.cry", "QJ97");
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << "valid " << c.valid << " onePassword " << c.onePassword << " onePerList "
                                    << c.onePerList << " expired " << c.expired);
    for (bool encrypting : {true, false}) {
      SCOPED_TRACE(encrypting ? "encrypt" : "decrypt");
      TQJ_Pwd& p = *CurPwd;
      p.Valid = c.valid;
      p.OnePassword = c.onePassword;
      p.OnePerList = c.onePerList;
      p.Expired = c.expired;
      // Set before every run and checked after it, so neither a skip nor a cancel may clear it.
      PrgState->SavePwd = true;
      // The cancel step runs only if the dialog appears. When the prompt is skipped the script
      // never starts, so shown stays false and the result is IDOK.
      const Step cancel = [this, encrypting] { encrypting ? E().Button1.Click() : D().Button1.Click(); };
      const Outcome o = encrypting ? Encrypting({cancel}) : Decrypting({cancel});
      EXPECT_EQ(o.shown, !c.skip);
      EXPECT_EQ(o.result, c.skip ? IDOK : IDCANCEL);
      // Neither a skip nor a cancel writes anything.
      EXPECT_EQ(PlainOf(p), "Before-1");
      EXPECT_EQ(p.Valid, c.valid);
      EXPECT_EQ(p.Expired, c.expired);
      EXPECT_EQ(p.OnePerList, c.onePerList);
      EXPECT_TRUE(PrgState->SavePwd);
    }
  }
}

// Every method needs at least 6 characters. The upper limit is 8 for DES, 16 for IDEA and 24 for
// 3xDES. Example: "abcdefghi" (9 characters) under DES gets "Too many"; 16 characters pass under
// IDEA.
TEST_F(PasswordPrompts, EncryptionLimitsFollowTheDefaultMethod) {
  struct Case {
    std::int32_t method;
    std::string pwd;
    const char* box;  // nullptr: accepted
  } cases[] = {
      {emDES, "", "Too few characters in password."},
      {emDES, "abcde", "Too few characters in password."},
      {emDES, "abcdef", nullptr},
      {emDES, "abcdefgh", nullptr},
      {emDES, "abcdefghi", "Too many characters in password."},
      {emIDEA, "abcdefghijklmnop", nullptr},
      {emIDEA, "abcdefghijklmnopq", "Too many characters in password."},
      {emTripleDES, "abcdefghijklmnopqrstuvwx", nullptr},
      {emTripleDES, "abcdefghijklmnopqrstuvwxy", "Too many characters in password."},
      // A number no file can be written with is taken as DES.
      {7, "abcdefgh", nullptr},
      {0, "abcdefghi", "Too many characters in password."},
  };
  struct Shown {
    std::int32_t method;
    const char* name;
    const char* hint;
  } shown[] = {{emDES, "DES", "Enter the password (6 - 8 symbols)"},
               {emIDEA, "IDEA", "Enter the password (6 - 16 symbols)"},
               {emTripleDES, "3xDES", "Enter the password (6 - 24 symbols)"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << "method " << c.method << " length " << c.pwd.size());
    boxes.clear();
    DefaultMethod = c.method;
    // Mirrors the rule the table expects: the unknown numbers 7 and 0 fall back to DES, and the
    // prompt writes DES back into DefaultMethod.
    const std::int32_t effective = c.method == 7 || c.method == 0 ? emDES : c.method;
    std::string method, hint;
    // The labels are read before typing, so they show what the dialog set up when it opened for
    // the current default method.
    std::vector<Step> steps = {[&] {
                                 method = E().Method_Label.GetText();
                                 hint = E().Enter_Label.GetText();
                                 Type(c.pwd, c.pwd);
                               },
                               [&] { E().Submit_Button.Click(); }};
    // Added only for refused passwords. The recorder has already closed the box, and Cancel then
    // ends the still-open dialog so that the script finishes. Example: "abcde" under DES gives one
    // "Too few" box, then IDCANCEL.
    if (c.box) steps.push_back([&] {
      // The dialog stays open with what was typed, the field the message
      // concerns ready to type over.
      EXPECT_TRUE(E().IsVisible());
      EXPECT_EQ(E().MaskEdit1.GetText(), c.pwd);
      EXPECT_EQ(E().MaskEdit2.GetText(), c.pwd);
      EXPECT_TRUE(FocusedWithTextSelected(E().MaskEdit1));
      E().Button1.Click();
    });
    const Outcome o = Encrypting(steps);
    ASSERT_TRUE(o.finished);
    EXPECT_EQ(DefaultMethod, effective);
    // Only the row for the effective method is compared, so method 7 must show the DES name and
    // the DES hint.
    for (const Shown& s : shown) {
      if (s.method != effective) continue;
      EXPECT_EQ(method, s.name);
      EXPECT_EQ(hint, s.hint);
    }
    if (c.box) {
      EXPECT_EQ(o.result, IDCANCEL);
      EXPECT_EQ(BoxTexts(), std::vector<std::string>{c.box});
      // The low four bits of the box type select its buttons, and MB_OK is zero there: a plain
      // acknowledgement.
      EXPECT_EQ(boxes[0].type & 0xF, static_cast<UINT>(MB_OK));
      EXPECT_FALSE(CurPwd->Valid);
    } else {
      EXPECT_EQ(o.result, IDOK);
      EXPECT_TRUE(boxes.empty());
      EXPECT_TRUE(CurPwd->Valid);
      EXPECT_EQ(PlainOf(*CurPwd), c.pwd);
      EXPECT_EQ(CurPwd->PwdLen, static_cast<std::int32_t>(c.pwd.size()));
    }
    // Reset so the next case again starts invalid, which keeps its Valid expectations meaningful.
    CurPwd->Valid = false;
  }
}

// The method label comes from the file's signature, not from the default. A head the table does
// not list, a file too short to read, or no file at all shows "-" with the 24-character hint.
TEST_F(PasswordPrompts, DecryptionShowsTheFilesMethodAndTakesUpTo24) {
  struct Method {
    const char* name;
    bool showCry;
    const char* file;    // on disk; nullptr: none
    const char* head;
    const char* caption; // passed to the prompt
    const char* method;
    const char* hint;
  } methods[] = {
      {"DES", false, "a.txt.cry", "QJ97", "a.txt", "DES", "Enter the password (6 - 8 symbols)"},
      {"IDEA", false, "a.txt.cry", "QJ98", "a.txt", "IDEA", "Enter the password (6 - 16 symbols)"},
      {"3xDES", false, "a.txt.cry", "QJ9C", "a.txt", "3xDES", "Enter the password (6 - 24 symbols)"},
      {"caption with .cry", true, "b.doc.cry", "QJ98", "b.doc.cry", "IDEA", "Enter the password (6 - 16 symbols)"},
      {"unknown signature", false, "c.cry", "QJ9Z", "c", "-", "Enter the password (6 - 24 symbols)"},
      {"too short to tell", false, "d.cry", "QJ", "d", "-", "Enter the password (6 - 24 symbols)"},
      {"no file", false, nullptr, "", "missing", "-", "Enter the password (6 - 24 symbols)"},
  };
  for (const Method& m : methods) {
    SCOPED_TRACE(m.name);
    // Per the table, with ShowCry off the prompt finds the file by adding ".cry" to the caption
    // ("c" finds "c.cry"). With it on, the caption is already the ".cry" name.
    ShowCry = m.showCry;
    if (m.file) {
      // The head is written unpadded, so the "QJ" row leaves a 2-byte file.
      ASSERT_TRUE(keltest::WriteAll(dir / m.file, std::string(m.head)));
    }
    std::string method, hint;
    const Outcome o = Decrypting({[&] {
                                    method = D().Method_Label.GetText();
                                    hint = D().Enter_Label.GetText();
                                    D().Button1.Click();
                                  }},
                                 m.caption);
    ASSERT_TRUE(o.finished);
    EXPECT_EQ(method, m.method);
    EXPECT_EQ(hint, m.hint);
  }

  // Whatever the method, 6 to 24 characters pass.
  ShowCry = false;
  // A head the table pairs with DES, yet 24 characters pass. This shows the decryption limit does
  // not follow the method.
  WriteCry("a.txt.cry", "QJ97");
  struct Length {
    std::string pwd;
    const char* box;
  } lengths[] = {{"abcde", "Too few characters in password."},
                 {"abcdef", nullptr},
                 {"abcdefghijklmnopqrstuvwx", nullptr},
                 {"abcdefghijklmnopqrstuvwxy", "Too many characters in password."}};
  for (const Length& l : lengths) {
    SCOPED_TRACE(l.pwd.size());
    boxes.clear();
    CurPwd->Valid = false;
    // Decryption has one field, so there is no verification step: length is the only check here.
    std::vector<Step> steps = {[&] { D().MaskEdit1.SetText(l.pwd); }, [&] { D().Submit_Button.Click(); }};
    if (l.box) steps.push_back([&] {
      EXPECT_EQ(D().MaskEdit1.GetText(), l.pwd);
      EXPECT_TRUE(FocusedWithTextSelected(D().MaskEdit1));
      D().Button1.Click();
    });
    const Outcome o = Decrypting(steps);
    ASSERT_TRUE(o.finished);
    if (l.box) {
      EXPECT_EQ(o.result, IDCANCEL);
      EXPECT_EQ(BoxTexts(), std::vector<std::string>{l.box});
      EXPECT_FALSE(CurPwd->Valid);
    } else {
      EXPECT_EQ(o.result, IDOK);
      EXPECT_TRUE(boxes.empty());
      EXPECT_EQ(PlainOf(*CurPwd), l.pwd);
      EXPECT_EQ(CurPwd->PwdLen, static_cast<std::int32_t>(l.pwd.size()));
    }
  }
}

// The comparison is exact, so a case difference or an empty second field fails. A line break is
// refused even when both fields match. aboutVerification picks the field that gets the focus back.
TEST_F(PasswordPrompts, VerificationIsExactAndLineBreaksAreRefused) {
  struct Case {
    const char* name;
    std::string first, second;
    const char* box;
    bool aboutVerification;  // the focus goes back to it, else to the password
  } cases[] = {
      {"case differs", "Secret-1", "secret-1", "Verification failed.", true},
      {"second empty", "Secret-1", "", "Verification failed.", true},
      {"line feed", "Secret\n1", "Secret\n1", "The password may not contain a line break.", false},
      {"carriage return", "Sec\r\net", "Sec\r\net", "The password may not contain a line break.", false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    boxes.clear();
    // The third step runs after the box is recorded and closed. The first field must still hold
    // the typed text before Cancel ends the run.
    const Outcome o = Encrypting({[&] { Type(c.first, c.second); }, [&] { E().Submit_Button.Click(); },
                                  [&] {
                                    EXPECT_EQ(E().MaskEdit1.GetText(), c.first);
                                    EXPECT_TRUE(FocusedWithTextSelected(c.aboutVerification ? E().MaskEdit2
                                                                                            : E().MaskEdit1));
                                    E().Button1.Click();
                                  }});
    ASSERT_TRUE(o.finished);
    EXPECT_EQ(o.result, IDCANCEL);
    EXPECT_EQ(BoxTexts(), std::vector<std::string>{c.box});
    EXPECT_FALSE(CurPwd->Valid);
  }
  // The decryption dialog refuses a line break as well; no box shows the password.
  boxes.clear();
  // A CR-LF pair in the single decryption field gets the same refusal as in the encryption fields.
  const Outcome o = Decrypting({[&] { D().MaskEdit1.SetText("Secret\r\n1"); }, [&] { D().Submit_Button.Click(); },
                                [&] { D().Button1.Click(); }});
  ASSERT_TRUE(o.finished);
  EXPECT_EQ(BoxTexts(), std::vector<std::string>{"The password may not contain a line break."});
  EXPECT_FALSE(CurPwd->Valid);
}

// The focus check runs in a separate step, after the first Enter has been processed.
TEST_F(PasswordPrompts, EnterMovesOnInTheFirstFieldAndSubmitsInTheSecond) {
  // Enter in the first field only moves on; Enter in the second submits.
  Outcome o = Encrypting({[&] { Type("Secret-1", "Secret-1"); }, [&] { PressKey(E().MaskEdit1.Handle(), VK_RETURN); },
                          [&] {
                            EXPECT_EQ(GetFocus(), E().MaskEdit2.Handle());
                            EXPECT_TRUE(boxes.empty());
                            PressKey(E().MaskEdit2.Handle(), VK_RETURN);
                          }});
  EXPECT_TRUE(o.finished);
  EXPECT_EQ(o.result, IDOK);
  EXPECT_TRUE(boxes.empty());
}

TEST_F(PasswordPrompts, AClickChecksOnlyCompleteFieldsAndNeverKeepsTheUserOut) {
  // Encryption: the verification field is reached with the mouse while
  // empty, a click into its text corrects, a click past it checks once.
  boxes.clear();
  // TypeInto inserts at the caret. Later steps rely on this: SelectAll before typing replaces the
  // text, while typing "f" after "abcde" extends it to "abcdef".
  Outcome o = Encrypting({[&] { TypeInto(E().MaskEdit1, "Secret-1"); },
                          [&] { ClickAfterText(E().MaskEdit2); },
                          [&] {
                            EXPECT_TRUE(boxes.empty());
                            EXPECT_EQ(GetFocus(), E().MaskEdit2.Handle());
                            TypeInto(E().MaskEdit2, "Secret-2");
                          },
                          [&] { ClickIntoText(E().MaskEdit2); },
                          [&] {
                            EXPECT_TRUE(boxes.empty());
                            ClickAfterText(E().MaskEdit2);
                          },
                          [&] {
                            EXPECT_EQ(BoxTexts(), std::vector<std::string>{"Verification failed."});
                            EXPECT_TRUE(FocusedWithTextSelected(E().MaskEdit2));
                            // The same text again: the click only puts the caret there.
                            ClickAfterText(E().MaskEdit2);
                          },
                          [&] {
                            EXPECT_EQ(boxes.size(), 1u);
                            E().MaskEdit2.SelectAll();
                            TypeInto(E().MaskEdit2, "Secret-1");
                          },
                          [&] { ClickAfterText(E().MaskEdit2); }});
  EXPECT_TRUE(o.finished);
  EXPECT_EQ(o.result, IDOK);
  EXPECT_EQ(boxes.size(), 1u);
  EXPECT_EQ(PlainOf(*CurPwd), "Secret-1");

  // Decryption: an empty or short field is reached, a click into the text
  // corrects, a click past a complete one submits.
  WriteCry("a.txt.cry", "QJ98");
  boxes.clear();
  CurPwd->Valid = false;
  // The focus starts on Submit, so the click has to move it into the empty field without producing
  // a box.
  o = Decrypting({[&] {
                    D().Submit_Button.Focus();
                    ClickAfterText(D().MaskEdit1);
                  },
                  [&] {
                    EXPECT_EQ(GetFocus(), D().MaskEdit1.Handle());
                    TypeInto(D().MaskEdit1, "abcde");
                  },
                  [&] { ClickAfterText(D().MaskEdit1); },
                  [&] { TypeInto(D().MaskEdit1, "f"); },
                  [&] { ClickIntoText(D().MaskEdit1); },
                  [&] {
                    EXPECT_TRUE(D().IsVisible());
                    ClickAfterText(D().MaskEdit1);
                  }});
  EXPECT_TRUE(o.finished);
  EXPECT_EQ(o.result, IDOK);
  EXPECT_TRUE(boxes.empty());
  EXPECT_EQ(PlainOf(*CurPwd), "abcdef");

  // A complete field that is too long is reported once.
  boxes.clear();
  // 25 characters exceed 24. The first click past the text reports, and the second click on the
  // same text adds no box.
  o = Decrypting({[&] { TypeInto(D().MaskEdit1, "abcdefghijklmnopqrstuvwxy"); },
                  [&] { ClickAfterText(D().MaskEdit1); },
                  [&] {
                    EXPECT_TRUE(FocusedWithTextSelected(D().MaskEdit1));
                    ClickAfterText(D().MaskEdit1);
                  },
                  [&] { D().Button1.Click(); }});
  EXPECT_TRUE(o.finished);
  EXPECT_EQ(BoxTexts(), std::vector<std::string>{"Too many characters in password."});
}

// What the answerer saw of the system's message box it closed.
struct BoxSeen {
  // The window that owns the system box. The test expects the encryption dialog.
  HWND owner = nullptr;
  // Records whether the prompt stayed enabled while the box was up. False means the box was modal
  // to it.
  bool dialogEnabled = true;
  int answered = 0;
};
// The timer and enumeration callbacks carry no context here, so they share these globals. g_dialog
// must be set before the timer starts.
BoxSeen g_boxSeen;
HWND g_dialog = nullptr;

// Takes the first visible window of the standard dialog class "#32770" on this thread. It records
// what it sees, posts an OK click, and returns FALSE to stop the enumeration. The click is posted,
// so the box handles it from its own loop after the callback returns.
BOOL CALLBACK AnswerBox(HWND h, LPARAM) {
  char cls[16] = {0};
  GetClassNameA(h, cls, sizeof cls);
  if (std::string(cls) != "#32770" || !IsWindowVisible(h)) return TRUE;
  g_boxSeen.owner = GetWindow(h, GW_OWNER);
  g_boxSeen.dialogEnabled = IsWindowEnabled(g_dialog) != FALSE;
  ++g_boxSeen.answered;
  PostMessageA(h, WM_COMMAND, MAKEWPARAM(IDOK, BN_CLICKED), 0);
  return FALSE;
}

// A thread timer with no window is dispatched by whichever message loop is running, including the
// box's modal loop. It fires every 50 ms but answers only the first box; later ticks do nothing.
void CALLBACK AnswerBoxOnce(HWND, UINT, UINT_PTR, DWORD) {
  if (g_boxSeen.answered == 0) EnumThreadWindows(GetCurrentThreadId(), &AnswerBox, 0);
}

TEST_F(PasswordPrompts, TheSystemsErrorBoxBelongsToTheDialogAndGivesItsFieldTheFocus) {
  // Switches from the fixture's recorder to the default box, so a real system message box appears
  // and the timer must answer it.
  ShowBox = DefaultShowBox;
  g_boxSeen = BoxSeen{};
  g_dialog = E().Handle();
  const UINT_PTR answerer = SetTimer(nullptr, 0, 50, &AnswerBoxOnce);
  bool focusBack = false;
  HWND active = nullptr;
  const Outcome o = Encrypting({[&] {
                                  // "abcde" in both fields is too short, so Submit raises exactly
                                  // one error box.
                                  TypeInto(E().MaskEdit1, "abcde");
                                  TypeInto(E().MaskEdit2, "abcde");
                                },
                                [&] { E().Submit_Button.Click(); },
                                [&] {
                                  // Read after the box has closed: the field should be focused
                                  // with its text selected, and the prompt should be the active
                                  // window.
                                  focusBack = FocusedWithTextSelected(E().MaskEdit1);
                                  active = GetActiveWindow();
                                  E().Button1.Click();
                                }});
  // Killed before any checks, so the timer cannot fire during later tests.
  KillTimer(nullptr, answerer);
  EXPECT_TRUE(o.finished);
  EXPECT_EQ(g_boxSeen.answered, 1);
  EXPECT_EQ(g_boxSeen.owner, E().Handle());
  EXPECT_FALSE(g_boxSeen.dialogEnabled);
  EXPECT_TRUE(focusBack);
  EXPECT_EQ(active, E().Handle());
}

// After each way of closing, every field of both dialogs is empty. A heap scan no longer finds the
// typed text, though it did find it just before closing.
TEST_F(PasswordPrompts, EveryWayOfClosingLeavesNoPasswordInTheFields) {
  WriteCry("a.txt.cry", "QJ98");
  // A password of each case of its own: a copy one case left behind
  // cannot pass for another's.
  static const char kTyped[][16] = {"Qv7-Hez1", "Rw8-Jfa2", "Sx9-Kgb3", "Ty1-Lhc4", "Uz2-Mid5",
                                    "Va3-Nje6", "Wb4-Okf7", "Xc5-Plg8", "Yd6-Qmh9", "Ze7-Rni0"};
  enum Way { submit, cancel, cancelAll, escape, close };
  struct Case {
    const char* name;
    bool encrypting;
    Way way;
    int result;
  } cases[] = {
      {"encrypt, Submit", true, submit, IDOK},          {"encrypt, Cancel", true, cancel, IDCANCEL},
      {"encrypt, Cancel All", true, cancelAll, IDABORT}, {"encrypt, Esc", true, escape, IDCANCEL},
      {"encrypt, closed", true, close, IDCANCEL},        {"decrypt, Submit", false, submit, IDOK},
      {"decrypt, Cancel", false, cancel, IDCANCEL},      {"decrypt, Cancel All", false, cancelAll, IDABORT},
      {"decrypt, Esc", false, escape, IDCANCEL},         {"decrypt, closed", false, close, IDCANCEL},
  };
  // Cancel All is hidden by default, so it is shown to be clickable and hidden again once the loop
  // ends.
  E().CancelAll.Show();
  D().CancelAll.Show();
  int i = 0;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const char* typed = kTyped[i++];
    boxes.clear();
    CurPwd->Valid = false;
    // Both dialogs derive from TPwdPrompt, which supplies the shared field and buttons the switch
    // below uses.
    TPwdPrompt& f = c.encrypting ? static_cast<TPwdPrompt&>(E()) : static_cast<TPwdPrompt&>(D());
    bool seen = false;
    std::vector<Step> steps = {[&] {
      TypeInto(f.MaskEdit1, typed);
      if (c.encrypting) TypeInto(E().MaskEdit2, typed);
    }};
    steps.push_back([&] {
      // The scan finds the text while the fields hold it.
      seen = HeapsHold(typed, 6);
      switch (c.way) {
        case submit: f.Submit_Button.Click(); break;
        case cancel: f.Button1.Click(); break;
        case cancelAll: f.CancelAll.Click(); break;
        case escape: PressKey(f.MaskEdit1.Handle(), VK_ESCAPE); break;
        case close: f.Post(WM_CLOSE); break;
      }
    });
    // Expected results: Submit returns IDOK, Cancel All returns IDABORT, and Cancel, Esc and
    // WM_CLOSE return IDCANCEL.
    const Outcome o = c.encrypting ? Encrypting(steps) : Decrypting(steps);
    EXPECT_TRUE(o.finished);
    EXPECT_EQ(o.result, c.result);
    EXPECT_TRUE(boxes.empty());
    EXPECT_TRUE(seen);
    // All three fields are checked whichever dialog ran, so neither prompt may leave text in the
    // other.
    EXPECT_EQ(E().MaskEdit1.GetTextLength(), 0);
    EXPECT_EQ(E().MaskEdit2.GetTextLength(), 0);
    EXPECT_EQ(D().MaskEdit1.GetTextLength(), 0);
    EXPECT_FALSE(HeapsHold(typed, 6));
  }
  E().CancelAll.Hide();
  D().CancelAll.Hide();
}

// The state is set up as if a session password with a time limit were being chosen. None of the
// three ways of leaving may validate it, start its expiry or apply the ticks.
TEST_F(PasswordPrompts, CancelAndCancelAllChangeNothing) {
  WriteCry("a.txt.cry", "QJ97");
  struct Case {
    const char* name;
    bool encrypting;
    int action;  // 0 Cancel, 1 Cancel All, 2 Esc
    int result;
  } cases[] = {
      {"encrypt, Cancel", true, 0, IDCANCEL},    {"encrypt, Cancel All", true, 1, IDABORT},
      {"encrypt, Esc", true, 2, IDCANCEL},       {"decrypt, Cancel", false, 0, IDCANCEL},
      {"decrypt, Cancel All", false, 1, IDABORT}, {"decrypt, Esc", false, 2, IDCANCEL},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    TQJ_Pwd& p = *CurPwd;
    p.OnePassword = true;
    p.ExpTime = 5;
    // With Store false the save box opens unticked. If a cancel applied the ticks, SavePwd would
    // turn false, so keeping it true shows that nothing was applied.
    PrgState->SavePwd = true;
    PwdTable->Master.Store = false;  // the dialog's box is unticked
    // A selection run shows Cancel All.
    E().CancelAll.Show();
    D().CancelAll.Show();
    // Types and leaves in a single step, so nothing is ever submitted.
    auto act = [&](kel::win::Button& cancel, kel::win::Button& all, kel::win::MaskEdit& field, const std::string& text) {
      field.SetText(text);
      if (c.action == 0) cancel.Click();
      if (c.action == 1) all.Click();
      if (c.action == 2) PressKey(field.Handle(), VK_ESCAPE);
    };
    const Outcome o = c.encrypting
                          ? Encrypting({[&] {
                              E().MaskEdit2.SetText("Secret-1");
                              act(E().Button1, E().CancelAll, E().MaskEdit1, "Secret-1");
                            }})
                          : Decrypting({[&] { act(D().Button1, D().CancelAll, D().MaskEdit1, "Secret-1"); }});
    // Hidden right after the run, so the next case and later tests find the dialogs without it.
    E().CancelAll.Hide();
    D().CancelAll.Hide();
    EXPECT_TRUE(o.finished);
    EXPECT_EQ(o.result, c.result);
    EXPECT_FALSE(p.Valid);
    EXPECT_TRUE(p.Expired);
    EXPECT_EQ(p.Seconds, 42);
    EXPECT_EQ(PlainOf(p), "Before-1");
    EXPECT_TRUE(PrgState->SavePwd);
    // ExpTime 5 with OnePassword would start the timer on a submit, so both must stay off after a
    // cancel.
    EXPECT_FALSE(MainWin.PwdTimer.IsEnabled());
    EXPECT_FALSE(MainWin.ToolBar1.IsButtonEnabled(idPwdExpire_Button));
  }
}

// Only a session password with a time limit starts the expiry: Expired clears, the timer runs, the
// expiry button is enabled and Seconds resets to 0. With no limit, the password is live and the
// button is enabled, but no timer runs and Seconds keeps 42. For one file nothing changes.
TEST_F(PasswordPrompts, SubmitStartsASessionPasswordsExpiry) {
  WriteCry("a.txt.cry", "QJ97");
  struct Case {
    const char* name;
    bool onePassword;
    std::int32_t expTime;
    bool expired, timer, button;  // afterwards
    std::int32_t seconds;
  } cases[] = {
      {"session, 5 minutes", true, 5, false, true, true, 0},
      {"session, no time limit", true, 0, false, false, true, 42},
      {"one file", false, 5, true, false, false, 42},
  };
  for (const auto& c : cases) {
    for (bool encrypting : {true, false}) {
      SCOPED_TRACE(testing::Message() << c.name << (encrypting ? ", encrypt" : ", decrypt"));
      TQJ_Pwd& p = *CurPwd;
      p.Valid = false;
      p.OnePassword = c.onePassword;
      p.ExpTime = c.expTime;
      p.Expired = true;
      p.Seconds = 42;
      MainWin.PwdTimer.SetEnabled(false);
      MainWin.ToolBar1.EnableButton(idPwdExpire_Button, false);
      const Outcome o = encrypting ? Encrypting({[&] { Type("Secret-1", "Secret-1"); }, [&] { E().Submit_Button.Click(); }})
                                   : Decrypting({[&] { D().MaskEdit1.SetText("Secret-1"); },
                                                 [&] { D().Submit_Button.Click(); }});
      EXPECT_TRUE(o.finished);
      EXPECT_EQ(o.result, IDOK);
      EXPECT_TRUE(p.Valid);
      EXPECT_EQ(p.Expired, c.expired);
      EXPECT_EQ(p.Seconds, c.seconds);
      EXPECT_EQ(MainWin.PwdTimer.IsEnabled(), c.timer);
      EXPECT_EQ(MainWin.ToolBar1.IsButtonEnabled(idPwdExpire_Button), c.button);
      // Every field of the dialog is empty again.
      EXPECT_EQ(E().MaskEdit1.GetTextLength(), 0);
      EXPECT_EQ(E().MaskEdit2.GetTextLength(), 0);
      EXPECT_EQ(D().MaskEdit1.GetTextLength(), 0);
    }
  }
  // A session case may leave the timer running, so it is stopped before the test ends.
  MainWin.PwdTimer.SetEnabled(false);
}

// Per the table, the list box is enabled only for more than one file without a session password.
// It starts ticked when also OnePerListDefault is set. The save box is enabled and ticked exactly
// when Store is set.
TEST_F(PasswordPrompts, CheckBoxesFollowTheSelectionAndTheStore) {
  WriteCry("a.txt.cry", "QJ97");
  struct Case {
    const char* name;
    int files;
    bool onePassword, store, listDefault;
    bool listEnabled, listTicked, saveEnabled;  // saveEnabled is also its tick
  } cases[] = {
      {"one file", 1, false, true, true, false, false, true},
      {"two files", 2, false, true, true, true, true, true},
      {"two files, default off", 2, false, false, false, true, false, false},
      {"two files, session password", 2, true, false, true, false, false, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // Fills the selection with c.files copies of one name. Only the count matters to the list box.
    DirCryptor->Files.assign(static_cast<std::size_t>(c.files), "a.txt");
    OnePerListDefault = c.listDefault;
    PwdTable->Master.Store = c.store;
    CurPwd->OnePassword = c.onePassword;
    for (bool encrypting : {true, false}) {
      SCOPED_TRACE(encrypting ? "encrypt" : "decrypt");
      CurPwd->Valid = false;
      // Both choices are preset to the opposite of the expected outcome, so a pass shows the
      // submit wrote them.
      CurPwd->OnePerList = !c.listTicked;
      PrgState->SavePwd = !c.saveEnabled;
      kel::win::CheckBox& list = encrypting ? E().OnePwdList_CheckBox : D().OnePwdList_CheckBox;
      const Step look = [&] {
        EXPECT_EQ(list.IsEnabled(), c.listEnabled);
        EXPECT_EQ(list.IsChecked(), c.listTicked);
        if (encrypting) {
          EXPECT_EQ(E().SavePwd_CheckBox.IsEnabled(), c.saveEnabled);
          EXPECT_EQ(E().SavePwd_CheckBox.IsChecked(), c.saveEnabled);
        }
      };
      const Outcome o = encrypting
                            ? Encrypting({look, [&] { Type("Secret-1", "Secret-1"); }, [&] { E().Submit_Button.Click(); }})
                            : Decrypting({look, [&] { D().MaskEdit1.SetText("Secret-1"); }, [&] { D().Submit_Button.Click(); }});
      EXPECT_TRUE(o.finished);
      EXPECT_EQ(o.result, IDOK);
      // The ticks become the choices of the run.
      EXPECT_EQ(CurPwd->OnePerList, c.listTicked);
      // Only the encryption dialog chooses whether to store the password.
      EXPECT_EQ(PrgState->SavePwd, encrypting ? c.saveEnabled : !c.saveEnabled);
    }
  }
}

// Clicking either box sends the focus back to the password field. A click report that arrives
// while the box lacks focus leaves the focus where it is.
TEST_F(PasswordPrompts, ACheckBoxClickedGivesTheFocusBack) {
  DirCryptor->Files = {"a.txt", "b.txt"};
  // With Store set, the save box opens ticked, so the click below unticks it.
  PwdTable->Master.Store = true;
  const Outcome o = Encrypting({[&] {
                                  E().OnePwdList_CheckBox.Click();
                                  EXPECT_TRUE(E().OnePwdList_CheckBox.IsChecked());
                                  EXPECT_EQ(GetFocus(), E().MaskEdit1.Handle());
                                  E().SavePwd_CheckBox.Click();
                                  EXPECT_FALSE(E().SavePwd_CheckBox.IsChecked());
                                  EXPECT_EQ(GetFocus(), E().MaskEdit1.Handle());
                                  // A report without the focus on the box moves nothing.
                                  E().MaskEdit2.Focus();
                                  // Delivers the checkbox's BN_CLICKED to its parent panel, as a
                                  // click would, but with the focus in the verification field.
                                  E().Panel1.Send(WM_COMMAND, MAKEWPARAM(E().SavePwd_CheckBox.GetId(), BN_CLICKED),
                                                  reinterpret_cast<LPARAM>(E().SavePwd_CheckBox.Handle()));
                                  EXPECT_EQ(GetFocus(), E().MaskEdit2.Handle());
                                  E().Button1.Click();
                                }});
  EXPECT_TRUE(o.finished);
  const Outcome d = Decrypting({[&] {
    D().OnePwdList_CheckBox.Click();
    EXPECT_EQ(GetFocus(), D().MaskEdit1.Handle());
    D().Button1.Click();
  }});
  EXPECT_TRUE(d.finished);
}

// After a refused submit the typed text stays in place. Each new showing, after any cancel, starts
// with empty fields and the focus in the first one.
TEST_F(PasswordPrompts, EachShowingStartsEmptyAndKeepsWhatWasTypedOverABox) {
  const Outcome o = Encrypting({[&] {
                                  EXPECT_EQ(GetFocus(), E().MaskEdit1.Handle());
                                  Type("Secret-1", "Secret-2");
                                },
                                [&] { E().Submit_Button.Click(); },
                                [&] {
                                  EXPECT_EQ(E().MaskEdit1.GetText(), "Secret-1");
                                  E().Button1.Click();
                                }});
  EXPECT_TRUE(o.finished);
  EXPECT_EQ(BoxTexts(), std::vector<std::string>{"Verification failed."});
  const Outcome again = Encrypting({[&] {
    EXPECT_EQ(E().MaskEdit1.GetText(), "");
    EXPECT_EQ(E().MaskEdit2.GetText(), "");
    EXPECT_EQ(GetFocus(), E().MaskEdit1.Handle());
    E().Button1.Click();
  }});
  EXPECT_TRUE(again.finished);
  const Outcome d = Decrypting({[&] {
    EXPECT_EQ(D().MaskEdit1.GetText(), "");
    EXPECT_EQ(GetFocus(), D().MaskEdit1.Handle());
    D().MaskEdit1.SetText("Typed-1");
    D().Button1.Click();
  }});
  EXPECT_TRUE(d.finished);
  const Outcome d2 = Decrypting({[&] {
    EXPECT_EQ(D().MaskEdit1.GetText(), "");
    D().Button1.Click();
  }});
  EXPECT_TRUE(d2.finished);
}

TEST_F(PasswordPrompts, TheFileLabelJoinsTheShortenedDirectoryWithTheName) {
  std::string deep = dir.path();
  for (const char* sub : {"first folder", "second folder", "last"}) {
    deep += "\\";
    deep += sub;
    // CreateDirectoryA fails if the folder already exists. Inside a fresh temporary directory each
    // level is new.
    ASSERT_TRUE(CreateDirectoryA(deep.c_str(), nullptr));
  }
  struct Case {
    std::string dir;
    const char* expected;  // nullptr: shortened
  } cases[] = {{"C:\\", "C:\\a.txt"}, {deep, nullptr}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.dir);
    // The label joins this directory with the file name. The root "C:\\" is joined without a
    // doubled separator, and the deep path is shortened.
    DirCryptor->Dir = c.dir;
    std::string label, decLabel;
    Outcome o = Encrypting({[&] {
      label = E().FName_Label.GetText();
      E().Button1.Click();
    }});
    EXPECT_TRUE(o.finished);
    o = Decrypting({[&] {
      decLabel = D().FName_Label.GetText();
      D().Button1.Click();
    }});
    EXPECT_TRUE(o.finished);
    // Both prompts build the label the same way, so the decryption label must equal the encryption
    // one.
    EXPECT_EQ(decLabel, label);
    if (c.expected) {
      EXPECT_EQ(label, c.expected);
    } else {
      // Keeps the first two characters of deep, its drive and colon, then "\\...\\" and the last
      // folder with the name.
      EXPECT_EQ(label, deep.substr(0, 2) + "\\...\\last\\a.txt");
    }
  }
}

// Shortens a path to fit a pixel width in the given font. It keeps the root (drive, or server and
// share) and the last folder, and replaces folders after the root with "...". When even that is
// too wide, the shortest form is still returned. A path with no folder between root and last, such
// as "C:\\work", is left whole.
TEST(ShortenPath, ReplacesFoldersAfterTheDriveUntilItFits) {
  const kel::win::Font font = kel::win::MakeFontPixels("MS Sans Serif", 11);
  struct Case {
    const char* path;
    int width;
    const char* expected;
  } cases[] = {
      {"C:\\work\\main\\shell", 1000, "C:\\work\\main\\shell"},
      {"C:\\work\\main\\shell", 1, "C:\\...\\shell"},
      {"C:\\", 1, "C:\\"},
      {"C:\\work", 1, "C:\\work"},
      {"\\\\server\\share\\docs\\old", 1, "\\\\server\\share\\...\\old"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.path);
    EXPECT_EQ(kel::win::ShortenPath(c.path, font.Get(), c.width), c.expected);
  }
  // The first folders go first, as far as needed.
  HDC dc = GetDC(nullptr);
  HGDIOBJ old = SelectObject(dc, font.Get());
  SIZE s{};
  const std::string keepTwo = "C:\\...\\main\\shell";
  GetTextExtentPoint32A(dc, keepTwo.c_str(), static_cast<int>(keepTwo.size()), &s);
  SelectObject(dc, old);
  ReleaseDC(nullptr, dc);
  EXPECT_EQ(kel::win::ShortenPath("C:\\work\\main\\shell", font.Get(), s.cx), keepTwo);
}

// Both dialogs are opened with a two-file selection and an IDEA-headed file. Their geometry,
// texts, styles and pictures are then checked against fixed expectations.
TEST_F(PasswordPrompts, DialogsHoldTheirComponents) {
  WriteCry("a.txt.cry", "QJ98");
  DirCryptor->Files = {"a.txt", "b.txt"};
  RECT eOuter{}, eClient{}, eGroup{}, ePanel{}, dOuter{}, dClient{}, dGroup{}, dPanel{};
  Outcome o = Encrypting({[&] {
    eOuter = E().GetWindowRect();
    eClient = E().GetClientRect();
    eGroup = E().GroupBox1.GetWindowRect();
    ePanel = E().Panel1.GetWindowRect();
    EXPECT_FALSE(E().CancelAll.IsVisible());
    E().MaskEdit1.SetText("Secret");
    // Saved while "Secret" is typed, so the picture shows the masked field. Cancel then empties
    // it, which the item table checks.
    EXPECT_TRUE(keltest::SaveWindowPng(E().Handle(), "keldara-encrypt.png"));
    E().Button1.Click();
  }});
  EXPECT_TRUE(o.finished);
  o = Decrypting({[&] {
    dOuter = D().GetWindowRect();
    dClient = D().GetClientRect();
    dGroup = D().GroupBox1.GetWindowRect();
    dPanel = D().Panel1.GetWindowRect();
    EXPECT_FALSE(D().CancelAll.IsVisible());
    EXPECT_TRUE(keltest::SaveWindowPng(D().Handle(), "keldara-decrypt.png"));
    D().Button1.Click();
  }});
  EXPECT_TRUE(o.finished);

  // Width from the password field, height from the buttons.
  EXPECT_EQ(eOuter.right - eOuter.left, PlaceOf(E().MaskEdit1).right + 60);
  EXPECT_EQ(eOuter.bottom - eOuter.top, PlaceOf(E().Submit_Button).bottom + 35);
  EXPECT_EQ(dOuter.right - dOuter.left, PlaceOf(D().MaskEdit1).right + 60);
  EXPECT_EQ(dOuter.bottom - dOuter.top, PlaceOf(D().Submit_Button).bottom + 35);
  EXPECT_EQ(eGroup.right - eGroup.left, eClient.right);
  EXPECT_EQ(ePanel.right - ePanel.left, eGroup.right - eGroup.left);
  EXPECT_EQ(dGroup.right - dGroup.left, dClient.right);
  EXPECT_EQ(dPanel.right - dPanel.left, dGroup.right - dGroup.left);

  struct Item {
    const kel::win::Window* w;
    const kel::win::Window* parent;
    const char* text;
    bool italic;
  };
  // A null parent marks a dialog itself: only its caption is checked, not its parent or font.
  const Item items[] = {
      {&E(), nullptr, "Encryption procedure", false},
      {&E().Label4, &E().GroupBox1, "Please assign a password for the file", false},
      {&E().Label1, &E().GroupBox1, "Encryption method:", false},
      {&E().Method_Label, &E().GroupBox1, "DES", true},
      {&E().Label3, &E().GroupBox1, "Note: case of characters is meaningful", true},
      {&E().Enter_Label, &E().Panel1, "Enter the password (6 - 8 symbols)", false},
      {&E().MaskEdit1, &E().Panel1, "", false},  // Cancel leaves nothing of what was typed
      {&E().Label5, &E().Panel1, "Reenter the password for verification", false},
      {&E().MaskEdit2, &E().Panel1, "", false},
      {&E().OnePwdList_CheckBox, &E().Panel1, "One password for a file list", false},
      {&E().SavePwd_CheckBox, &E().Panel1, "Save password on disk", false},
      {&E().Submit_Button, &E(), "Submit", false},
      {&E().Button1, &E(), "Cancel", false},
      {&E().CancelAll, &E(), "Cancel All", false},
      {&D(), nullptr, "Decryption procedure", false},
      {&D().Label4, &D().GroupBox1, "Please enter a valid password for the file", false},
      {&D().Label1, &D().GroupBox1, "Encrypted by: ", false},
      {&D().Method_Label, &D().GroupBox1, "IDEA", true},
      {&D().Label5, &D().GroupBox1, "Note: case of characters is meaningful", true},
      {&D().Enter_Label, &D().Panel1, "Enter the password (6 - 16 symbols)", false},
      {&D().MaskEdit1, &D().Panel1, "", false},
      {&D().OnePwdList_CheckBox, &D().Panel1, "One password for a file list", false},
      {&D().Submit_Button, &D(), "Submit", false},
      {&D().Button1, &D(), "Cancel", false},
      {&D().CancelAll, &D(), "Cancel All", false},
  };
  for (const Item& i : items) {
    SCOPED_TRACE(i.text);
    EXPECT_EQ(TextOf(i.w->Handle()), i.text);
    if (i.parent) {
      EXPECT_EQ(GetParent(i.w->Handle()), i.parent->Handle());
      EXPECT_EQ(IsItalic(*i.w), i.italic);
    }
  }
  for (const kel::win::Form* f : std::initializer_list<const kel::win::Form*>{&E(), &D()}) {
    // Without WS_SYSMENU the dialogs have no system menu on their title bar.
    EXPECT_EQ(f->GetStyle() & WS_SYSMENU, 0);
  }
  EXPECT_EQ(E().MaskEdit1.GetPasswordChar(), '*');
  EXPECT_EQ(E().MaskEdit2.GetPasswordChar(), '*');
  EXPECT_EQ(D().MaskEdit1.GetPasswordChar(), '*');
  // The low four bits of a button style hold its type, so this requires the default push button
  // style.
  EXPECT_EQ(E().Submit_Button.GetStyle() & 0xF, BS_DEFPUSHBUTTON);
  EXPECT_EQ(D().Submit_Button.GetStyle() & 0xF, BS_DEFPUSHBUTTON);
  EXPECT_EQ(E().Button1.GetId(), IDCANCEL);
  EXPECT_EQ(D().Button1.GetId(), IDCANCEL);
  // The pictures are drawn: none is a blank area.
  for (kel::win::Image* image : {&E().Image1, &E().Image2, &D().Image1, &D().Image2}) {
    const kel::win::Canvas& c = image->GetCanvas();
    // A centre pixel that differs from the corner pixel shows the image is not one flat area.
    EXPECT_NE(c.GetPixel(c.Width() / 2, c.Height() / 2), c.GetPixel(0, 0));
  }
}

}  // namespace
}  // namespace kel::keldara

// The master password dialog shown modally in this process under Wine: a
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
#include "shell/windows/MasterPasswordDialog.h"

namespace kel::keldara {
namespace {

// Each test gets a password table whose master file lies in its own temporary directory, with
// storing on and no valid password. Tests that check acceptance therefore look for Valid turning
// true.
class MasterPwdDialog : public KeldaraMainWindow {
 protected:
  void SetUp() override {
    KeldaraMainWindow::SetUp();
    // An empty directory would make the master file name relative; the assertion stops the test
    // before any file is written there.
    ASSERT_FALSE(dir.path().empty());
    // Recorded message boxes are dropped so that counts and texts in each test cover only its own
    // prompts.
    boxes.clear();
    ConnectPwdTable();
    PwdTable->Master.Dir = dir / "xwords.001";
    PwdTable->Master.Store = true;
    PwdTable->Master.Valid = false;
  }

  TMasterPwd_Form& F() { return MasterPwd_Form; }
  // Sets both fields at once through SetText, with no key presses, unlike TypeInto in the click
  // test.
  void Type(const std::string& a, const std::string& b) {
    F().MaskEdit1.SetText(a);
    F().MaskEdit2.SetText(b);
  }
  void Submit() { F().Submit_Button.Click(); }
  // Clicks "Do not use now", the usual way a script closes the dialog without accepting.
  void Later() { F().SubmitLater_Button.Click(); }
  // What each showing starts with.
  Step ExpectFresh() {
    // Returned as a step rather than checked at once, so the checks run inside the modal loop
    // while the dialog is showing.
    return [this] {
      EXPECT_EQ(F().MaskEdit1.GetText(), "");
      EXPECT_EQ(F().MaskEdit2.GetText(), "");
      EXPECT_EQ(GetFocus(), F().MaskEdit1.Handle());
    };
  }
  // Runs the prompt with the script; false when the script did not end it.
  bool Prompt(std::vector<Step> steps) {
    // The Script must exist before the blocking call, because the modal loop runs its steps;
    // PromptMasterPassword returns only once the dialog has closed.
    Script s(MasterPwd_Form, std::move(steps));
    PromptMasterPassword(PwdTable->Master);
    return s.Finished();
  }
  std::vector<std::string> BoxTexts() const {
    // Keeps only the texts, in the order they were recorded, so a test can compare the whole
    // sequence with one vector.
    std::vector<std::string> t;
    for (const Box& b : boxes) t.push_back(b.text);
    return t;
  }
  void MakeDatabase(const std::string& master) {
    // A separate table seals the file with the given master, so the fixture's own table keeps
    // Valid false and must still be prompted.
    TQJ_PwdTable t;
    t.Master.Dir = PwdTable->Master.Dir;
    t.Master.SetPassword(master.data(), static_cast<std::int32_t>(master.size()));
    ASSERT_EQ(t.SaveTable(), rcOk);
  }

  keltest::TempDir dir;
};

// Length is checked before equality, and equality is case-sensitive. "abcde"/"x" gets "Too few",
// not "Verification failed", while lengths 6 and 16 pass and 17 is refused.
TEST_F(MasterPwdDialog, ChecksLengthThenVerification) {
  struct Case {
    const char* name;
    std::string first, second;
    const char* box;  // nullptr: accepted
    bool aboutVerification;  // the focus goes back to it, else to the password
  } cases[] = {
      {"5 characters", "abcde", "abcde", "Too few characters in password.", false},
      {"empty", "", "", "Too few characters in password.", false},
      {"length before comparison", "abcde", "x", "Too few characters in password.", false},
      {"6 characters", "abcdef", "abcdef", nullptr, false},
      {"16 characters", "abcdefghijklmnop", "abcdefghijklmnop", nullptr, false},
      {"17 characters", "abcdefghijklmnopq", "abcdefghijklmnopq", "Too many characters in password.", false},
      {"17 unequal", "abcdefghijklmnopq", "x", "Too many characters in password.", false},
      {"case differs", "Secret-1", "secret-1", "Verification failed.", true},
      {"second empty", "Secret-1", "", "Verification failed.", true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // The cases share one fixture, so recorded boxes and Valid are reset for each case.
    boxes.clear();
    PwdTable->Master.Valid = false;
    std::vector<Step> steps = {ExpectFresh(), [&] { Type(c.first, c.second); }, [&] { Submit(); }};
    // After a refusal the dialog stays open, so an extra step checks its state and then closes it
    // with Later; without that step the script would not end the prompt.
    if (c.box) {
      steps.push_back([&] {
        // The dialog stays open with what was typed.
        EXPECT_TRUE(F().IsVisible());
        EXPECT_EQ(F().MaskEdit1.GetText(), c.first);
        EXPECT_EQ(F().MaskEdit2.GetText(), c.second);
        EXPECT_TRUE(FocusedWithTextSelected(c.aboutVerification ? F().MaskEdit2 : F().MaskEdit1));
        Later();
      });
    }
    ASSERT_TRUE(Prompt(steps));
    if (c.box) {
      ASSERT_EQ(boxes.size(), 1u);
      EXPECT_EQ(boxes[0].text, c.box);
      // The low four bits of a MessageBox type select the buttons, and MB_OK is zero there, so
      // icon flags do not affect this check.
      EXPECT_EQ(boxes[0].type & 0xF, static_cast<UINT>(MB_OK));
      EXPECT_FALSE(PwdTable->Master.Valid);
    } else {
      EXPECT_TRUE(boxes.empty());
      EXPECT_TRUE(PwdTable->Master.Valid);
      EXPECT_EQ(PlainOf(PwdTable->Master), c.first);
      EXPECT_EQ(PwdTable->Master.PwdLen, static_cast<std::int32_t>(c.first.size()));
    }
  }
}

// Enter in the first field only moves on to the second field, with no check. Enter in the second
// field submits.
TEST_F(MasterPwdDialog, EnterMovesOnThenSubmitsAndEscapeCancels) {
  ASSERT_TRUE(Prompt({ExpectFresh(), [&] { Type("Secret-1", "Secret-1"); },
                      [&] { PressKey(F().MaskEdit1.Handle(), VK_RETURN); },
                      [&] {
                        EXPECT_EQ(GetFocus(), F().MaskEdit2.Handle());
                        EXPECT_TRUE(boxes.empty());
                        PressKey(F().MaskEdit2.Handle(), VK_RETURN);
                      }}));
  EXPECT_TRUE(PwdTable->Master.Valid);
  EXPECT_TRUE(boxes.empty());

  // Esc is "Do not use now": not valid, the store stays on.
  PrgState->SavePwd = true;
  ASSERT_TRUE(Prompt({[&] { Type("Secret-1", "Secret-1"); }, [&] { PressKey(F().MaskEdit1.Handle(), VK_ESCAPE); }}));
  EXPECT_FALSE(PwdTable->Master.Valid);
  EXPECT_TRUE(PwdTable->Master.Store);
  EXPECT_TRUE(PrgState->SavePwd);

}

// Worked through: "abcde" in the first field and an empty second field gives no check. Once the
// second field also holds 5 characters, a click into its text still gives no check. A click after
// the text then gives "Too few". A second click on the same text adds no box. With "Secret-1" (8
// characters) against "abcde" (5), a click checks nothing. Equal "Secret-1" in both fields is
// accepted and closes the dialog.
TEST_F(MasterPwdDialog, AClickChecksOnlyCompleteFieldsAndNeverKeepsTheUserOut) {
  // The second field is reached while empty; once it is as long as the
  // first, a click past its text checks, once for the same text.
  ASSERT_TRUE(Prompt({[&] { TypeInto(F().MaskEdit1, "abcde"); },
                      [&] { ClickAfterText(F().MaskEdit2); },
                      [&] {
                        EXPECT_TRUE(boxes.empty());
                        EXPECT_EQ(GetFocus(), F().MaskEdit2.Handle());
                        TypeInto(F().MaskEdit2, "abcde");
                      },
                      [&] { ClickIntoText(F().MaskEdit2); },
                      [&] {
                        EXPECT_TRUE(boxes.empty());
                        ClickAfterText(F().MaskEdit2);
                      },
                      [&] {
                        EXPECT_EQ(BoxTexts(), std::vector<std::string>{"Too few characters in password."});
                        EXPECT_TRUE(FocusedWithTextSelected(F().MaskEdit1));
                        // Same text as the click that raised the box, so the box count must stay
                        // at one.
                        ClickAfterText(F().MaskEdit2);
                      },
                      [&] {
                        EXPECT_EQ(boxes.size(), 1u);
                        // The password typed over: the verification is short of it.
                        F().MaskEdit1.Focus();
                        F().MaskEdit1.SelectAll();
                        TypeInto(F().MaskEdit1, "Secret-1");
                      },
                      [&] { ClickAfterText(F().MaskEdit2); },
                      [&] {
                        EXPECT_EQ(boxes.size(), 1u);
                        F().MaskEdit2.SelectAll();
                        TypeInto(F().MaskEdit2, "Secret-1");
                      },
                      [&] { ClickAfterText(F().MaskEdit2); }}));
  EXPECT_EQ(boxes.size(), 1u);
  EXPECT_TRUE(PwdTable->Master.Valid);
  EXPECT_EQ(PlainOf(PwdTable->Master), "Secret-1");
}

TEST_F(MasterPwdDialog, EveryWayOfClosingLeavesNoPasswordInTheFields) {
  // Each case types a different password, so a copy left by an earlier case cannot make a later
  // heap search succeed; 16 bytes hold up to 15 characters plus the zero.
  static const char kTyped[][16] = {"Mq7-Hezu1", "Nr8-Jfav2", "Os9-Kgbw3", "Pt1-Lhcx4", "Qu2-Midy5"};
  struct Case {
    const char* name;
    std::function<void()> close;
    bool valid;
  } cases[] = {
      {"Submit", [&] { Submit(); }, true},
      {"Do not use now", [&] { Later(); }, false},
      {"Do not use at all", [&] { F().NotUse_Button.Click(); }, false},
      {"Esc", [&] { PressKey(F().MaskEdit2.Handle(), VK_ESCAPE); }, false},
      {"closed", [&] { F().Post(WM_CLOSE); }, false},
  };
  // Walks kTyped in step with cases.
  int i = 0;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const char* typed = kTyped[i++];
    // Restored for each case because "Do not use at all" turns the store off.
    PwdTable->Master.Store = true;
    bool seen = false;
    ASSERT_TRUE(Prompt({[&] {
                          TypeInto(F().MaskEdit1, typed);
                          TypeInto(F().MaskEdit2, typed);
                        },
                        [&] {
                          // Taken while the dialog is open, to show that the search does find the
                          // typed text. The final false result then means the text was wiped, not
                          // that the search missed it.
                          seen = HeapsHold(typed, 6);
                          c.close();
                        }}));
    EXPECT_EQ(PwdTable->Master.Valid, c.valid);
    EXPECT_TRUE(boxes.empty());
    EXPECT_TRUE(seen);
    EXPECT_EQ(F().MaskEdit1.GetTextLength(), 0);
    EXPECT_EQ(F().MaskEdit2.GetTextLength(), 0);
    EXPECT_FALSE(HeapsHold(typed, 6));
  }
}

// Unlike Esc and "Do not use now", this button clears both the table's Store flag and the
// program-wide SavePwd.
TEST_F(MasterPwdDialog, DoNotUseAtAllTurnsTheStoreOff) {
  PrgState->SavePwd = true;
  ASSERT_TRUE(Prompt({[&] { Type("Secret-1", "Secret-1"); }, [&] { F().NotUse_Button.Click(); }}));
  EXPECT_FALSE(PwdTable->Master.Valid);
  EXPECT_FALSE(PwdTable->Master.Store);
  EXPECT_FALSE(PrgState->SavePwd);
  EXPECT_TRUE(boxes.empty());
}

// The database is sealed with "Other-pw1". "Master-1" and "other-PW1" (differing only in case) are
// each refused with one box, and only the exact text is accepted, giving two boxes in all.
TEST_F(MasterPwdDialog, TestsThePasswordAgainstTheDatabase) {
  MakeDatabase("Other-pw1");
  bool focusAfterBox = false, refusedKept = true;
  ASSERT_TRUE(Prompt({[&] { Type("Master-1", "Master-1"); }, [&] { Submit(); },
                      [&] {
                        EXPECT_TRUE(F().IsVisible());
                        // Refused, it is kept nowhere, masked, while the
                        // fields still show it.
                        EXPECT_EQ(PwdTable->Master.PwdLen, 0);
                        // Recorded here and checked after the prompt, together with the focus
                        // result.
                        refusedKept = HeapsHoldMasked("Master-1", 6);
                        focusAfterBox = FocusedWithTextSelected(F().MaskEdit1);
                        Type("other-PW1", "other-PW1");
                      },
                      [&] { Submit(); }, [&] { Type("Other-pw1", "Other-pw1"); }, [&] { Submit(); }}));
  EXPECT_EQ(BoxTexts(), std::vector<std::string>(2, "Invalid password."));
  EXPECT_TRUE(focusAfterBox);
  EXPECT_FALSE(refusedKept);
  EXPECT_TRUE(PwdTable->Master.Valid);
  EXPECT_EQ(PlainOf(PwdTable->Master), "Other-pw1");

  // A database that cannot be read is no test of the password: it is
  // taken, and the user is told at once, before any file is encrypted
  // under a password the store cannot keep. The file stays as it is.
  const keltest::Bytes whole = keltest::ReadAll(PwdTable->Master.Dir);
  const std::string foreign = "not a database at all";
  const std::string cut(whole.begin(), whole.end() - 8);
  // Three unreadable contents: plain text, a four-byte string, and the real file without its last
  // 8 bytes.
  for (const std::string& content : {foreign, std::string("PT98"), cut}) {
    // Traced by size, since the contents need not be printable.
    SCOPED_TRACE(content.size());
    ASSERT_TRUE(keltest::WriteAll(PwdTable->Master.Dir, content));
    boxes.clear();
    PwdTable->Master.Valid = false;
    ASSERT_TRUE(Prompt({[&] { Type("Other-pw1", "Other-pw1"); }, [&] { Submit(); }}));
    EXPECT_TRUE(PwdTable->Master.Valid);
    EXPECT_EQ(BoxTexts(), std::vector<std::string>{"Error occured while accessing database of passwords."});
    const keltest::Bytes after = keltest::ReadAll(PwdTable->Master.Dir);
    // Accepting the password leaves the unreadable file byte for byte as it was written.
    EXPECT_EQ(std::string(after.begin(), after.end()), content);
  }
  // No database yet: nothing to say.
  ASSERT_TRUE(DeleteFileA(PwdTable->Master.Dir.c_str()));
  boxes.clear();
  PwdTable->Master.Valid = false;
  ASSERT_TRUE(Prompt({[&] { Type("Master-1", "Master-1"); }, [&] { Submit(); }}));
  EXPECT_TRUE(PwdTable->Master.Valid);
  EXPECT_TRUE(boxes.empty());
}

// Worked through: Expires with ExpTime 5 enables the timer and the button and resets Seconds from
// 42 to 0. ExpTime 0 enables only the button and leaves Seconds at 42. No expiry, or a cancelled
// prompt, leaves Expired true and nothing enabled.
TEST_F(MasterPwdDialog, AcceptanceStartsTheExpiry) {
  struct Case {
    const char* name;
    bool expires;
    std::int32_t expTime;
    bool accept;
    bool expired, timer, button;  // afterwards
    std::int32_t seconds;
  } cases[] = {
      {"expires in 5 minutes", true, 5, true, false, true, true, 0},
      {"expires only by the button", true, 0, true, false, false, true, 42},
      {"no expiry", false, 5, true, true, false, false, 42},
      {"cancelled", true, 5, false, true, false, false, 42},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    TQJ_MasterPass& m = PwdTable->Master;
    m.Valid = false;
    m.Expires = c.expires;
    m.ExpTime = c.expTime;
    // Every case starts expired, with the timer and button off, so any flag found on afterwards
    // was set by the prompt.
    m.Expired = true;
    m.Seconds = 42;
    MainWin.MasterPwd_Timer.SetEnabled(false);
    MainWin.ToolBar1.EnableButton(idMasterPwdExpire_Button, false);
    ASSERT_TRUE(Prompt({[&] { Type("Secret-1", "Secret-1"); }, [&] { c.accept ? Submit() : Later(); }}));
    EXPECT_EQ(m.Valid, c.accept);
    EXPECT_EQ(m.Expired, c.expired);
    EXPECT_EQ(m.Seconds, c.seconds);
    EXPECT_EQ(MainWin.MasterPwd_Timer.IsEnabled(), c.timer);
    EXPECT_EQ(MainWin.ToolBar1.IsButtonEnabled(idMasterPwdExpire_Button), c.button);
  }
}

TEST_F(MasterPwdDialog, LayoutAndComponents) {
  RECT outer{}, client{}, group{}, panel{};
  HWND focusFromPanel = nullptr;
  // Geometry is read inside the step because the dialog exists only while the prompt runs; the
  // checks follow after it closes.
  ASSERT_TRUE(Prompt({[&] {
    outer = F().GetWindowRect();
    client = F().GetClientRect();
    group = F().GroupBox1.GetWindowRect();
    panel = F().Panel1.GetWindowRect();
    // The next tab stop after the first field must be the second field.
    focusFromPanel = GetNextDlgTabItem(F().Handle(), F().MaskEdit1.Handle(), FALSE);
    EXPECT_TRUE(keltest::SaveWindowPng(F().Handle(), "keldara-master-password.png"));
    Later();
  }}));
  EXPECT_EQ(outer.right - outer.left, 401);
  EXPECT_EQ(outer.bottom - outer.top, 260);
  // client.left is zero, so client.right is the client width; the group box spans all of it.
  EXPECT_EQ(group.right - group.left, client.right);
  EXPECT_EQ(panel.right - panel.left, group.right - group.left);
  EXPECT_EQ(group.bottom - group.top, 97);
  EXPECT_EQ(focusFromPanel, F().MaskEdit2.Handle());
  EXPECT_EQ(TextOf(F().Handle()), "The Master password");
  // No system menu, so the caption has no close box.
  EXPECT_EQ(F().GetStyle() & WS_SYSMENU, 0);

  struct Item {
    const char* name;
    const kel::win::Window* w;
    const char* text;
    int x, y, width, height;  // width 0: sized to its text
  };
  const Item items[] = {
      {"Label1", &F().Label1, "Please enter the Master Password to access the database of file passwords.", 72, 16, 297, 33},
      {"Label5", &F().Label5, "Note: case of characters is meaningful", 72, 64, 300, 15},
      {"Enter_Label", &F().Enter_Label, "Enter the password ( 6 - 16 symbols )", 18, 12, 0, 0},
      {"MaskEdit1", &F().MaskEdit1, "", 216, 10, 125, 21},
      {"Label2", &F().Label2, "Reenter the password for verification", 18, 46, 0, 0},
      {"MaskEdit2", &F().MaskEdit2, "", 216, 44, 125, 21},
      {"Submit_Button", &F().Submit_Button, "Submit", 8, 200, 100, 25},
      {"SubmitLater_Button", &F().SubmitLater_Button, "Do not use now", 115, 200, 100, 25},
      {"NotUse_Button", &F().NotUse_Button, "Do not use at all", 224, 200, 100, 25},
  };
  for (const Item& i : items) {
    SCOPED_TRACE(i.name);
    EXPECT_EQ(TextOf(i.w->Handle()), i.text);
    RECT r = i.w->GetWindowRect();
    // Converts both corners, stored as two POINTs in the RECT, from screen coordinates to the
    // parent's client coordinates.
    MapWindowPoints(nullptr, GetParent(i.w->Handle()), reinterpret_cast<POINT*>(&r), 2);
    EXPECT_EQ(r.left, i.x);
    EXPECT_EQ(r.top, i.y);
    // Width 0 marks a label sized to its text, so only its position is checked.
    if (i.width) {
      EXPECT_EQ(r.right - r.left, i.width);
      EXPECT_EQ(r.bottom - r.top, i.height);
    }
  }
  EXPECT_EQ(F().MaskEdit1.GetPasswordChar(), '*');
  EXPECT_EQ(F().MaskEdit2.GetPasswordChar(), '*');
  // The low four bits of a button style hold its type.
  EXPECT_EQ(F().Submit_Button.GetStyle() & 0xF, BS_DEFPUSHBUTTON);
  // The dialog manager sends IDCANCEL for Esc, which fits Esc acting like "Do not use now" above.
  EXPECT_EQ(F().SubmitLater_Button.GetId(), IDCANCEL);
  // The pictures are drawn: neither is a blank area.
  const kel::win::Canvas& key = F().Image1.GetCanvas();
  const kel::win::Canvas& note = F().Image2.GetCanvas();
  // A pixel inside each picture must differ from its corner pixel.
  EXPECT_NE(key.GetPixel(12, 10), key.GetPixel(0, 0));
  EXPECT_NE(note.GetPixel(8, 8), note.GetPixel(0, 0));
}

TEST_F(MasterPwdDialog, EachShowingStartsEmpty) {
  ASSERT_TRUE(Prompt({ExpectFresh(), [&] { Type("Secret-1", "Secret-2"); }, [&] { Submit(); },
                      // The error box closing does not reset the fields.
                      [&] {
                        EXPECT_EQ(F().MaskEdit1.GetText(), "Secret-1");
                        // Moving focus to the second field after the box adds no box: only one
                        // text is recorded.
                        F().MaskEdit2.Focus();
                      },
                      [&] { Later(); }}));
  EXPECT_EQ(BoxTexts(), std::vector<std::string>{"Verification failed."});
  // The second showing must start with empty fields and focus in the first, even though the first
  // showing ended with text in both fields.
  ASSERT_TRUE(Prompt({ExpectFresh(), [&] { Later(); }}));
}

TEST_F(MasterPwdDialog, PasswordTableAsksAndReportsThroughTheShell) {
  TQJ_Pwd file;
  file.SetPassword("File-pw-1", 9);
  // The prompt of the table is the dialog.
  {
    // StorePassword needs the master, so it opens the dialog. The block ends the Script before the
    // later calls, for which no script is armed.
    Script s(MasterPwd_Form, {[&] { Type("Master-1", "Master-1"); }, [&] { Submit(); }});
    PwdTable->StorePassword("c:\\docs\\a.doc", file);
    EXPECT_TRUE(s.Finished());
  }
  EXPECT_TRUE(PwdTable->Master.Valid);
  EXPECT_TRUE(keltest::PathExists(PwdTable->Master.Dir));
  // Take::keep is passed here; the second lookup below uses the default.
  ASSERT_TRUE(PwdTable->LookupPassword("c:\\docs\\a.doc", *CurPwd, TQJ_PwdTable::Take::keep));
  EXPECT_EQ(PlainOf(*CurPwd), "File-pw-1");
  EXPECT_TRUE(boxes.empty());

  // After the file is damaged, the lookup fails and reports one MB_OK box.
  ASSERT_TRUE(keltest::WriteAll(PwdTable->Master.Dir, std::string("PT98 but damaged")));
  EXPECT_FALSE(PwdTable->LookupPassword("c:\\docs\\a.doc", *CurPwd));
  ASSERT_EQ(boxes.size(), 1u);
  EXPECT_EQ(boxes[0].text, "Error occured while accessing database of passwords.");
  EXPECT_EQ(boxes[0].type & 0xF, static_cast<UINT>(MB_OK));
}

// FillChars overwrites each character before the first zero with c and leaves the zero and
// everything after it unchanged. An empty string is left as it is, and a fill with '\0' wipes "pw"
// to zeros.
TEST(FillCharsTest, FillsUpToTheTerminatingZero) {
  struct Case {
    std::string buffer;  // with its terminating zero and what follows it
    char c;
    std::string after;
  };
  // Explicit lengths keep the embedded zeros; 7 covers "abc\0de" plus the zero ending the literal.
  const Case cases[] = {{std::string("abc\0de", 7), '*', std::string("***\0de", 7)},
                        {std::string("\0xy", 3), '*', std::string("\0xy", 3)},
                        {std::string("pw\0", 3), '\0', std::string("\0\0\0", 3)}};
  for (const Case& c : cases) {
    std::string b = c.buffer;
    FillChars(b.data(), c.c);
    EXPECT_EQ(b, c.after);
  }
}

}  // namespace
}  // namespace kel::keldara

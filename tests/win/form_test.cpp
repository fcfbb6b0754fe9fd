// Parts of the window layer that Ornaby's tests do not reach: the modal
// show and closing a form that is not the main one.
#include <gtest/gtest.h>

#include <iterator>

#include "platform/win/Application.h"
#include "platform/win/Button.h"
#include "platform/win/Edit.h"
#include "platform/win/Form.h"
#include "platform/win/Label.h"
#include "platform/win/Panel.h"
#include "platform/win/Timer.h"

namespace kel::win {
namespace {

// Wine waits for a window manager to withdraw hidden windows unless the
// program's windows are left to Wine (read when the X driver loads).
struct UnmanagedWindows {
  UnmanagedWindows() {
    HKEY key;
    if (RegCreateKeyExA(HKEY_CURRENT_USER, "Software\\Wine\\AppDefaults\\kwin_test.exe\\X11 Driver", 0,
                        nullptr, 0, KEY_SET_VALUE, nullptr, &key, nullptr) == ERROR_SUCCESS) {
      RegSetValueExA(key, "Managed", 0, REG_SZ, reinterpret_cast<const BYTE*>("N"), 2);
      RegCloseKey(key);
    }
  }
} g_unmanaged;

TEST(FormTest, ShowModalDisablesTheOthersUntilAResultIsSet) {
  Form owner, dialog;
  ASSERT_TRUE(owner.Create("Owner", Form::Border::single, 200, 100));
  ASSERT_TRUE(dialog.Create("Modal", Form::Border::dialog, 120, 60));
  Button ok;
  ASSERT_TRUE(ok.Create(dialog, "OK", 10, 10, 80, 25));
  owner.ShowNormal();

  bool ownerDisabledMeanwhile = false;
  ok.on_click([&] { dialog.SetModalResult(IDOK); });
  Timer press;
  press.Create(dialog, 10);
  press.on_timer([&] {
    press.SetEnabled(false);
    ownerDisabledMeanwhile = !owner.IsEnabled() && dialog.IsVisible();
    ok.Click();
  });
  EXPECT_EQ(dialog.ShowModal(), IDOK);
  EXPECT_TRUE(ownerDisabledMeanwhile);
  EXPECT_TRUE(owner.IsEnabled());
  EXPECT_FALSE(dialog.IsVisible());

  // Closing it by its system menu is Cancel.
  press.on_timer([&] {
    press.SetEnabled(false);
    dialog.Post(WM_CLOSE);
  });
  press.SetEnabled(true);
  EXPECT_EQ(dialog.ShowModal(), IDCANCEL);
  EXPECT_TRUE(owner.IsEnabled());
}

TEST(FormTest, ClosingTheMainFormEndsTheLoopAndAnyOtherOnlyHidesIt) {
  Application app;
  Form main, other;
  app.CreateForm(main, [](Form& f) { f.Create("Main", Form::Border::single, 200, 100); });
  app.CreateForm(other, [](Form& f) { f.Create("Other", Form::Border::dialog, 100, 50); });
  EXPECT_EQ(app.MainForm(), &main);
  other.ShowNormal();
  Timer close;
  close.Create(other, 10);
  int step = 0;
  close.on_timer([&] {
    if (step++ == 0) {
      other.Send(WM_CLOSE);
      EXPECT_TRUE(IsWindow(other.Handle()));
      EXPECT_FALSE(other.IsVisible());
      main.Post(WM_CLOSE);
    }
  });
  EXPECT_EQ(app.Run(), 0);
  EXPECT_EQ(main.Handle(), nullptr);
  EXPECT_NE(other.Handle(), nullptr);
}

// Enter presses the default button also when panels hold controls: their
// ids must not repeat the button's, which the dialog keys look up by id in
// the whole window.
TEST(FormTest, EnterReachesTheDefaultButtonPastPanels) {
  Form dialog;
  ASSERT_TRUE(dialog.Create("Dialog", Form::Border::dialog, 300, 160));
  Panel top, inner;
  ASSERT_TRUE(top.Create(dialog, 0, 0, 300, 60));
  ASSERT_TRUE(inner.Create(top, 0, 0, 300, 30));
  Label a, b;
  ASSERT_TRUE(a.Create(top, "first", 4, 34, 80, 12));
  ASSERT_TRUE(b.Create(inner, "second", 4, 4, 80, 12));
  Edit field;
  ASSERT_TRUE(field.Create(dialog, "", 10, 70, 120, 21));
  Button ok, other;
  ASSERT_TRUE(ok.Create(dialog, "OK", 10, 120, 80, 25));
  ASSERT_TRUE(other.Create(dialog, "Other", 100, 120, 80, 25));
  dialog.SetDefaultButton(ok);
  // Every id in the window is its own.
  const int ids[] = {top.GetId(), inner.GetId(), a.GetId(), b.GetId(), field.GetId(), ok.GetId(), other.GetId()};
  for (std::size_t i = 0; i < std::size(ids); ++i)
    for (std::size_t j = i + 1; j < std::size(ids); ++j) EXPECT_NE(ids[i], ids[j]) << i << " " << j;

  int pressed = 0;
  ok.on_click([&] { ++pressed; dialog.SetModalResult(IDOK); });
  Timer type;
  type.Create(dialog, 10);
  type.on_timer([&] {
    type.SetEnabled(false);
    field.Focus();
    field.Post(WM_KEYDOWN, VK_RETURN, 1);
    field.Post(WM_KEYUP, VK_RETURN, 0xC0000001);
  });
  Timer giveUp;
  giveUp.Create(dialog, 3000);
  giveUp.on_timer([&] { dialog.SetModalResult(IDCANCEL); });
  EXPECT_EQ(dialog.ShowModal(), IDOK);
  EXPECT_EQ(pressed, 1);
}

// The dialog keys reach buttons that sit in a panel, too: Enter the
// default one, Esc the cancel one.
TEST(FormTest, DialogKeysReachButtonsInPanels) {
  struct Case {
    WPARAM key;
    int result;
  };
  for (Case c : {Case{VK_RETURN, IDOK}, Case{VK_ESCAPE, IDCANCEL}}) {
    SCOPED_TRACE(c.key);
    Form dialog;
    ASSERT_TRUE(dialog.Create("Dialog", Form::Border::dialog, 300, 160));
    Edit field;
    ASSERT_TRUE(field.Create(dialog, "", 10, 10, 120, 21));
    Panel row;
    ASSERT_TRUE(row.Create(dialog, 0, 100, 300, 40));
    Button ok, cancel;
    ASSERT_TRUE(ok.Create(row, "OK", 10, 5, 80, 25));
    ASSERT_TRUE(cancel.Create(row, "Cancel", 100, 5, 80, 25));
    dialog.SetDefaultButton(ok);
    dialog.SetCancelButton(cancel);
    ok.on_click([&] { dialog.SetModalResult(IDOK); });
    cancel.on_click([&] { dialog.SetModalResult(IDCANCEL); });
    Timer type, giveUp;
    type.Create(dialog, 10);
    type.on_timer([&] {
      type.SetEnabled(false);
      field.Focus();
      field.Post(WM_KEYDOWN, c.key, 1);
      field.Post(WM_KEYUP, c.key, 0xC0000001);
    });
    giveUp.Create(dialog, 3000);
    giveUp.on_timer([&] { dialog.SetModalResult(IDABORT); });
    EXPECT_EQ(dialog.ShowModal(), c.result);
    dialog.Destroy();
  }
}

}  // namespace
}  // namespace kel::win

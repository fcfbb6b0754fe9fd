// Keldara's nine forms created in this process under Wine, with message
// boxes answered by a recorder and the settings read from a key of the
// test's own that does not exist when the test starts.
#pragma once
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "tests/support/TempDir.h"
#include "platform/win/Application.h"
#include "shell/windows/Dialogs.h"
#include "shell/windows/Keldara.h"
#include "shell/windows/Leftovers.h"
#include "shell/windows/MainWindow.h"
#include "SettingsKeys.h"
#include "tests/support/WineWindows.h"

namespace kel::keldara {

inline const bool g_unmanagedWindows = keltest::LeaveOwnWindowsToWine();

struct Box {
  std::string text, caption;
  UINT type;
};

inline std::string TextOf(HWND h) {
  char buf[256] = {0};
  GetWindowTextA(h, buf, sizeof buf);
  return buf;
}

// Passwords go to a database at path, under a master password given
// already.
inline TQJ_MasterPass& UseTestDatabase(const std::string& path) {
  TQJ_MasterPass& m = PwdTable->Master;
  m.Store = true;
  m.Dir = path;
  m.SetPassword("master12", 8);
  m.Valid = true;
  return m;
}

class KeldaraMainWindow : public ::testing::Test {
 protected:
  void SetUp() override {
    ShowBox = [this](const std::string& text, const std::string& caption, UINT type) {
      if (BoxHook) BoxHook();
      boxes.push_back({text, caption, type});
      return answer;
    };
    // A key that does not exist: the settings read fails at its first value.
    // The writing at exit makes it; each test starts without it.
    DeleteKeyTree(HKEY_CURRENT_USER, absent);
    SettingsLocation = TestLocation(absent);
    // The record of throw-away names, of this test alone.
    ScratchFolder = scratchHome.path();
    CreateKeldaraForms(app);
    MainWin.ShowNormal();
    Pump();
  }
  void TearDown() override {
    for (kel::win::Form* f : Dialogs()) f->Destroy();
    if (IsWindow(MainWin.Handle())) MainWin.Destroy();
    MSG m;
    while (PeekMessageA(&m, nullptr, 0, 0, PM_REMOVE)) {
    }
    ShowBox = DefaultShowBox;
    SettingsLocation = kel::state::TSettingsLocation{};
    ScratchFolder.clear();
    DeleteKeyTree(HKEY_CURRENT_USER, absent);
  }
  const std::string absent = "Software\\KeldaraTest\\absent-" + std::to_string(GetCurrentProcessId());
  void Pump() { app.ProcessMessages(); }
  // Ends the program's run (the settings are written at where it started)
  // and starts it again reading the settings from where.
  void Restart(const kel::state::TSettingsLocation& where) {
    for (kel::win::Form* f : Dialogs()) f->Destroy();
    if (IsWindow(MainWin.Handle())) MainWin.Exit1.Click();
    // The quit that the closed main window posted belongs to the ended run.
    MSG m;
    while (PeekMessageA(&m, nullptr, 0, 0, PM_REMOVE)) {
    }
    ASSERT_FALSE(IsWindow(MainWin.Handle()));
    SettingsLocation = where;
    boxes.clear();
    CreateKeldaraForms(app);
    MainWin.ShowNormal();
    Pump();
  }
  static std::vector<kel::win::Form*> Dialogs() {
    return {&Encrypt, &Decrypt, &About, &Preferences, &DelDialog, &ComboChange, &MasterPwd_Form, &TIP_Form};
  }

  keltest::TempDir scratchHome;
  kel::win::Application app;
  std::vector<Box> boxes;
  int answer = IDOK;
  std::function<void()> BoxHook;  // runs as each box shows
};

// Clicks every menu item that starts work, until one the busy rule did not
// refuse (the status line did not say so): that one, by its id. The clicks
// stop there, since what it started would take the later ones.
inline std::vector<std::string> UnrefusedWorkItems(TMainWin& w) {
  for (kel::win::MenuItem* m : {&w.Encrypt_MenuItem, &w.Decrypt_MenuItem, &w.EncriptAll1, &w.Decriptall1,
                                &w.Encrypt1, &w.Open1, &w.Print1, &w.Delete1, &w.Decrypt1, &w.Open2, &w.Print2,
                                &w.Delete2}) {
    w.StatusBar3.SetPartText(0, "");
    m->Click();
    if (w.StatusBar3.GetPartText(0) != "Please wait until the process is finished.")
      return {"menu item " + std::to_string(m->Id()) + " was not refused"};
  }
  return {};
}

// The window showing a folder of the test's own; boxes with All are
// recorded and answered with pressAll.
class KeldaraFolderWindow : public KeldaraMainWindow {
 protected:
  void SetUp() override {
    KeldaraMainWindow::SetUp();
    savedShowCry = ShowCry;
    ShowAllBox = [this](const std::string& text, const std::string&) {
      allBoxes.push_back(text);
      return pressAll;
    };
    ASSERT_TRUE(MainWin.User_DirectoryListBox.SetDirectory(dir.path()));
    Pump();
    boxes.clear();
  }
  void TearDown() override {
    ShowAllBox = DefaultShowAllBox;
    ShowCry = savedShowCry;
    KeldaraMainWindow::TearDown();
  }
  // The lists read again from the folder as it is now.
  static void Reread() {
    MainWin.FileShow_FileListBox.Reload();
    MainWin.ReadFLists();
  }

  // Only the items with these captions selected.
  static void Select(kel::win::ListView& list, const std::vector<std::string>& captions) {
    for (int i = 0; i < list.GetItemCount(); ++i) {
      bool want = false;
      for (const std::string& c : captions) want = want || list.GetItemText(i, 0) == c;
      list.SetItemState(i, want ? LVIS_SELECTED : 0, LVIS_SELECTED);
    }
  }

  keltest::TempDir dir;
  std::vector<std::string> allBoxes;
  bool pressAll = false;
  bool savedShowCry = false;
};

}  // namespace kel::keldara

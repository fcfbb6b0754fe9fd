// Files with accented names, a blank, and the longest name the folder
// allows, through the main window: listed with their details, encrypted
// with their passwords stored, renamed in the case of their accented
// letters, and decrypted with the stored passwords.
#include <gtest/gtest.h>
#include <windows.h>
#include <shellapi.h>

#include <algorithm>
#include <string>
#include <vector>

#include "MainWinFixture.h"
#include "tests/support/TempDir.h"
#include "platform/win/Timer.h"
#include "shell/state/FileNames.h"
#include "shell/windows/FilePasswordDialogs.h"
#include "tests/support/CryCrossCheck.h"

namespace kel::keldara {
namespace {

// One file: its name, the same name with its accented letters in the other
// case, and its password.
struct Named {
  std::string name, otherCase, password;
  std::string content() const { return "content of " + name + std::string(name.size() % 7 + 100, '.'); }
};

std::string TypeName(const std::string& path) {
  SHFILEINFOA info{};
  if (!SHGetFileInfoA(path.c_str(), 0, &info, sizeof info, SHGFI_TYPENAME)) return std::string();
  return info.szTypeName;
}

class AccentedNames : public KeldaraFolderWindow {
 protected:
  void SetUp() override {
    KeldaraFolderWindow::SetUp();
    ShowCry = true;
    DefaultMethod = emDES;
    UseTestDatabase(dir / "passwords.db");
    // Each encryption prompt gets the password of the file it names (its
    // label ends in the name); a decryption prompt means a stored password
    // was not found, and is cancelled.
    answerer.Create(MainWin, 20);
    answerer.on_timer([this] {
      if (Encrypt.IsVisible()) {
        const std::string label = Encrypt.FName_Label.GetText();
        for (const Named& f : files) {
          const std::string tail = "\\" + f.name;
          if (label.size() < tail.size() || label.compare(label.size() - tail.size(), tail.size(), tail) != 0) continue;
          Encrypt.MaskEdit1.SetText(f.password);
          Encrypt.MaskEdit2.SetText(f.password);
          ++asked;
          Encrypt.MaskEdit2.Focus();
          return Encrypt.Submit_Button.Click();
        }
        unknownPrompts.push_back(label);
        Encrypt.Button1.Click();
      } else if (Decrypt.IsVisible()) {
        unknownPrompts.push_back(Decrypt.FName_Label.GetText());
        Decrypt.Button1.Click();
      }
    });
  }
  void TearDown() override {
    answerer.SetEnabled(false);
    KeldaraFolderWindow::TearDown();
  }
  static void SelectAll(kel::win::ListView& list) {
    for (int i = 0; i < list.GetItemCount(); ++i) list.SetItemState(i, LVIS_SELECTED, LVIS_SELECTED);
  }
  int IndexOf(const kel::win::ListView& list, const std::string& caption) const {
    for (int i = 0; i < list.GetItemCount(); ++i)
      if (list.GetItemText(i, 0) == caption) return i;
    return -1;
  }

  kel::win::Timer answerer;
  std::vector<Named> files;
  std::size_t asked = 0;
  std::vector<std::string> unknownPrompts;
};

TEST_F(AccentedNames, AreListedEncryptedAndDecryptedWithPasswordsFoundInAnyCase) {
  // The program's paths go through the ANSI calls, which take at most
  // MAX_PATH - 1 characters (Wine takes one more, Windows does not): the
  // longest name leaves its ".cry" path exactly that long.
  const std::size_t longest = (MAX_PATH - 1) - (dir.path().size() + 1) - 4;
  const std::string head = "Lange \xDC" "bung mit \xC4pfeln, \xD6l und Gr\xF6\xDF" "e ";
  const std::string headOtherCase = "LANGE \xFC" "BUNG MIT \xE4PFELN, \xF6L UND GR\xD6\xDF" "E ";
  ASSERT_GT(longest, head.size() + 10);
  const std::string fill(longest - head.size() - 4, 'x');
  files = {
      {"Gr\xF6\xDF" "e \xDC" "bung.txt", "GR\xD6\xDF" "E \xFC" "BUNG.txt", "first111"},
      // The capitals of the code page between 0x80 and 0x9F too.
      {"\xC4rger \x8C" "uvre \x8A\x8E\x9F.txt", "\xE4rger \x9C" "uvre \x9A\x9E\xFF.txt", "second22"},
      {"caf\xE9 cr\xE8me.txt", "CAF\xC9 CR\xC8ME.txt", "third333"},
      {head + fill + ".txt", headOtherCase + fill + ".txt", "fourth44"},
  };
  ASSERT_EQ(state::JoinPath(dir.path(), files.back().name + ".cry").size(), static_cast<std::size_t>(MAX_PATH - 1));
  for (const Named& f : files) ASSERT_TRUE(keltest::WriteAll(dir / f.name, f.content())) << f.name;
  ASSERT_TRUE(keltest::WriteAll(dir / "plain.txt", std::string("ascii")));
  const std::string textType = TypeName(dir / "plain.txt");
  ASSERT_FALSE(textType.empty());

  Reread();
  kel::win::ListView& plain = MainWin.Source_ListView;
  kel::win::ListView& crypted = MainWin.Crypted_ListView;
  for (const Named& f : files) {
    SCOPED_TRACE(f.name);
    const int i = IndexOf(plain, f.name);
    ASSERT_GE(i, 0);
    EXPECT_EQ(plain.GetItemText(i, 1), std::to_string(f.content().size()));
    EXPECT_FALSE(plain.GetItemText(i, 2).empty());
    EXPECT_EQ(plain.GetItemText(i, 3), "A---");
    EXPECT_EQ(plain.GetItemText(i, 4), textType);
  }

  Select(plain, {files[0].name, files[1].name, files[2].name, files[3].name});
  MainWin.Encrypt_ButtonClick();
  ASSERT_EQ(asked, files.size());
  EXPECT_EQ(unknownPrompts, std::vector<std::string>{});
  EXPECT_TRUE(boxes.empty());
  std::vector<std::string> stored;
  for (const Named& f : files) {
    SCOPED_TRACE(f.name);
    EXPECT_FALSE(keltest::PathExists(dir / f.name));
    std::string got, why;
    EXPECT_TRUE(keltest::ReadWithGcrypt(dir / (f.name + ".cry"), f.password, &got, &why)) << why;
    EXPECT_EQ(got, f.content());
    const int i = IndexOf(crypted, f.name + ".cry");
    ASSERT_GE(i, 0);
    EXPECT_FALSE(crypted.GetItemText(i, 1).empty());
    EXPECT_EQ(crypted.GetItemText(i, 4), "DES");
    stored.push_back(state::JoinPath(dir.path(), f.name) + "=" + f.password);
  }
  // Every password under its file's path as it was listed.
  {
    TQJ_PwdTable t;
    t.Master.Dir = PwdTable->Master.Dir;
    t.Master.SetPassword("master12", 8);
    ASSERT_EQ(t.LoadTable(1), rcOk);
    std::vector<std::string> lines;
    for (std::int32_t i = 0; i < t.Entries.Count(); ++i) lines.emplace_back(t.Entries[i]);
    std::sort(lines.begin(), lines.end());
    std::sort(stored.begin(), stored.end());
    EXPECT_EQ(lines, stored);
  }

  // Renamed to the other case of their accented letters, the files find
  // their stored passwords all the same. Through a third name: Wine keeps
  // the name of a file renamed in its case only.
  for (const Named& f : files) {
    const std::string between = dir / "renaming.cry";
    ASSERT_TRUE(MoveFileA((dir / (f.name + ".cry")).c_str(), between.c_str())) << f.name;
    ASSERT_TRUE(MoveFileA(between.c_str(), (dir / (f.otherCase + ".cry")).c_str())) << f.name;
  }
  Reread();
  Select(crypted, {files[0].otherCase + ".cry", files[1].otherCase + ".cry", files[2].otherCase + ".cry",
                   files[3].otherCase + ".cry"});
  MainWin.Decrypt_ButtonClick();
  EXPECT_EQ(unknownPrompts, std::vector<std::string>{});
  EXPECT_TRUE(allBoxes.empty());
  for (const Named& f : files) {
    SCOPED_TRACE(f.otherCase);
    EXPECT_FALSE(keltest::PathExists(dir / (f.otherCase + ".cry")));
    const std::string content = f.content();
    EXPECT_EQ(keltest::ReadAll(dir / f.otherCase), keltest::Bytes(content.begin(), content.end()));
    EXPECT_GE(IndexOf(plain, f.otherCase), 0);
  }
  // Each stored password served its one decryption.
  TQJ_PwdTable t;
  t.Master.Dir = PwdTable->Master.Dir;
  t.Master.SetPassword("master12", 8);
  ASSERT_EQ(t.LoadTable(1), rcOk);
  EXPECT_EQ(t.Entries.Count(), 0);
}

}  // namespace
}  // namespace kel::keldara

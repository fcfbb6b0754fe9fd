// Keldara's main window: its component tree with the design settings, the
// start-up and shut-down handlers and the commands bound so far.
#pragma once
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include <windows.h>
#include <shellapi.h>

#include "crypto/SecureMemory.h"
#include "platform/win/DirectoryListBox.h"
#include "platform/win/DriveComboBox.h"
#include "platform/win/FileListBox.h"
#include "platform/win/Form.h"
#include "platform/win/Hint.h"
#include "platform/win/Image.h"
#include "platform/win/ImageList.h"
#include "platform/win/Label.h"
#include "platform/win/ListView.h"
#include "platform/win/Menu.h"
#include "platform/win/Panel.h"
#include "platform/win/PopupMenu.h"
#include "platform/win/ProgressBar.h"
#include "platform/win/ReBar.h"
#include "platform/win/SpeedButton.h"
#include "platform/win/Splitter.h"
#include "platform/win/StatusBar.h"
#include "platform/win/Timer.h"
#include "platform/win/ToolBar.h"
#include "shell/state/Settings.h"

namespace kel::state {
struct TCmdStep;
}

namespace kel::keldara {

// Command ids of the tool buttons.
enum ToolButtonId : int {
  idEncrypt_Button = 1,
  idDecrypt_Button,
  idMasterPwdExpire_Button,
  idPwdExpire_Button,
  idStopProcess_Button,
  idHelp_Button,
};

// Which way a run works: the plain list's files are encrypted, the encrypted
// list's decrypted.
enum class RunDirection { encrypt, decrypt };

// A file a selection run decrypted, with the masked password that did it.
struct TDecryptedFile {
  std::string Caption;
  SecureText Pwd;
  std::int32_t PwdLen = 0;
};

extern const char* const MainCaption;  // "Keldara 95 ( IDEA )"
extern const char* const BusyText;     // the status line while work runs
// The status line after a method was chosen: the longest text it shows
// that holds no file name.
extern const char* const MethodChangeText;
extern const char* const OpenFilesText;
// The close query's warning, OpenFilesText with the plain files of the
// watched names that are on the disk; empty when nothing is watched and no
// such file is there.
std::string OpenFilesWarning();

class TMainWin : public kel::win::Form {
 public:
  kel::win::Hint Hint1;
  kel::win::ImageList ImageList1;
  kel::win::ToolBar ToolBar1;
  kel::win::Panel Dir_Panel;
  kel::win::DriveComboBox DriveComboBox1;
  kel::win::DirectoryListBox User_DirectoryListBox;
  kel::win::Splitter Splitter1;
  kel::win::Panel Grid_Panel;
  // The images have no visibility of their own: the hidden ones are kept
  // out of the paint list until the file lists switch them.
  kel::win::Image Open_Image;
  kel::win::Image Open_Image_Hl;
  kel::win::Label Avail_Label;
  kel::win::ListView Source_ListView;
  kel::win::ProgressBar ProgressBar1;
  kel::win::Image Closed_Image;
  kel::win::Image Closed_Image_Hl;
  kel::win::Label Crypted_Label;
  kel::win::ListView Crypted_ListView;
  kel::win::ProgressBar ProgressBar2;
  kel::win::DirectoryListBox Process_DirectoryListBox;
  kel::win::FileListBox DirShow_FileListBox;
  kel::win::ReBar Status_CoolBar;
  kel::win::StatusBar StatusBar2;
  kel::win::StatusBar StatusBar1;
  kel::win::Panel Method_Panel;
  kel::win::SpeedButton DES_Button;
  kel::win::SpeedButton TDES_Button;
  kel::win::SpeedButton IDEA_Button;
  kel::win::StatusBar StatusBar3;
  kel::win::FileListBox FileShow_FileListBox;

  kel::win::MainMenu MainMenu1;
  kel::win::MenuItem File1, Encrypt_MenuItem, Decrypt_MenuItem, Options2, Exit1;
  kel::win::MenuItem View1, Filelists1, Large_MenuItem, Small_MenuItem, List_MenuItem, Details_MenuItem,
      StatusBars_MenuItem, ToolBar_MenuItem;
  kel::win::MenuItem Help1, Contents1, Tips1, About1;
  kel::win::PopupMenu PopupMenu1, PopupMenu2, PopupMenu3;
  kel::win::MenuItem EncriptAll1, Decriptall1;
  kel::win::MenuItem Encrypt1, Open1, Print1, Delete1;
  kel::win::MenuItem Decrypt1, Open2, Print2, Delete2;

  kel::win::ImageList Small_ImageList;
  kel::win::ImageList Large_ImageList;

  kel::win::Timer Process_Timer;
  kel::win::Timer PwdTimer;
  kel::win::Timer MasterPwd_Timer;
  kel::win::Timer NotifyOpenFiles_Timer;

  kel::win::Font DirBoxFont;     // the directory box's own font
  kel::win::Font LabelFont;      // the list titles'
  kel::state::TInterfaceSettings Interface;  // geometry read at start, written at exit
  kel::state::TSettingsMemo SettingsRead;    // what the start read and held, for the exit
  std::string HelpFile;

  void FormCreate();
  // The steps after start-up; they run once per program run, however often
  // Windows activates the window.
  void FormActivate();
  void FormDestroy();
  bool FormCloseQuery();
  // Logoff or shutdown: WM_QUERYENDSESSION's answer (files whose
  // applications have ended are encrypted again first, then the close
  // query decides), and WM_ENDSESSION's work once the session does end.
  bool FormQueryEndSession();
  void FormEndSession();
  void Exit1Click();

  // True, with the busy notice in the status line, while work is running.
  bool Busy();
  // The same test without the notice.
  bool Working() const;


  // Layout.
  void Reresize();
  void UpdateWidths();
  void RenderGrid2Images();
  void FormResize() {
    if (created_) Reresize();
  }
  void Status_CoolBarResize() { Reresize(); }
  void Splitter1Moved() {
    UpdateWidths();
    RepaintPanels();
  }
  // The panels and all they hold drawn anew, borders included: the lists
  // leave what a new size uncovered, and a shrunk list its old edge.
  void RepaintPanels();
  void StatusBars_MenuItemClick();
  void ToolBar_MenuItemClick();

  // Progress and status line.
  void UpdateStatus(const std::string& text);
  // Writes the status text a run left while the lists' painting was held.
  void ShowHeldStatus();
  // The text of a step that gives the message loop no turn while it runs
  // (a long wipe): written and painted before it starts, held or not.
  void ShowStatusNow(const std::string& text);
  void RaiseLists();
  void DropLists();
  void SetStatusBars();
  void Process_TimerTimer();
  std::int32_t ProcessTicks = 0;  // Process_Timer's tick counter (its tag)

  // Password expiry and the default method.
  void SetPwdExpired();
  void PwdTimerTimer();
  void PwdExpire_ButtonClick() { SetPwdExpired(); }
  void SetMasterPwdExpired();
  void MasterPwd_TimerTimer();
  void MasterPwdExpire_ButtonClick() { SetMasterPwdExpired(); }
  void SetDES();
  void SetIDEA();
  void SetTripleDES();
  void NotifyOfMethodChange();
  void SpeedButton1Click() { SetDES(); }
  void SpeedButton2Click() { SetTripleDES(); }
  void SpeedButton3Click() { SetIDEA(); }
  void SetButtonsInStatus();

  // One file of DirCryptor->Dir by its caption in the plain or the
  // encrypted list; true when the output was written. refused, if given,
  // tells whether the file refused CurPwd as the wrong password (not set
  // for a file found damaged past its key check).
  bool EncrFile(const std::string& caption);
  bool DecrFile(const std::string& caption, bool* refused = nullptr);
  // true, after a box naming it, when the caption's file is a link: nothing
  // is encrypted or decrypted through one. A file to encrypt that has other
  // names (hard links) is skipped alike; each such skip, and each link to a
  // folder a folder run meets, counts in LinksSkipped. The password
  // database is never encrypted either; it counts, with the program's
  // folder that a folder run meets, in OwnSkipped.
  bool SkipLink(const std::string& caption, bool encrypt);
  std::int32_t LinksSkipped = 0;
  std::int32_t OwnSkipped = 0;

  // Commands of the tool bar and the lists' pop-up menus.
  void Encrypt1Click() { EncrFileList(); }
  void Decrypt1Click() { DecrFileList(); }
  void Encrypt_ButtonClick() { EncrFileList(); }
  void Decrypt_ButtonClick() { DecrFileList(); }
  // Process the selection of the plain or the encrypted list.
  void EncrFileList();
  void DecrFileList();
  // The plain list's selection encrypted, or the encrypted list's decrypted.
  void ProcessFileList(RunDirection direction);
  // The Stop button.
  void Button1Click();

  // -- Opening and printing in the associated application (begin) --
  // The shell runs verb on path; the caller reads the record (hInstApp
  // above 32 is success, hProcess the application's process or null).
  void OpenAssociatedApp(const std::string& path, const std::string& directory, const char* verb,
                         SHELLEXECUTEINFOA& record);
  // The selected plain files, handed over as they are.
  void ProcessCmd(const char* verb);
  // Empty path: the selected encrypted files are decrypted, then opened and
  // watched. Otherwise path names one file just decrypted with CurPwd (the
  // command line's), in the encrypted list's caption form.
  void ProcessDecrCmd(const char* verb, const std::string& path);
  void CreateFileObject(const std::string& path, void* process, const SecureText& pwd, std::int32_t pwdLen);
  // One pass of the watcher.
  void NotifyOpenFiles();
  void NotifyOpenFiles_TimerTimer() { NotifyOpenFiles(); }
  void Open1Click() { if (!Busy()) ProcessCmd("open"); }
  void Print1Click() { if (!Busy()) ProcessCmd("print"); }
  void Open2Click() { if (!Busy()) ProcessDecrCmd("open", std::string()); }
  void Print2Click() { if (!Busy()) ProcessDecrCmd("print", std::string()); }
  void Contents1Click();
  // The help file by its absolute path: a relative setting is taken from
  // the program's folder, never from the current directory.
  std::string HelpFilePath() const;
  // Set by the selection run of ProcessDecrCmd: each file the run decrypted
  // with the masked password that did it.
  std::vector<TDecryptedFile>* DecryptedFiles = nullptr;
  // -- Opening and printing (end) --

  // -- Command line (begin) --
  // The program's arguments, once, at the first activation; false when the
  // window was closed or processing ended at a folder it could not enter,
  // so that activation goes no further.
  bool ProcessParameters();
  static std::string (*CommandLineSource)();
  static std::string (*StartFolderSource)();
  // -- Command line (end) --

  // -- Deleting files (begin) --
  // The selection of the plain list is wiped, that of the encrypted list
  // deleted, each file after its confirmation.
  void Delete1Click() { FileDel(Source_ListView); }
  void Delete2Click() { FileDel(Crypted_ListView); }
  void FileDel(kel::win::ListView& list);
  // -- Deleting files (end) --

  // -- Dialogs of the menus and the drive box (begin) --
  void Options2Click();
  void Preferences1Click() { Options2Click(); }
  void Tips1Click();
  void About1Click();
  // The user picked a drive, before the drive box applies it: a drive that
  // is not ready is replaced by one the user picks in the drive picker.
  void DriveComboBox1Click();
  // -- Dialogs (end) --

  // -- Folder runs (begin) --
  // "Encrypt All" and "Decrypt All" of the directory box: the files of the
  // highlighted folder and, when the user asks, of every folder below it.
  void EncriptAll1Click();
  void Decriptall1Click();
  void DoForAll(RunDirection direction);
  // The box's folder, then with recurse each subfolder, depth first; the box
  // is back where it was when it returns.
  void ProcessDirectory(RunDirection direction, bool recurse);
  // -- Folder runs (end) --

  // File lists.
  void ReadFLists();
  void GetFileInfo(kel::win::ListView& list, int index);
  int GetImageIndex(const std::string& path);
  void UpdateFLists(const std::string& caption, RunDirection direction, bool keep);
  void SetupImageList(kel::win::ImageList& list);
  // 0 large icons, 1 small icons, 2 list, 3 report.
  void SetListViewStyle(int style);
  void User_DirectoryListBoxChange();
  void User_DirectoryListBoxEnter();
  void Source_ListViewEnter();
  void Crypted_ListViewEnter();
  void Source_ListViewColumnClick(kel::win::ListView& list, int column);
  int Source_ListViewCompare(kel::win::ListView& list, LPARAM item1, LPARAM item2);
  void Source_ListViewDblClick() { EncrFileList(); }
  void Crypted_ListViewDblClick() { DecrFileList(); }
  void ChangeView(kel::win::MenuItem& item);

  // -- File lists: the raw values kept with the items (begin) --
  // Each item's lParam owns the values its columns sort on (a TFileItem),
  // freed when the item is deleted. The sort state is shared by both lists.
  std::int32_t SortColumn = 0;
  bool SortDescending = false;
  // -- File lists (end) --

 private:
  // Tool bar at the top, cool bar at the bottom, the two panels between.
  void AlignPanels();
  // Whether an output that exists is asked about or replaced: the watcher
  // replaces the ".cry" it wrote itself for a file saved again.
  enum class Overwrite { ask, replace };
  bool CryptOneFile(const std::string& caption, bool encrypt, bool* refused = nullptr,
                    Overwrite overwrite = Overwrite::ask);
  // The method's button down with a blue caption, the others up and black.
  void ChooseMethod(std::int32_t method);
  // The window's size, column widths and bands from Interface, and back.
  void ApplyInterface();
  void CaptureInterface();
  // Once per run: at the session's end or, failing that, at destruction.
  void WriteSettingsOnce();

  bool created_ = false;
  bool activated_ = false;
  bool settingsWritten_ = false;
  int raisedBy_[2] = {0, 0};  // what RaiseLists took from each list
  bool relaidWhileRaised_ = false;
  std::string heldStatus_;  // the last text given while painting was held
  bool statusHeld_ = false;
  bool inLayout_ = false;
  bool selectionRun_ = false;  // a selection run is between its start and end
  bool commandLineRun_ = false;  // ProcessParameters is working through the arguments
  bool watching_ = false;        // NotifyOpenFiles is re-encrypting
  bool startupPrompt_ = false;   // the start-up prompt for the master password is up
  // The command line's options and files, from the folder start; false
  // when it ended at a folder it could not enter.
  bool ProcessArguments(const std::vector<kel::state::TCmdStep>& steps, const std::string& start);
  // Encrypts plain, a file of dir, again with the given masked password,
  // leaving the current password and the processing folder as they were.
  bool EncryptAgain(const std::string& dir, const std::string& plain, const SecureText& pwd, std::int32_t pwdLen,
                    Overwrite overwrite = Overwrite::ask);
  // The watcher's encryption of one file it watches, path its plain file.
  bool WatcherEncrypts(const std::string& path, const SecureText& pwd, std::int32_t pwdLen, Overwrite overwrite);
};

// Binds the file lists' events; part of building the main window.
void BindFileLists(TMainWin& f);
// Binds the expiry timers, the expire-now buttons, Stop and the method
// buttons.
void BindMethods(TMainWin& f);
// Binds Open, Print, Help > Contents, the help button and the watcher's timer.
void BindOpenFiles(TMainWin& f);
// Binds the menu items of the preferences, the tip and the about box, and
// the drive box's pick.
void BindDialogs(TMainWin& f);

extern TMainWin MainWin;

void BuildMainWin(TMainWin& f);

}  // namespace kel::keldara

// The selection run: the chosen files of one list encrypted or decrypted
// one after another, with the password prompts and the password store.
#pragma once
#include <cstdint>
#include <functional>
#include <string>

#include "crypto/FilePassword.h"
#include "platform/win/ListView.h"
#include "shell/state/DirCryptor.h"

namespace kel::keldara {

// Files := the captions of the list's selected items in list order;
// Dir := the folder the main window's directory box shows.
void CollectSelection(kel::state::TQJ_DirCryptor& cryptor, const kel::win::ListView& list);

// The validity rule at the start and end of every run: a file password
// lives on only as a session password that has not expired, the master
// password until it expires.
void ApplyPwdValidity();
// Ends an expired password (not valid, its text zeroed) now, unless work is
// under way; it then waits for the work's end: the validity rule of a run,
// or EndWaitingExpiries after other work.
void EndExpiredUnlessWorking(TQJ_Pwd& p);
void EndWaitingExpiries();

// Clears the selection of a list view.
void DeselectAllItems(kel::win::ListView& list);

// A file password kept while another one stands in for it, and put back.
struct SavedPassword {
  explicit SavedPassword(const TQJ_Pwd& p) : pwd(p.Pwd), len(p.PwdLen) {}
  void PutBack(TQJ_Pwd& p) const {
    p.Pwd = pwd;
    p.PwdLen = len;
  }
  SecureText pwd;
  std::int32_t len;
};

// What becomes of a stored password once its file is decrypted: it goes,
// being good for one decryption, unless the file is opened in its
// application and encrypted again under it when that ends.
enum class AfterDecryption { forget, reencrypt };

// After a file was tried with the password stored for it: the entry goes
// once the file is decrypted (as after says), and also when the file
// refused the password, which would otherwise be tried again on every
// later attempt; a damaged file keeps it. True when the user is to be
// asked for the file's password instead (unless a stop was asked for).
bool DropStoredPassword(const std::string& plainPath, bool done, bool refused,
                        AfterDecryption after = AfterDecryption::forget);

// The step before a file's password prompt: with a password stored for the
// file, decrypt(&refused) works on it with that password, which serves this
// file alone; CurPwd then holds the user's own again. True when the user is
// to be asked (nothing stored, or as DropStoredPassword tells).
bool TryStoredPassword(const std::string& plainPath, const std::function<bool(bool* refused)>& decrypt,
                       AfterDecryption after = AfterDecryption::forget);

// After a file was encrypted with CurPwd: its password is stored when the
// user asked for it (save); otherwise an older entry of the path goes,
// since the file is no longer under that password. Removing never asks for
// the master password: without a valid one the entry stays, and goes the
// first time the file refuses it.
void RecordPassword(const std::string& plainPath, bool save);

}  // namespace kel::keldara

// The selection run: the chosen files of one list encrypted or decrypted
// one after another, with the password prompts and the password store.
#pragma once
#include "platform/win/ListView.h"
#include "shell/DirCryptor_Unit.h"

namespace kel::keldara {

// Files := the captions of the list's selected items in list order;
// Dir := the process's current directory.
void CollectSelection(TQJ_DirCryptor& cryptor, const kel::win::ListView& list);

// The validity rule at the start and end of every run: a file password
// lives on only as a session password that has not expired, the master
// password until it expires.
void ApplyPwdValidity();

// Clears the selection of a list view.
void DeselectAllItems(kel::win::ListView& list);

}  // namespace kel::keldara

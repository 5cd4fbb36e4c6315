#pragma once

#include <cstdint>
#include <string>

#include "engine/rekeyer.h"

namespace vev::engine {

// What the presenters of one window share about the open book, held in this one place: which
// book file is open, which record is current and whether it holds an edit, and whether a load,
// save or change of key is under way. Each presenter reads and changes it; none keeps a copy.
struct PresenterState {
  explicit PresenterState(const ReKeyer& rekeyer_) : rekeyer(rekeyer_) {}
  PresenterState(const PresenterState&) = delete;
  PresenterState& operator=(const PresenterState&) = delete;

  // A load, save or change of key of the book is under way: commands that would replace, reload
  // or save the book are refused meanwhile.
  bool Busy() const { return loading || saving || rekeyer.Running(); }
  bool ViewingBackup() const { return !viewed_backup.empty(); }
  // No record is current, none is picked, and nothing is pending.
  void ForgetRecord() {
    cur_index = -1;
    selected_row = -1;
    cur_header.clear();
    modified = false;
  }

  std::string book_path;
  int cur_index = -1;      // the current record, shown in the editor and the boxes; -1: none
  std::string cur_header;  // its header line as last stored or changed here
  bool modified = false;   // the editor holds an edit of the current record
  std::uint64_t editor_edits = 0;  // the user's edits in the editor so far, counted
  int selected_row = -1;           // the user's pick in the title list, not selected yet
  bool loading = false;            // between BeginLoadBook and FinishLoadBook
  bool saving = false;             // between BeginSaveBook and FinishSaveBook
  bool book_deleted = false;       // the open book's file was deleted here
  std::string viewed_backup;       // the backup shown as a view of an earlier version, or empty
  // Books read are hashed for the identity that a save compares with the file (not in a session
  // that never saves), and a key at any cost the header asks for is derived only when allowed.
  bool identify_reads = true;
  bool allow_costly_key = false;
  const ReKeyer& rekeyer;
};

}  // namespace vev::engine

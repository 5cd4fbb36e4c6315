#pragma once

#include <string>

#include "engine/backup_presenter.h"
#include "engine/book.h"
#include "engine/book_presenter.h"
#include "engine/book_shelf.h"
#include "engine/book_store.h"
#include "engine/key_presenter.h"
#include "engine/merge_presenter.h"
#include "engine/presenter_state.h"
#include "engine/record_presenter.h"
#include "engine/recovery_presenter.h"
#include "engine/rekeyer.h"
#include "engine/save_presenter.h"
#include "engine/transfer_presenter.h"
#include "engine/window_port.h"

namespace vev::engine {

// The engine behind one window: the open book as a document, its file, the book folder, a
// running change of key, and the presenters that show them and take the window's commands. It
// holds nothing of its own; each part owns one thing, the presenters share what the window shows
// through one state, and only the presenters talk to the window.
struct BookSession {
  // app_folder: the program's folder with a trailing '/'.
  explicit BookSession(WindowPort& port, std::string app_folder = BookShelf::ProgramFolder());
  BookSession(const BookSession&) = delete;
  BookSession& operator=(const BookSession&) = delete;

  Book book;
  BookStore store;
  BookShelf shelf;
  ReKeyer rekeyer;
  PresenterState state;
  RecordPresenter records;     // the current record, its edit and fields
  TransferPresenter transfer;  // texts into and out of records
  RecoveryPresenter recovery;  // unsaved changes kept beside the book
  BackupPresenter backups;     // earlier versions viewed and restored
  MergePresenter merge;        // other versions merged in
  BookPresenter books;         // the folder's books: open, load, new, delete
  SavePresenter saving;        // saving, the file on disk, reloading
  KeyPresenter keys;           // lock, unlock, a new key
};

}  // namespace vev::engine

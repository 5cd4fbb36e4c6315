#pragma once

#include <string>

#include "engine/book.h"
#include "engine/book_shelf.h"
#include "engine/book_store.h"
#include "engine/record_presenter.h"
#include "engine/rekeyer.h"
#include "engine/window_port.h"

namespace vev::engine {

// The engine behind one window: the open book as a document, its file, the book folder, a
// running change of key, and the presenter that shows them and takes the window's commands. It
// holds nothing of its own; each part owns one thing, and only the presenter talks to the
// window.
struct BookSession {
  // app_folder: the program's folder with a trailing '/'.
  explicit BookSession(WindowPort& port, std::string app_folder = BookShelf::ProgramFolder());
  BookSession(const BookSession&) = delete;
  BookSession& operator=(const BookSession&) = delete;

  Book book;
  BookStore store;
  BookShelf shelf;
  ReKeyer rekeyer;
  RecordPresenter presenter;
};

}  // namespace vev::engine

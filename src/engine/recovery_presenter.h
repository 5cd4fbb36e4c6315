#pragma once

#include "engine/book.h"
#include "engine/book_store.h"
#include "engine/presenter_state.h"
#include "engine/record_presenter.h"
#include "engine/result.h"
#include "engine/window_port.h"

namespace vev::engine {

// The recovery file beside the open book: unsaved changes kept there while the window runs, so
// that a run that ends without saving loses nothing, and offered after the next load.
class RecoveryPresenter {
 public:
  RecoveryPresenter(WindowPort& port, Book& book, BookStore& store, PresenterState& state,
                    RecordPresenter& records);
  RecoveryPresenter(const RecoveryPresenter&) = delete;
  RecoveryPresenter& operator=(const RecoveryPresenter&) = delete;

  // While there are unsaved changes, writes what turns the version of the book's file known into
  // the book as it would be saved to its recovery file ".NAME.vev.recovery" beside it (the
  // changed lines sealed as in the book, readable by its owner only); without any, removes it,
  // so that changes undone are never offered.
  [[nodiscard]] Result WriteRecoveryFile();
  // Deletes the recovery file (a save does it, and dropping the changes).
  void RemoveRecoveryFile();
  // After a load: unsaved changes that an earlier run left for the open book (made from the
  // version of its file just read, and under the key in force) are offered, and taken as its
  // unsaved lines when the user wants them.
  void OfferRecovery();

 private:
  WindowPort& port_;
  Book& book_;
  BookStore& store_;
  PresenterState& state_;
  RecordPresenter& records_;
};

}  // namespace vev::engine

#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "crypto/sodium_box.h"
#include "engine/book.h"
#include "engine/book_rekey.h"
#include "engine/result.h"

namespace vev::engine {

// A change of the open book's key, for RunReKey (engine/book_rekey.h), which may run on another
// thread.
struct BookReKey {
  ReKeyJob job;
  std::uint64_t lines_version = 0;  // the book's changes up to the copy taken
  std::uint64_t password_generation = 0;
  std::uint64_t serial = 0;          // which re-keying of its ReKeyer this is
  const char* saved_text = nullptr;  // the status text once the new book is saved
};

// A job to encipher book under fresh, keeping its kind and, for a strong book, its cost limits.
ReKeyJob ReKeyJobFor(const Book& book, std::string_view fresh);
// A job to encipher the classic book at book_path as a strong book under its own password,
// keeping a copy of its classic file beside it (ClassicCopyPathOf).
ReKeyJob UpgradeJobFor(const Book& book, const std::string& book_path, crypto::KdfLimits limits);

// Runs job on this thread and adopts its result: kOk, kLocked (the current password is wrong),
// kWriteFailed (no key, or the classic copy could not be kept), kDamaged, kCancelled, or kBusy
// when the book changed meanwhile.
[[nodiscard]] Result ReKeyBook(Book& book, const ReKeyJob& job);

// The one change of the open book's key that may run at a time (a new password or an upgrade),
// between its begin on the book's thread, the work on a worker and its finish on the book's
// thread again. It shows and asks nothing.
class ReKeyer {
 public:
  // A change of book's password from current (checked by RunReKey) to fresh: kNoBook without a
  // verified book, kBadName for a password over Book::kMaxPasswordBytes, kBusy while another
  // runs. The caller first stores whatever edit is pending.
  [[nodiscard]] Result BeginChange(const Book& book, std::string_view current,
                                   std::string_view fresh, BookReKey& rekey);
  // The upgrade of the classic book at book_path to a strong one (kWrongKind when it is strong).
  [[nodiscard]] Result BeginUpgrade(const Book& book, const std::string& book_path,
                                    crypto::KdfLimits limits, BookReKey& rekey);
  // The running change is dropped: its result will not be adopted. False when none ran.
  bool Cancel();
  // The change rekey ends: true when it is the running one, false when it was cancelled or is
  // another's (its result is then dropped).
  [[nodiscard]] bool End(const BookReKey& rekey);
  bool Running() const { return running_; }

 private:
  [[nodiscard]] Result Begin(const Book& book, ReKeyJob job, BookReKey& rekey);

  bool running_ = false;
  std::uint64_t serial_ = 0;  // counts changes begun
};

// What a change that ended (ReKeyer::End) came to, adopted into book: kOk, or as ReKeyBook.
[[nodiscard]] Result AdoptReKey(Book& book, const BookReKey& rekey, ReKeyDone done);

}  // namespace vev::engine

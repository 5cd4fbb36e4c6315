// A new key for the open book: a new password, or the upgrade of a classic book to a strong one.
// The key derivations and the re-enciphering run between a begin and an end, on a worker when
// the window asks; the command-line tool runs the same job in one go.
#include "engine/rekeyer.h"

#include <utility>

#include "engine/book_fields.h"
#include "format/field_names.h"
#include "format/tag_fields.h"

namespace vev::engine {

ReKeyJob ReKeyJobFor(const Book& book, std::string_view fresh) {
  ReKeyJob job;
  job.lines = book.Lines();
  job.from = book.Cipher();
  job.fresh = crypto::SecureBytes(fresh);
  job.kind = KindOf(book);
  if (job.kind == BookKind::kStrong) {
    const std::string_view header = book.Lines()[0];
    job.limits = {static_cast<std::uint64_t>(format::GetTagInt(header, format::kKdfOpsTag)),
                  static_cast<std::uint64_t>(format::GetTagInt(header, format::kKdfMemTag))};
    job.cap_max_len = HeaderTag(book, format::kCapMaxLenTag);
  }
  return job;
}

ReKeyJob UpgradeJobFor(const Book& book, const std::string& book_path, crypto::KdfLimits limits) {
  ReKeyJob job = ReKeyJobFor(book, book.Password());
  job.kind = BookKind::kStrong;
  job.limits = limits;
  job.cap_max_len = HeaderTag(book, format::kCapMaxLenTag);
  job.book_path = book_path;
  job.classic_copy_path = ClassicCopyPathOf(book_path);
  return job;
}

namespace {

Result ResultOf(ReKeyOutcome outcome) {
  switch (outcome) {
    case ReKeyOutcome::kDone:
      return Result::kOk;
    case ReKeyOutcome::kCurrentWrong:
      return Result::kLocked;
    case ReKeyOutcome::kNoKey:
    case ReKeyOutcome::kCopyFailed:
      return Result::kWriteFailed;
    case ReKeyOutcome::kDamaged:
      return Result::kDamaged;
    case ReKeyOutcome::kCancelled:
      break;
  }
  return Result::kCancelled;
}

// The new lines replace the book's only when nothing changed the book or the key in force since
// the copy was taken.
Result Adopt(Book& book, ReKeyDone done, const ReKeyJob& job, std::uint64_t version,
             std::uint64_t generation) {
  if (Result outcome = ResultOf(done.outcome); outcome != Result::kOk) return outcome;
  const bool adopted =
      book.AdoptReKey(std::move(done), job.from, version, generation, job.fresh.view());
  return adopted ? Result::kOk : Result::kBusy;
}

}  // namespace

Result ReKeyBook(Book& book, const ReKeyJob& job) {
  const std::uint64_t version = book.Version();
  const std::uint64_t generation = book.PasswordGeneration();
  return Adopt(book, RunReKey(job), job, version, generation);
}

Result AdoptReKey(Book& book, const BookReKey& rekey, ReKeyDone done) {
  return Adopt(book, std::move(done), rekey.job, rekey.lines_version, rekey.password_generation);
}

Result ReKeyer::Begin(const Book& book, ReKeyJob job, BookReKey& rekey) {
  rekey.job = std::move(job);
  rekey.lines_version = book.Version();
  rekey.password_generation = book.PasswordGeneration();
  rekey.serial = ++serial_;
  running_ = true;
  return Result::kOk;
}

Result ReKeyer::BeginChange(const Book& book, std::string_view current, std::string_view fresh,
                            BookReKey& rekey) {
  if (running_) return Result::kBusy;
  if (!book.Ready()) return Result::kNoBook;
  if (fresh.size() > Book::kMaxPasswordBytes) return Result::kBadName;
  ReKeyJob job = ReKeyJobFor(book, fresh);
  job.current = crypto::SecureBytes(current);
  return Begin(book, std::move(job), rekey);
}

Result ReKeyer::BeginUpgrade(const Book& book, const std::string& book_path,
                             crypto::KdfLimits limits, BookReKey& rekey) {
  if (running_) return Result::kBusy;
  if (!book.Ready()) return Result::kNoBook;
  if (KindOf(book) == BookKind::kStrong) return Result::kWrongKind;
  return Begin(book, UpgradeJobFor(book, book_path, limits), rekey);
}

bool ReKeyer::Cancel() {
  const bool was_running = running_;
  running_ = false;
  return was_running;
}

bool ReKeyer::End(const BookReKey& rekey) {
  if (!running_ || rekey.serial != serial_) return false;
  running_ = false;
  return true;
}

}  // namespace vev::engine

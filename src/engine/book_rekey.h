#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "crypto/secure_bytes.h"
#include "crypto/sodium_box.h"
#include "engine/book_cipher.h"
#include "format/line_list.h"

namespace vev::engine {

// Everything that enciphering a whole book under a new key needs, taken on the engine's thread
// (ReKeyer::BeginChange, ReKeyer::BeginUpgrade), so that RunReKey touches no engine state.
struct ReKeyJob {
  format::Lines lines;  // the book's, pending edits committed
  std::shared_ptr<const BookCipher> from;
  // A password change: checked against the book's header before anything else.
  std::optional<crypto::SecureBytes> current;
  crypto::SecureBytes fresh;  // the new key's password
  BookKind kind = BookKind::kClassic;
  crypto::KdfLimits limits;  // a strong key's cost
  std::string cap_max_len;   // a new strong header's
  // An upgrade: the book's file at book_path is copied to classic_copy_path (the lines as they
  // are when there is no file), and a last record without body line gets an empty one.
  std::string book_path;
  std::string classic_copy_path;
};

enum class ReKeyOutcome {
  kDone,
  kCurrentWrong,  // the current password does not open the book
  kNoKey,         // the strong key's cost limits cannot be met
  kDamaged,       // a value of the book does not open
  kCopyFailed,    // the classic copy could not be written
  kCancelled,
};

struct ReKeyDone {
  ReKeyOutcome outcome = ReKeyOutcome::kCancelled;
  format::Lines lines;  // the book under the new key, its header stamped
  std::shared_ptr<const BookCipher> cipher;
};

// How far the work has come (bytes of records; total 0 while there is no figure yet); false
// stops it. Called from several threads at once while records are re-enciphered.
using ReKeyProgress = std::function<bool(std::uint64_t done, std::uint64_t total)>;

// The key a job asks for, derived, with the new book's header line (not yet stamped); nothing
// when a strong key's cost limits cannot be met. The job's current password is not checked.
struct NewKey {
  std::unique_ptr<BookCipher> cipher;
  std::string header;
};
[[nodiscard]] std::optional<NewKey> MakeNewKey(const ReKeyJob& job);

class FileSink;

// Writes the book's lines enciphered from one cipher to the new key into sink, record by record
// and each large body in pieces, in the bytes that stamping the re-enciphered lines and writing
// them whole would give; the header, stamped once every line is known, is written last over its
// place at the start of sink's file. Neither book is held whole, nor a large text beyond what the
// new cipher needs to seal it. False when a value does not open (damaged) or a write fails.
[[nodiscard]] bool WriteReKeyed(const format::Lines& lines, const BookCipher& from,
                                const NewKey& key, FileSink& sink, bool& damaged);

// Derives the new key (checking the current password first when the job has one), enciphers every
// title, information and body (BOOK bodies stay plain in a classic book) again under it into new
// lines, spread over the cores, and for an upgrade keeps the classic copy. Safe on any thread;
// every deciphered text is wiped.
[[nodiscard]] ReKeyDone RunReKey(const ReKeyJob& job, const ReKeyProgress& progress = {});

}  // namespace vev::engine

#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "crypto/secure_bytes.h"
#include "engine/book_cipher.h"
#include "engine/file_identity.h"
#include "format/line_list.h"

namespace vev::engine {

// What reading a book needs, taken on the engine's thread (BookPresenter::BeginLoadBook).
struct BookReadRequest {
  std::string path;
  crypto::SecureBytes password;
  std::uint64_t password_generation = 0;  // which password of the engine it is
  // Whether to hash the bytes read for the identity that a later save compares with the file.
  // Without it a save finds the book changed on disk and refuses.
  bool identify = true;
  // Whether a strong book may have its key derived at a cost far above the program's own.
  bool allow_costly_key = false;
  // A cipher already derived from this password: a book whose key it is (the open book read
  // again, one of its backups) is read without a new derivation.
  std::shared_ptr<const BookCipher> known_cipher;
};

// What opening a book finds in its file, made without touching any engine state, so it may run
// on a worker thread while the window goes on.
struct BookRead {
  std::string path;
  std::uint64_t password_generation = 0;
  bool read = false;  // the file could be read
  Verdict verdict = Verdict::kDamaged;
  std::shared_ptr<const BookCipher> cipher;  // null when the header itself is damaged
  format::Lines lines;         // all lines; only the header line when the key does not open it
  std::size_t line_count = 0;  // lines of the file, also when they were not split
  format::Lines titles;        // deciphered, when the book verified
  // The version of the file read; unknown (all zero) when it changed while it was read, so that
  // a save asks first.
  std::optional<FileIdentity> identity;
  // The first record's text, deciphered beside the read by OpenFirstText, so that the window
  // that shows it first does not decipher it on its own thread; wiped when dropped.
  std::shared_ptr<std::string> first_text;
};

// done of total bytes read; it may be called on a thread of ReadBook's own.
using ReadProgress = std::function<void(std::uint64_t done, std::uint64_t total)>;

// Checks the header line against the password before the book's lines are looked at: a wrong
// password costs the key's derivation and a count of the file's lines, whatever it holds. With
// the right one the file is read into one buffer, its lines verified and the titles deciphered.
// A strong book's file is read on a second thread while its key is derived.
BookRead ReadBook(const BookReadRequest& request, const ReadProgress& progress = {});

// Deciphers the first record's text of a book that opened into read.first_text.
void OpenFirstText(BookRead& read);

// The deciphered titles of the book lines; nothing when one does not open.
std::optional<format::Lines> OpenTitles(const BookCipher& cipher, const format::Lines& lines);

}  // namespace vev::engine

#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_set>
#include <vector>

#include "crypto/secure_bytes.h"
#include "crypto/sodium_box.h"
#include "engine/book_cipher.h"
#include "engine/book_read.h"
#include "engine/book_rekey.h"
#include "engine/book_search.h"
#include "engine/record_identity.h"
#include "engine/result.h"
#include "engine/text_import.h"
#include "format/line_list.h"

namespace vev::engine {

// The open book as a document: its lines, its cipher and the key in force, the deciphered
// titles, and which version of its lines it holds. Records are addressed by index. It shows and
// asks nothing; every outcome is returned.
//
// Texts are GBK byte strings, as stored.
class Book {
 public:
  // Longer passwords are refused: the classic key derivation grows with the square of the length.
  static constexpr std::size_t kMaxPasswordBytes = 1024;

  // ---- The key in force ----

  // The key of password becomes the one in force; nothing else changes.
  void SetPassword(std::string_view password);
  std::string_view Password() const { return password_.view(); }
  std::uint64_t PasswordGeneration() const { return password_generation_; }
  // The classic key derived from the password (kept in locked memory).
  std::string_view ClassicKey() const { return classic_key_.view(); }

  // ---- Opening ----

  // No book: the lines, the cipher and the titles go (the key stays).
  void Clear();
  // Takes what ReadBook found: kOk with a verified book, kLocked when the key does not open it,
  // kDamaged, or kReadFailed.
  [[nodiscard]] Result Adopt(BookRead read);
  // Lines found elsewhere (a recovery file) become the book's, unsaved; false when they are not
  // this book's under the key in force.
  [[nodiscard]] bool AdoptUnsaved(format::Lines lines);
  BookState State() const;
  bool Ready() const { return ready_; }
  bool Locked() const { return locked_; }

  // ---- The whole book ----

  const format::Lines& Lines() const { return lines_; }
  // Lines of the file last read; of a book that did not open only the header line is kept.
  std::size_t LineCount() const { return line_count_; }
  int CapMaxLen() const { return cap_max_len_; }
  const std::shared_ptr<const BookCipher>& Cipher() const { return cipher_; }
  // The cipher when it was derived from the password in force (null otherwise), for reading
  // this book's file again without deriving its key anew.
  std::shared_ptr<const BookCipher> KeyOfPassword() const {
    return cipher_generation_ == password_generation_ ? cipher_ : nullptr;
  }
  // Whether the lines differ from the file read or last saved, and a counter of their changes.
  bool Changed() const { return changed_; }
  std::uint64_t Version() const { return version_; }
  void MarkChanged() {
    changed_ = true;
    ++version_;
  }
  // The lines up to version were saved (or found on disk).
  void MarkSaved(std::uint64_t version);
  // Puts back a change state taken earlier (a change that is no change worth saving).
  void RestoreChangeState(bool changed, std::uint64_t version) {
    changed_ = changed;
    version_ = version;
  }
  // Writes the key check and seal into the header before a save.
  void StampHeader();
  // Lines a save wrote, made from this book's lines with a record's text sealed in and the
  // header stamped, become its lines (a change, for MarkSaved to clear).
  void AdoptWritten(const format::Lines& written);

  // ---- Records by index ----

  std::size_t RecordCount() const { return titles_.size(); }
  const format::Lines& Titles() const { return titles_; }

  // Appends a record with a new identity; body is its text, or for a BOOK record the included
  // book's lines.
  void Append(std::string title, std::string_view type, std::string body);
  // The same with a body already sealed for the record it becomes; text_hash is TextHash of its
  // text (0: not known).
  void AppendSealed(std::string title, std::string_view type, std::string stored_body,
                    std::uint64_t text_hash = 0);
  // Appends a record whose body was sealed for record sealed_for under sealed_with, sealed again
  // for its place here when the book's cipher or records changed since (a lock and unlock, a
  // record added meanwhile); false when the body does not open.
  [[nodiscard]] bool AppendResealed(std::string title, std::string_view type,
                                    std::string stored_body, const BookCipher& sealed_with,
                                    std::size_t sealed_for, std::uint64_t text_hash = 0);
  // Deletes a record, and remembers in the book's header that it did. Until the deletion is saved,
  // or the book is cleared, locked or re-keyed, the record can come back with RestoreDeleted.
  void Delete(std::size_t index);
  [[nodiscard]] bool CanRestoreDeleted() const { return !deleted_.empty(); }
  // Puts the record deleted last back at its place (at the end when fewer records are left) and
  // returns that place; nullopt when no deleted record can come back.
  std::optional<std::size_t> RestoreDeleted();
  // Exchanges records a and b (the first move since a save makes the arrangement a new one).
  void Swap(std::size_t a, std::size_t b);
  // Replaces a record's header line, its text, its title (CAP and list entry). The record keeps
  // its identity whatever header is given; a change of its title, information or word wrap
  // makes a new version of it, as a change of its text does.
  void SetHeader(std::size_t index, std::string header);
  void SetText(std::size_t index, std::string_view text);
  void SetTitle(std::size_t index, std::string title);

  // The identity record index has now, and that it will have once its content changes: with the
  // version it has now remembered when this is its first change since the book was read or
  // saved. A record written before identities existed gets one derived from its content.
  RecordIdentity IdentityOf(std::size_t index) const;
  RecordIdentity IdentityBeforeChange(std::size_t index);

  // ---- Locking ----

  // Wipes the key, the password and the titles; the lines stay, stamped when changed.
  void Lock();
  // With the book's password the key and titles come back: kOk, kLocked or kDamaged.
  [[nodiscard]] Result Unlock(std::string_view password);
  // The same with the cipher already derived from password and the header (CipherForBook with
  // costly keys allowed), so that the derivation may run on a worker.
  [[nodiscard]] Result Unlock(std::string_view password, OpenedCipher opened);

  // ---- Re-keying and finding ----

  // The new lines and cipher replace the book's when nothing changed since version was taken.
  [[nodiscard]] bool AdoptReKey(ReKeyDone done, const std::shared_ptr<const BookCipher>& from,
                                std::uint64_t version, std::uint64_t password_generation,
                                std::string_view fresh);

 private:
  void CompleteLastRecord();
  void PutIdentityOf(std::size_t index, RecordIdentity identity);
  void RememberDeletion(std::size_t index);
  void ForgetDeletion(const RecordId& id);
  void MarkMoved();
  void SetLine(std::size_t line, std::string text);
  bool ResealShifted(std::size_t from, std::size_t to, std::size_t index);

  // A deleted record's lines as they stood, sealed for its place under the cipher in force (the
  // list is emptied whenever that cipher goes), and the version its deletion made.
  struct DeletedRecord {
    std::size_t index = 0;
    std::string header;
    std::string body;
    std::uint64_t version = 0;
  };
  void ForgetDeleted() { deleted_.clear(); }

  format::Lines lines_;
  // Records changed since the book was read or last saved (their saved version is remembered).
  std::unordered_set<RecordId, RecordIdHash> changed_since_save_;
  bool moved_since_save_ = false;       // records were moved: the book's arrangement is a new one
  std::vector<DeletedRecord> deleted_;  // the last deleted last
  std::size_t line_count_ = 0;
  std::shared_ptr<const BookCipher> cipher_;
  crypto::SecureBytes password_;
  crypto::SecureBytes classic_key_;
  std::uint64_t password_generation_ = 0;
  std::uint64_t cipher_generation_ = 0;  // the password generation cipher_ was derived from
  format::Lines titles_ = format::Lines::Secret();  // deciphered: wiped when they go
  int cap_max_len_ = 16;
  bool ready_ = false;
  bool read_ = false;
  bool locked_ = false;
  bool changed_ = false;
  std::uint64_t version_ = 0;
};

// What reading the book at path with book's password needs (ReadBook may run it on a worker).
// allow_costly_key: see BookReadRequest.
BookReadRequest ReadRequestFor(const Book& book, const std::string& path, bool identify,
                               bool allow_costly_key = false);

// What importing files into book needs (ReadTextImports may run it on a worker).
TextImportRequest ImportRequestFor(const Book& book, std::vector<std::string> paths,
                                   text::EncodingChoice encoding);

// A copy of book for SearchBook, with edited_text in place of record edited_record's text (-1:
// none); empty when the book is not open.
[[nodiscard]] BookSnapshot SnapshotOf(const Book& book, int edited_record, std::string edited_text);

// Where upgrading a classic book keeps a copy of its classic file.
inline std::string ClassicCopyPathOf(const std::string& book_path) {
  return book_path + ".classic";
}

// Writes a new, empty book (one header line, the key of password) at path; refuses an existing
// file (kExists).
[[nodiscard]] Result CreateBookFile(const std::string& path, std::string_view password, bool strong,
                                    crypto::KdfLimits limits);

// A new book to write, taken on the engine's thread; WriteNewBook may run it on a worker, for a
// strong book's key takes a costly derivation.
struct NewBookJob {
  std::string path;
  crypto::SecureBytes password;
  std::uint64_t password_generation = 0;  // which password of the book it is
  bool strong = false;
  crypto::KdfLimits limits;
};
struct NewBookDone {
  Result result = Result::kWriteFailed;
  std::shared_ptr<const BookCipher> cipher;  // the new book's, so that opening it derives nothing
};
// CreateBookFile for the job, handing back the key it derived.
[[nodiscard]] NewBookDone WriteNewBook(const NewBookJob& job);

// Writes text byte for byte to path (replaced atomically). Refuses (kRefused) a book file (a
// name ending in ".vev" or a file whose first line is a book header) and, unless force, any
// existing file.
[[nodiscard]] Result ExportText(std::string_view text, const std::string& path, bool force);

}  // namespace vev::engine

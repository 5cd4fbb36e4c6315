#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "crypto/sodium_box.h"
#include "format/line_list.h"

namespace vev::engine {

enum class BookKind { kClassic, kStrong };

// What a sealed value of a record is; part of what a strong seal binds.
// kIdentity, kDeleted and kOrder are sealed for no place (index 0): they travel with the record,
// and the book's seal already binds every line to its place.
enum class FieldKind : char {
  kTitle = 'C',
  kInfo = 'I',
  kBody = 'B',
  kIdentity = 'D',
  kDeleted = 'X',
  kOrder = 'O'
};

enum class Verdict {
  kOk,
  kWrongKey,   // the key in force is not the book's
  kDamaged,    // the book was changed by something other than this program, or cut short
  kCostlyKey,  // the header asks for a key derivation far costlier than the program's own
};

// What deriving a strong book's key costs as its header asks: estimated time and memory.
struct KeyCost {
  double seconds = 0;
  std::uint64_t megabytes = 0;
};

// The cipher of one open book, picked once from its header: every enciphered value of a record
// is written and read through it, and the header's key check and seal are set before each save.
class BookCipher {
 public:
  virtual ~BookCipher() = default;
  virtual BookKind Kind() const = 0;
  // The key in force's check value as the header's KEYHASH holds it.
  virtual std::string KeyCheck() const = 0;
  // Whether the book with this header line derives, from the password this cipher came from,
  // this very key (same kind, salt, cost and identity), so that reading it again (a reload, a
  // backup, a recovery) needs no new derivation. False for a header that is damaged.
  virtual bool DerivedFor(std::string_view header) const = 0;
  // The stored form of a title, information or body of record index.
  std::string Seal(std::string_view plain, std::size_t index, FieldKind kind) const;
  // The same written to out, SealedSize(plain.size()) bytes.
  virtual void SealInto(std::string_view plain, std::size_t index, FieldKind kind,
                        char* out) const = 0;
  // Bytes of the stored form of a text of plain_size bytes, and of the text of a stored value of
  // stored_size bytes (when it opens).
  virtual std::size_t SealedSize(std::size_t plain_size) const = 0;
  virtual std::size_t PlainSize(std::size_t stored_size) const = 0;
  // The plain text of a stored value; nothing when it does not verify.
  std::optional<std::string> Open(std::string_view stored, std::size_t index, FieldKind kind) const;
  // The same written into plain, whose storage is reused: false (plain empty) when it does not
  // verify.
  virtual bool OpenInto(std::string_view stored, std::size_t index, FieldKind kind,
                        std::string& plain) const = 0;
  // The plain text handed to sink in order, in pieces where the cipher allows, so that a large
  // value is never copied whole into new memory; false (sink not called) when it does not
  // verify. The pieces are wiped afterwards.
  using PieceSink = std::function<void(std::string_view piece)>;
  virtual bool OpenInPieces(std::string_view stored, std::size_t index, FieldKind kind,
                            const PieceSink& sink) const = 0;
  // Seals a text of plain_size bytes that source hands to the sink it is given, in pieces, and
  // hands the stored form (SealedSize(plain_size) bytes) to out in pieces where the cipher
  // allows. False, with whatever out got to be thrown away, when source fails or gives another
  // number of bytes.
  using PieceSource = std::function<bool(const PieceSink& sink)>;
  virtual bool SealInPieces(std::size_t plain_size, std::size_t index, FieldKind kind,
                            const PieceSource& source, const PieceSink& out) const = 0;
  // Whether the body of a BOOK record (an included book) is sealed like any other body.
  virtual bool SealsIncludedBooks() const = 0;
  // Before a save: writes the key check and the seal over the whole book into its header.
  virtual void StampHeader(format::Lines& lines) const = 0;
  // The same for a book written line by line: the stamper hears every record line in order (its
  // size, then its bytes in pieces) and then stamps the header. A stamped header has the same
  // size whatever the lines are.
  class HeaderStamper {
   public:
    virtual ~HeaderStamper() = default;
    virtual void BeginLine(std::size_t size) = 0;
    virtual void Add(std::string_view bytes) = 0;
    virtual std::string Stamp(std::string header) = 0;
  };
  virtual std::unique_ptr<HeaderStamper> NewHeaderStamper() const = 0;
  // When the book is opened with a key that passed the check: whether all lines are intact.
  virtual Verdict VerifyLines(const format::Lines& lines) const = 0;
  // The same with summary, SealedLinesSummary(lines), taken already.
  virtual Verdict VerifySummary(const format::Lines& lines, std::string_view summary) const = 0;
};

// What a strong book's seal covers besides its header: the record count and a digest of every
// line after the header. It takes no key, so it may be taken while the key is derived; nothing
// (empty) when *stop turns true before it is done.
std::string SealedLinesSummary(const format::Lines& lines, const std::atomic<bool>* stop = nullptr);

struct OpenedCipher {
  std::unique_ptr<BookCipher> cipher;  // null when the header itself is damaged or too costly
  Verdict verdict = Verdict::kDamaged;
};

// The cipher that the book with this header line asks for, its key derived from the password
// (which for a strong book takes the header's cost limits), and whether that key passes the
// header's check. Anyone can write a header, so a cost beyond CostlyKeyOf's bound is derived
// only when allowed: otherwise the verdict is kCostlyKey and nothing was derived. A header that
// cannot be one this program wrote (none at all, a record's line in its place, a strong book's
// fields under another cipher's name, a check value spelled otherwise) is kDamaged.
OpenedCipher CipherForBook(std::string_view header, std::string_view password,
                           bool allow_costly_key = false);

// The verdict on the book with this header line when known already holds its key (see
// BookCipher::DerivedFor): nothing to derive. Nothing when known is not its key.
std::optional<Verdict> KnownKeyVerdict(std::string_view header, const BookCipher& known);

// The cost of a strong book's key when it is more than four times the program's own in time or
// in memory; nothing for a cheaper one or a classic book.
std::optional<KeyCost> CostlyKeyOf(std::string_view header);

std::unique_ptr<BookCipher> MakeClassicCipher(std::string_view password);

// A strong cipher for a new book: fresh salt and identity. Its header line is NewHeader's.
// Nothing when the limits cannot be met.
struct NewStrongBook {
  std::unique_ptr<BookCipher> cipher;
  std::string header;  // the new book's header line, not yet stamped
};
std::optional<NewStrongBook> MakeStrongBook(std::string_view password, crypto::KdfLimits limits,
                                            std::string_view cap_max_len = "128");

// The cost limits of new strong books: 2 passes over 128 MiB, under 1 s to open on a loaded
// two-core machine (the moderate 3 passes over 256 MiB took over 2 s there).
crypto::KdfLimits DefaultKdfLimits();

// One record's two lines.
struct RecordLines {
  std::string header;
  std::string body;
  bool has_body = true;
};

// Re-enciphers a record's title, information and body from one cipher and place to another
// (a move, a deletion before it, a new password, an upgrade). Touches nothing but its arguments,
// so records can be re-enciphered on several threads. Nothing when a value does not open.
std::optional<RecordLines> ResealRecord(RecordLines record, const BookCipher& from,
                                        std::size_t from_index, const BookCipher& to,
                                        std::size_t to_index);
// Its parts, for re-enciphering a whole book into one buffer. plain is a buffer for the texts,
// reused from call to call; the caller wipes it. The header with its title and information
// re-enciphered:
std::optional<std::string> ResealHeader(std::string_view header, const BookCipher& from,
                                        std::size_t from_index, const BookCipher& to,
                                        std::size_t to_index, std::string& plain);
// The size of the re-enciphered body, known before it is made:
std::size_t ResealedBodySize(std::string_view header, std::size_t body_size, const BookCipher& from,
                             const BookCipher& to);
// The body re-enciphered into out (ResealedBodySize bytes); false when it does not open:
bool ResealBody(std::string_view header, std::string_view body, const BookCipher& from,
                std::size_t from_index, const BookCipher& to, std::size_t to_index, char* out,
                std::string& plain);

// The body re-enciphered and handed to out in pieces, so that neither the old text nor the new
// body is held whole where the ciphers allow; false when it does not open (out's pieces are then
// to be thrown away):
bool ResealBodyInPieces(std::string_view header, std::string_view body, const BookCipher& from,
                        std::size_t from_index, const BookCipher& to, std::size_t to_index,
                        const BookCipher::PieceSink& out);

// ResealRecord reading the record's lines where they are (they must not change meanwhile).
std::optional<RecordLines> ResealRecord(std::string_view header, std::string_view body,
                                        bool has_body, const BookCipher& from,
                                        std::size_t from_index, const BookCipher& to,
                                        std::size_t to_index);

}  // namespace vev::engine

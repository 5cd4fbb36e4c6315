// The book format's own cipher: an 8-byte key from the password, KEYHASH its fingerprint,
// values enciphered without integrity.
#include "crypto/fast_hash.h"
#include "crypto/hex16.h"
#include "crypto/mseq.h"
#include "engine/book_cipher.h"
#include "format/book_layout.h"
#include "format/field_names.h"
#include "format/line_list.h"
#include "format/tag_fields.h"

namespace vev::engine {
namespace {

// Small enough to stay in the caches between deciphering and its use.
constexpr std::size_t kPiece = 256 << 10;

class ClassicCipher final : public BookCipher {
 public:
  explicit ClassicCipher(std::string_view password) : key_(crypto::DeriveBookKey(password)) {}
  ~ClassicCipher() override { crypto::Wipe(key_); }

  BookKind Kind() const override { return BookKind::kClassic; }
  std::string KeyCheck() const override { return crypto::FastHash16Hex(key_); }
  // The key depends on the password alone.
  bool DerivedFor(std::string_view header) const override {
    return !format::IsStrongBookHeader(header);
  }
  void SealInto(std::string_view plain, std::size_t, FieldKind, char* out) const override {
    crypto::EncryptToHex(plain, key_, out);
  }
  std::size_t SealedSize(std::size_t plain_size) const override { return 2 * plain_size; }
  std::size_t PlainSize(std::size_t stored_size) const override { return stored_size / 2; }
  bool OpenInto(std::string_view stored, std::size_t, FieldKind,
                std::string& plain) const override {
    crypto::DecryptFromHex(stored, key_, plain);
    return true;
  }
  bool OpenInPieces(std::string_view stored, std::size_t, FieldKind,
                    const PieceSink& sink) const override {
    crypto::DecryptFromHexInPieces(stored, key_, kPiece, sink);
    return true;
  }
  // Every round runs over the whole text, forwards and back, so the text is gathered whole (the
  // one copy there is); its digits go out a piece at a time.
  bool SealInPieces(std::size_t plain_size, std::size_t, FieldKind, const PieceSource& source,
                    const PieceSink& out) const override {
    std::string text;
    format::ReserveInHugePages(text, plain_size);
    bool ok = source([&text](std::string_view piece) { text.append(piece); }) &&
              text.size() == plain_size;
    if (ok) {
      crypto::EncodeWithKey(text, key_);
      std::string digits;
      for (std::size_t at = 0; at < text.size(); at += kPiece) {
        crypto::StrToHex(std::string_view(text).substr(at, kPiece), digits);
        out(digits);
      }
    }
    crypto::Wipe(text);
    return ok;
  }
  bool SealsIncludedBooks() const override { return false; }
  void StampHeader(format::Lines& lines) const override {
    if (lines.empty()) return;
    lines.Set(0, Stamped(std::string(lines[0])));
  }
  std::unique_ptr<HeaderStamper> NewHeaderStamper() const override {
    // The key check is all a classic header holds of the key; the lines do not count.
    class KeyCheckStamper final : public HeaderStamper {
     public:
      explicit KeyCheckStamper(const ClassicCipher& cipher) : cipher_(cipher) {}
      void BeginLine(std::size_t) override {}
      void Add(std::string_view) override {}
      std::string Stamp(std::string header) override { return cipher_.Stamped(std::move(header)); }

     private:
      const ClassicCipher& cipher_;
    };
    return std::make_unique<KeyCheckStamper>(*this);
  }
  Verdict VerifyLines(const format::Lines&) const override { return Verdict::kOk; }
  Verdict VerifySummary(const format::Lines&, std::string_view) const override {
    return Verdict::kOk;
  }

 private:
  std::string Stamped(std::string header) const {
    format::SetTagValue(header, format::kKeyHashTag, KeyCheck());
    return header;
  }

  std::string key_;
};

}  // namespace

std::unique_ptr<BookCipher> MakeClassicCipher(std::string_view password) {
  return std::make_unique<ClassicCipher>(password);
}

}  // namespace vev::engine

// The book format's own cipher: an 8-byte key from the password, KEYHASH its fingerprint,
// values enciphered without integrity.
#include "crypto/fast_hash.h"
#include "crypto/mseq.h"
#include "engine/book_cipher.h"
#include "format/book_layout.h"
#include "format/field_names.h"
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
  bool SealsIncludedBooks() const override { return false; }
  void StampHeader(format::Lines& lines) const override {
    if (lines.empty()) return;
    std::string header(lines[0]);
    format::SetTagValue(header, format::kKeyHashTag, KeyCheck());
    lines.Set(0, std::move(header));
  }
  Verdict VerifyLines(const format::Lines&) const override { return Verdict::kOk; }

 private:
  std::string key_;
};

}  // namespace

std::unique_ptr<BookCipher> MakeClassicCipher(std::string_view password) {
  return std::make_unique<ClassicCipher>(password);
}

}  // namespace vev::engine

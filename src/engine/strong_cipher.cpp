// Strong books: a 32-byte key from the password by Argon2id with the salt and cost limits of the
// header; every title, information and body sealed by XChaCha20-Poly1305 under its own random
// nonce, bound to the book's identity, the record's place and the field's kind; the header and
// every record line sealed together in SEAL, so that changed, moved, dropped, doubled or cut
// records are found when the book is opened.
#include <atomic>
#include <charconv>

#include "crypto/hex16.h"
#include "crypto/xchacha_hex.h"
#include "engine/book_cipher.h"
#include "format/book_layout.h"
#include "format/field_names.h"
#include "format/tag_fields.h"

namespace vev::engine {
namespace {

using format::GetTagValue;

constexpr std::size_t kBookIdSize = 16;
constexpr std::size_t kCheckSize = 16;
constexpr std::size_t kHeaderSumSize = 16;
constexpr std::uint64_t kFieldKeyId = 1;
constexpr std::uint64_t kCheckKeyId = 2;

// Upper-case hexadecimal digits only, of exactly 2 * size digits.
std::optional<std::string> StrictHex(std::string_view hex, std::size_t size) {
  if (hex.size() != 2 * size) return std::nullopt;
  for (char c : hex) {
    if (!((c >= '0' && c <= '9') || (c >= 'A' && c <= 'F'))) return std::nullopt;
  }
  return crypto::HexToStr(hex);
}

std::optional<std::uint64_t> Decimal(std::string_view text) {
  std::uint64_t n = 0;
  auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), n);
  if (text.empty() || error != std::errc() || end != text.data() + text.size()) return std::nullopt;
  return n;
}

void PutU64(std::string& out, std::uint64_t n) {
  for (int i = 0; i < 8; ++i) out += static_cast<char>((n >> (8 * i)) & 0xFF);
}

std::string Without(std::string header, std::initializer_list<std::string_view> tags) {
  for (std::string_view tag : tags) format::SetTagValue(header, tag, "");
  return header;
}

// The plain checksum that tells a damaged header from a wrong password: anyone can recompute
// it, so it proves nothing against a forger; the seal does that.
std::string HeaderSum(std::string_view header) {
  return crypto::StrToHex(
      crypto::Blake2b(Without(std::string(header), {format::kHeaderSumTag}), kHeaderSumSize));
}

// Record count and a digest of every record line, each line with its length in front, taken
// line by line.
class LinesSummer {
 public:
  void BeginLine(std::size_t size) {
    std::string length;
    PutU64(length, size);
    digest_.Update(length);
    ++lines_;
  }
  void Add(std::string_view bytes) { digest_.Update(bytes); }
  // The lines given so far follow the header line.
  std::string Final() {
    std::string summary;
    PutU64(summary, format::RecordCountOf(lines_ + 1));
    return summary + digest_.Final();
  }

 private:
  crypto::Digest digest_;
  std::size_t lines_ = 0;
};

std::string LinesSummary(const format::Lines& lines, const std::atomic<bool>* stop = nullptr) {
  LinesSummer summer;
  for (std::size_t i = 1; i < lines.size(); ++i) {
    if (stop && stop->load(std::memory_order_relaxed)) return {};
    summer.BeginLine(lines[i].size());
    summer.Add(lines[i]);
  }
  return summer.Final();
}

}  // namespace

std::string SealedLinesSummary(const format::Lines& lines, const std::atomic<bool>* stop) {
  return LinesSummary(lines, stop);
}

namespace {

// What a strong book's key is derived from besides the password, as its header spells it.
struct KeyInputs {
  std::string salt;
  std::string book_id;
  crypto::KdfLimits limits;

  bool operator==(const KeyInputs& o) const {
    return salt == o.salt && book_id == o.book_id && limits.ops == o.limits.ops &&
           limits.mem == o.limits.mem;
  }
};

std::optional<KeyInputs> KeyInputsOf(std::string_view header);

class StrongCipher final : public BookCipher {
 public:
  StrongCipher(const crypto::SecureBytes& master, KeyInputs inputs)
      : field_key_(crypto::SubKey(master, kFieldKeyId)),
        check_(crypto::StrToHex(crypto::SubKey(master, kCheckKeyId).view().substr(0, kCheckSize))),
        book_id_(inputs.book_id),
        inputs_(std::move(inputs)) {}

  BookKind Kind() const override { return BookKind::kStrong; }
  std::string KeyCheck() const override { return check_; }
  bool DerivedFor(std::string_view header) const override {
    const std::optional<KeyInputs> inputs = KeyInputsOf(header);
    return inputs && *inputs == inputs_;
  }

  void SealInto(std::string_view plain, std::size_t index, FieldKind kind,
                char* out) const override {
    if (plain.empty()) return;
    // Sealed into the upper half of the result, then widened to digits in place.
    const std::size_t sealed = plain.size() + crypto::kSealOverhead;
    crypto::SealXChaCha(plain, Associated(index, kind), field_key_, out + sealed);
    crypto::WidenToHexInPlace(out, sealed);
  }
  std::size_t SealedSize(std::size_t plain_size) const override {
    return plain_size == 0 ? 0 : 2 * (plain_size + crypto::kSealOverhead);
  }
  std::size_t PlainSize(std::size_t stored_size) const override {
    return stored_size / 2 < crypto::kSealOverhead ? 0 : stored_size / 2 - crypto::kSealOverhead;
  }

  bool OpenInto(std::string_view stored, std::size_t index, FieldKind kind,
                std::string& plain) const override {
    if (stored.size() / 2 < crypto::kSealOverhead) {
      plain.clear();
      return stored.empty();
    }
    // Not cleared first: a buffer reused from record to record is then not filled with zeros
    // before every text is written over it.
    plain.resize(stored.size() / 2 - crypto::kSealOverhead);
    if (OpenHex(stored, index, kind, plain.data())) return true;
    plain.clear();
    return false;
  }

  bool OpenInPieces(std::string_view stored, std::size_t index, FieldKind kind,
                    const PieceSink& sink) const override {
    if (stored.empty()) return true;
    if (stored.size() / 2 < crypto::kSealOverhead) return false;
    const std::size_t size = stored.size() / 2 - crypto::kSealOverhead;
    if (size >= kWholeBelow) return OpenHexInPieces(stored, index, kind, sink);
    // A smaller text goes whole to memory that comes in whole huge pages, and is wiped there.
    format::LineBuffer plain(size);
    const bool opened = OpenHex(stored, index, kind, plain.data());
    if (opened) sink(std::string_view(plain.data(), size));
    crypto::WipeBytes(plain.data(), size);
    return opened;
  }

  bool SealInPieces(std::size_t plain_size, std::size_t index, FieldKind kind,
                    const PieceSource& source, const PieceSink& out) const override {
    std::uint64_t given = 0;
    if (plain_size == 0) {
      return source([&given](std::string_view piece) { given += piece.size(); }) && given == 0;
    }
    const std::string nonce = crypto::RandomBytes(crypto::kNonceSize);
    crypto::XChaChaHexSealer sealer(reinterpret_cast<const unsigned char*>(nonce.data()),
                                    Associated(index, kind), field_key_, out);
    if (!source([&sealer](std::string_view piece) { sealer.Add(piece); }) ||
        sealer.Size() != plain_size) {
      return false;
    }
    sealer.Finish();
    return true;
  }

  bool SealsIncludedBooks() const override { return true; }

  void StampHeader(format::Lines& lines) const override {
    if (lines.empty()) return;
    SealStamper stamper(*this);
    for (std::size_t i = 1; i < lines.size(); ++i) {
      stamper.BeginLine(lines[i].size());
      stamper.Add(lines[i]);
    }
    lines.Set(0, stamper.Stamp(std::string(lines[0])));
  }

  std::unique_ptr<HeaderStamper> NewHeaderStamper() const override {
    return std::make_unique<SealStamper>(*this);
  }

  Verdict VerifyLines(const format::Lines& lines) const override {
    return VerifySummary(lines, LinesSummary(lines));
  }

  Verdict VerifySummary(const format::Lines& lines, std::string_view lines_summary) const override {
    if (lines.size() % 2 == 0) return Verdict::kDamaged;
    const std::string_view header = lines[0];
    const std::string seal_digits = GetTagValue(header, format::kSealTag);
    const std::string sealed = crypto::HexToStr(seal_digits);
    std::string summary;
    // The seal's digits are outside what it seals: only the spelling written is taken.
    if (crypto::StrToHex(sealed) != seal_digits ||
        !crypto::OpenXChaCha(
            sealed, Without(std::string(header), {format::kSealTag, format::kHeaderSumTag}),
            field_key_, summary) ||
        !crypto::EqualInConstantTime(summary, lines_summary)) {
      return Verdict::kDamaged;
    }
    return Verdict::kOk;
  }

 private:
  // Texts from this size on are opened in pieces, each small enough to stay in the caches
  // between deciphering and its use.
  static constexpr std::size_t kWholeBelow = 1 << 20;
  static constexpr std::size_t kPiece = 256 << 10;

  // The key check and the seal over the record lines heard, the last with its plain checksum.
  class SealStamper final : public HeaderStamper {
   public:
    explicit SealStamper(const StrongCipher& cipher) : cipher_(cipher) {}
    void BeginLine(std::size_t size) override { summer_.BeginLine(size); }
    void Add(std::string_view bytes) override { summer_.Add(bytes); }
    std::string Stamp(std::string header) override {
      format::SetTagValue(header, format::kKeyHashTag, cipher_.check_);
      format::SetTagValue(header, format::kSealTag, "");
      format::SetTagValue(header, format::kHeaderSumTag, "");
      std::string sealed;
      crypto::SealXChaCha(summer_.Final(), header, cipher_.field_key_, sealed);
      format::SetTagValue(header, format::kSealTag, crypto::StrToHex(sealed));
      format::SetTagValue(header, format::kHeaderSumTag, HeaderSum(header));
      return header;
    }

   private:
    const StrongCipher& cipher_;
    LinesSummer summer_;
  };

  // A sealed value's parts as stored in hexadecimal digits: the nonce and tag decoded, the
  // ciphertext's digits between them.
  struct HexSealed {
    unsigned char nonce[crypto::kNonceSize];
    unsigned char tag[crypto::kTagSize];
    std::string_view text;

    explicit HexSealed(std::string_view stored) {
      constexpr std::size_t kNonceDigits = 2 * crypto::kNonceSize;
      constexpr std::size_t kTagDigits = 2 * crypto::kTagSize;
      const std::size_t digits = stored.size() / 2 * 2;
      crypto::HexToBytes(stored.substr(0, kNonceDigits), reinterpret_cast<char*>(nonce));
      crypto::HexToBytes(stored.substr(digits - kTagDigits, kTagDigits),
                         reinterpret_cast<char*>(tag));
      text = stored.substr(kNonceDigits, digits - kNonceDigits - kTagDigits);
    }
  };

  bool OpenHexInPieces(std::string_view stored, std::size_t index, FieldKind kind,
                       const PieceSink& sink) const {
    const HexSealed sealed(stored);
    return crypto::OpenXChaChaHexInPieces(sealed.nonce, sealed.text, sealed.tag,
                                          Associated(index, kind), field_key_, kPiece, sink);
  }

  // Opens the sealed value given in hexadecimal digits straight into out (as many bytes as the
  // text has): the digits of the ciphertext are decoded there and deciphered in place.
  bool OpenHex(std::string_view stored, std::size_t index, FieldKind kind, char* out) const {
    const HexSealed sealed(stored);
    return crypto::OpenXChaChaHex(sealed.nonce, sealed.text, out, sealed.tag,
                                  Associated(index, kind), field_key_);
  }

  std::string Associated(std::size_t index, FieldKind kind) const {
    std::string ad = book_id_;
    PutU64(ad, index);
    ad += static_cast<char>(kind);
    return ad;
  }

  crypto::SecureBytes field_key_;
  std::string check_;
  std::string book_id_;
  KeyInputs inputs_;
};

std::string DecimalText(std::uint64_t n) {
  return std::to_string(n);
}

// Deriving the program's own key takes about this long on an ordinary two-core machine.
constexpr double kOwnKeySeconds = 0.6;
constexpr std::uint64_t kCostlyFactor = 4;

bool HasField(std::string_view header, std::string_view tag) {
  return header.find("<" + std::string(tag) + ">") != std::string_view::npos;
}

// A first line that no book of either kind has: none, a record's line (the book's header was
// cut off), or a strong book's fields without the strong cipher's name.
bool IsDamagedClassicHeader(std::string_view header) {
  if (header.empty()) return true;
  if (!HasField(header, format::kKeyHashTag) &&
      (HasField(header, format::kCapTag) || HasField(header, format::kTypeTag))) {
    return true;
  }
  for (std::string_view tag : {format::kKdfSaltTag, format::kKdfOpsTag, format::kKdfMemTag,
                               format::kBookIdTag, format::kSealTag, format::kHeaderSumTag}) {
    if (HasField(header, tag)) return true;
  }
  return false;
}

}  // namespace

crypto::KdfLimits DefaultKdfLimits() {
  return {2, std::uint64_t{128} << 20};
}

std::optional<NewStrongBook> MakeStrongBook(std::string_view password, crypto::KdfLimits limits,
                                            std::string_view cap_max_len) {
  const std::string salt = crypto::RandomBytes(crypto::kSaltSize);
  const std::string book_id = crypto::RandomBytes(kBookIdSize);
  std::optional<crypto::SecureBytes> master = crypto::DeriveKeyArgon2id(password, salt, limits);
  if (!master) return std::nullopt;
  auto cipher = std::make_unique<StrongCipher>(*master, KeyInputs{salt, book_id, limits});
  const std::string salt_hex = crypto::StrToHex(salt);
  const std::string ops = DecimalText(limits.ops);
  const std::string mem = DecimalText(limits.mem);
  const std::string id_hex = crypto::StrToHex(book_id);
  const std::string check = cipher->KeyCheck();
  std::string header = format::NewStrongBookHeader({.kdf_salt = salt_hex,
                                                    .kdf_ops = ops,
                                                    .kdf_mem = mem,
                                                    .book_id = id_hex,
                                                    .key_check = check,
                                                    .cap_max_len = cap_max_len});
  return NewStrongBook{std::move(cipher), std::move(header)};
}

namespace {

// The key inputs of a header that this program could have written; nothing for a damaged one.
std::optional<KeyInputs> KeyInputsOf(std::string_view header) {
  const std::optional<std::string> salt =
      StrictHex(GetTagValue(header, format::kKdfSaltTag), crypto::kSaltSize);
  const std::optional<std::string> book_id =
      StrictHex(GetTagValue(header, format::kBookIdTag), kBookIdSize);
  const std::optional<std::uint64_t> ops = Decimal(GetTagValue(header, format::kKdfOpsTag));
  const std::optional<std::uint64_t> mem = Decimal(GetTagValue(header, format::kKdfMemTag));
  const bool check_spelled = ops && mem &&
                             StrictHex(GetTagValue(header, format::kKeyHashTag), kCheckSize) &&
                             DecimalText(*ops) == GetTagValue(header, format::kKdfOpsTag) &&
                             DecimalText(*mem) == GetTagValue(header, format::kKdfMemTag);
  if (!format::IsStrongBookHeader(header) ||
      GetTagValue(header, format::kHeaderSumTag) != HeaderSum(header) || !salt || !book_id ||
      !ops || !mem || !check_spelled || !crypto::IsSaneKdfLimits({*ops, *mem})) {
    return std::nullopt;
  }
  return KeyInputs{*salt, *book_id, {*ops, *mem}};
}

OpenedCipher StrongCipherForBook(std::string_view header, std::string_view password,
                                 bool allow_costly_key) {
  OpenedCipher opened;
  std::optional<KeyInputs> inputs = KeyInputsOf(header);
  if (!inputs) return opened;
  if (!allow_costly_key && CostlyKeyOf(header)) {
    opened.verdict = Verdict::kCostlyKey;
    return opened;
  }
  std::optional<crypto::SecureBytes> master =
      crypto::DeriveKeyArgon2id(password, inputs->salt, inputs->limits);
  if (!master) return opened;
  opened.cipher = std::make_unique<StrongCipher>(*master, std::move(*inputs));
  const bool passes = crypto::EqualInConstantTime(opened.cipher->KeyCheck(),
                                                  GetTagValue(header, format::kKeyHashTag));
  opened.verdict = passes ? Verdict::kOk : Verdict::kWrongKey;
  return opened;
}

}  // namespace

OpenedCipher CipherForBook(std::string_view header, std::string_view password,
                           bool allow_costly_key) {
  if (format::IsStrongBookHeader(header)) {
    return StrongCipherForBook(header, password, allow_costly_key);
  }
  OpenedCipher opened;
  if (IsDamagedClassicHeader(header)) return opened;
  opened.cipher = MakeClassicCipher(password);
  opened.verdict = GetTagValue(header, format::kKeyHashTag) == opened.cipher->KeyCheck()
                       ? Verdict::kOk
                       : Verdict::kWrongKey;
  return opened;
}

std::optional<Verdict> KnownKeyVerdict(std::string_view header, const BookCipher& known) {
  if (!known.DerivedFor(header)) return std::nullopt;
  if (!format::IsStrongBookHeader(header) && IsDamagedClassicHeader(header)) {
    return Verdict::kDamaged;
  }
  const bool passes =
      crypto::EqualInConstantTime(known.KeyCheck(), GetTagValue(header, format::kKeyHashTag));
  return passes ? Verdict::kOk : Verdict::kWrongKey;
}

std::optional<KeyCost> CostlyKeyOf(std::string_view header) {
  if (!format::IsStrongBookHeader(header)) return std::nullopt;
  const std::optional<std::uint64_t> ops = Decimal(GetTagValue(header, format::kKdfOpsTag));
  const std::optional<std::uint64_t> mem = Decimal(GetTagValue(header, format::kKdfMemTag));
  if (!ops || !mem || !crypto::IsSaneKdfLimits({*ops, *mem})) return std::nullopt;
  const crypto::KdfLimits own = DefaultKdfLimits();
  // Time grows with passes times memory; both stay far below 2^64 for sane limits.
  const double work = static_cast<double>(*ops) * static_cast<double>(*mem);
  const double own_work = static_cast<double>(own.ops) * static_cast<double>(own.mem);
  if (*mem <= kCostlyFactor * own.mem && work <= kCostlyFactor * own_work) return std::nullopt;
  return KeyCost{kOwnKeySeconds * work / own_work, *mem >> 20};
}

}  // namespace vev::engine

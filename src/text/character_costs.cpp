#include "text/character_costs.h"

#include <array>
#include <cstddef>
#include <string_view>

#include "text/big5_table.h"
#include "text/character_costs_table.h"
#include "text/gb_codec.h"

namespace vev::text {
namespace {

// Costs of the characters Chinese text seldom shows, by kind; a character seen in the catalogs
// costs what its share there says.
namespace bits {
constexpr std::uint8_t kAscii = 6;
constexpr std::uint8_t kControl = 24;
constexpr std::uint8_t kNever = 32;  // NUL, C1 controls, surrogates, noncharacters
constexpr std::uint8_t kLatinAlone = 20;
constexpr std::uint8_t kLatinInWord = 8;
constexpr std::uint8_t kLatinSignBesideAscii = 14;
constexpr std::uint8_t kPhonetic = 22;
constexpr std::uint8_t kCombining = 28;
constexpr std::uint8_t kGreek = 18;
constexpr std::uint8_t kCyrillic = 20;
constexpr std::uint8_t kOtherScript = 26;
constexpr std::uint8_t kPunctuation = 16;
constexpr std::uint8_t kSymbol = 18;
constexpr std::uint8_t kRadical = 22;
constexpr std::uint8_t kKana = 20;
constexpr std::uint8_t kHangul = 24;
constexpr std::uint8_t kCjkSymbol = 20;
constexpr std::uint8_t kPrivateUse = 30;
constexpr std::uint8_t kPresentation = 26;
constexpr std::uint8_t kEmoji = 18;
// Ideographs by the character sets that hold them: GB2312's first level, its second level or
// BIG5's common characters, BIG5's other characters, the rest of GBK, and none of them.
constexpr std::uint8_t kHanCommon = 18;
constexpr std::uint8_t kHanSecondLevel = 19;
constexpr std::uint8_t kHanBig5Rare = 20;
constexpr std::uint8_t kHanGbkRare = 22;
constexpr std::uint8_t kHanOther = 24;
}  // namespace bits

bool IsHan(char32_t cp) {
  return (cp >= 0x4E00 && cp <= 0x9FFF) || (cp >= 0x3400 && cp <= 0x4DBF) ||
         (cp >= 0xF900 && cp <= 0xFAFF);
}

// The cost of a character by its kind alone.
std::uint8_t KindCost(char32_t cp) {
  struct Range {
    char32_t end;  // first code point past the range
    std::uint8_t bits;
  };
  static constexpr Range kRanges[] = {
      {0xA0, bits::kNever},          {0x250, bits::kLatinAlone},    {0x300, bits::kPhonetic},
      {0x370, bits::kCombining},     {0x400, bits::kGreek},         {0x530, bits::kCyrillic},
      {0x1E00, bits::kOtherScript},  {0x1F00, bits::kLatinAlone},   {0x2000, bits::kOtherScript},
      {0x2070, bits::kPunctuation},  {0x2E80, bits::kSymbol},       {0x3000, bits::kRadical},
      {0x3040, bits::kPunctuation},  {0x3100, bits::kKana},         {0x3130, bits::kKana},
      {0x3190, bits::kHangul},       {0x3400, bits::kCjkSymbol},    {0x4DC0, bits::kHanOther},
      {0x4E00, bits::kCjkSymbol},    {0xA000, bits::kHanOther},     {0xAC00, bits::kOtherScript},
      {0xD7B0, bits::kHangul},       {0xE000, bits::kNever},        {0xF900, bits::kPrivateUse},
      {0xFB00, bits::kHanOther},     {0xFE30, bits::kPresentation}, {0xFE70, bits::kCjkSymbol},
      {0xFF00, bits::kPresentation}, {0xFF61, bits::kPunctuation},  {0xFFA0, bits::kKana},
      {0xFFF0, bits::kPunctuation},  {0x10000, bits::kNever},       {0x1F000, bits::kOtherScript},
      {0x1FB00, bits::kEmoji},       {0x20000, bits::kOtherScript}, {0x40000, bits::kHanOther},
      {0xF0000, bits::kOtherScript}, {0x110000, bits::kPrivateUse},
  };
  if (cp < 0x80) {
    if (cp == 0) return bits::kNever;
    const bool printable = (cp >= 0x20 && cp < 0x7F) || cp == '\t' || cp == '\n' || cp == '\r';
    return printable ? bits::kAscii : bits::kControl;
  }
  for (const Range& range : kRanges) {
    if (cp < range.end) return range.bits;
  }
  return bits::kNever;
}

// The costs of the basic multilingual plane, built at first use: each character's kind, the
// ideographs graded by the character sets that hold them, then the characters the catalogs show.
class CostTable {
 public:
  CostTable() {
    for (char32_t cp = 0; cp < kPlane; ++cp) costs_[cp] = KindCost(cp);
    GradeIdeographs();
    for (std::size_t i = 0; i < character_costs::kSeenCount; ++i) {
      const character_costs::Entry& e = character_costs::kSeen[i];
      if (e.code_point < kPlane) costs_[e.code_point] = e.bits;
    }
  }

  std::uint8_t Of(char32_t cp) const { return cp < kPlane ? costs_[cp] : KindCost(cp); }

 private:
  static constexpr char32_t kPlane = 0x10000;

  void Grade(char32_t cp, std::uint8_t bits) {
    if (cp < kPlane && IsHan(cp) && bits < costs_[cp]) costs_[cp] = bits;
  }

  void GradeIdeographs() {
    for (int lead = 0x81; lead <= 0xFE; ++lead) {
      for (int trail = 0x40; trail <= 0xFE; ++trail) {
        const char pair[] = {static_cast<char>(lead), static_cast<char>(trail)};
        const std::string_view bytes(pair, 2);
        const bool gb2312 = trail >= 0xA1;
        std::uint8_t bits = bits::kHanGbkRare;
        if (gb2312 && lead >= 0xB0 && lead <= 0xD7) bits = bits::kHanCommon;
        if (gb2312 && lead >= 0xD8 && lead <= 0xF7) bits = bits::kHanSecondLevel;
        if (const GbChar gb = CharAt(bytes, 0); gb.length == 2) Grade(gb.code_point, bits);
        const Big5Char big5 = Big5CharAt(bytes, 0);
        if (big5.length != 2) continue;
        const int code = lead << 8 | trail;
        Grade(big5.code_point,
              code >= 0xA440 && code <= 0xC67E ? bits::kHanSecondLevel : bits::kHanBig5Rare);
      }
    }
  }

  std::array<std::uint8_t, kPlane> costs_;
};

const CostTable& Costs() {
  static const CostTable table;
  return table;
}

bool IsAsciiLetter(char32_t c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
}
bool IsPrintableAscii(char32_t c) {
  return c >= 0x20 && c < 0x7F;
}

// The Latin-1 and Latin Extended characters and the Vietnamese letters, whose cost depends on
// their neighbours.
bool IsLatin(char32_t cp) {
  return (cp >= 0xA0 && cp < 0x250) || (cp >= 0x1E00 && cp < 0x1F00);
}
// Latin-1's signs: the no-break space, © « ° and the like, × and ÷.
bool IsLatinSign(char32_t cp) {
  return (cp >= 0xA0 && cp < 0xC0) || cp == 0xD7 || cp == 0xF7;
}

}  // namespace

void TextCost::Add(char32_t code_point) {
  if (has_pending_) Settle(code_point);
  if (IsLatin(code_point)) {
    pending_ = code_point;
    has_pending_ = true;
    return;
  }
  bits_ += Costs().Of(code_point);
  before_ = code_point;
}

std::uint64_t TextCost::Bits() {
  if (has_pending_) Settle(0);
  return bits_;
}

void TextCost::Settle(char32_t next) {
  const char32_t cp = pending_;
  std::uint8_t bits = Costs().Of(cp);
  if (IsLatinSign(cp)) {
    const bool beside_ascii = IsPrintableAscii(before_) || IsPrintableAscii(next);
    bits = beside_ascii ? std::min(bits, bits::kLatinSignBesideAscii)
                        : std::max(bits, bits::kLatinAlone);
  } else {
    const bool in_word = IsAsciiLetter(before_) || IsAsciiLetter(next);
    bits = in_word ? std::min(bits, bits::kLatinInWord) : std::max(bits, bits::kLatinAlone);
  }
  bits_ += bits;
  before_ = cp;
  has_pending_ = false;
}

}  // namespace vev::text

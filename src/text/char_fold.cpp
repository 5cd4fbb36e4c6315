#include "text/char_fold.h"

#include <algorithm>
#include <string>
#include <string_view>
#include <vector>

#include "text/gb_codec.h"
#include "text/opencc_tables.h"

namespace vev::text {
namespace {

constexpr char32_t kFullWidthFirst = 0xFF01;  // ！, then the ASCII letters up to ～ in order
constexpr char32_t kFullWidthLast = 0xFF5E;
constexpr char32_t kFullWidthOffset = 0xFF01 - 0x21;

char32_t LowerLatin(char32_t c) {
  if ((c >= 'A' && c <= 'Z') || (c >= 0xFF21 && c <= 0xFF3A)) return c + 0x20;
  return c;
}

// The code point of a UTF-8 text holding exactly one character that book bytes can hold; 0
// otherwise.
char32_t SoleCodePoint(std::string_view utf8) {
  const std::string bytes = BytesFromUtf8(utf8);
  if (bytes.empty() || Utf8FromBytes(bytes) != utf8) return 0;
  const GbChar c = CharAt(bytes, 0);
  if (c.length != bytes.size()) return 0;
  return c.code_point;
}

// The one-character entries of an OpenCC character table, each key with every one of its
// candidates: simplified to traditional lists several forms for one character (复: 復 複 覆),
// and each is a form a search for the key must find.
template <typename F>
void ForEachCharacterPair(const char* table_file, F&& pair) {
  ForEachTableEntry(table_file, [&](std::string_view key, const std::vector<std::string>& values) {
    const char32_t k = SoleCodePoint(key);
    if (k == 0) return;
    for (const std::string& value : values) {
      if (const char32_t v = SoleCodePoint(value); v != 0 && v != k) pair(k, v);
    }
  });
}

// Union-find over code points; each group's key is its smallest member.
class Groups {
 public:
  void Join(char32_t a, char32_t b) {
    a = Root(a);
    b = Root(b);
    if (a != b) parent_[std::max(a, b)] = std::min(a, b);
  }
  char32_t Root(char32_t c) {
    auto it = parent_.find(c);
    if (it == parent_.end()) {
      parent_.emplace(c, c);
      return c;
    }
    while (it->second != c) {
      const auto up = parent_.find(it->second);
      it->second = up->second;  // path halving
      c = it->second;
      it = parent_.find(c);
    }
    return c;
  }
  std::unordered_map<char32_t, char32_t> Keys() {
    std::unordered_map<char32_t, char32_t> keys;
    std::vector<char32_t> members;
    for (const auto& [c, ignored] : parent_) members.push_back(c);
    for (const char32_t c : members) {
      if (const char32_t root = Root(c); root != c) keys.emplace(c, root);
    }
    return keys;
  }

 private:
  std::unordered_map<char32_t, char32_t> parent_;
};

}  // namespace

const CharFold& CharFold::Get() {
  static const CharFold fold(/*variants=*/true);
  return fold;
}

const CharFold& CharFold::Get(FindOptions options) {
  if (options.variants) return Get();
  static const CharFold fold(/*variants=*/false);
  return fold;
}

CharFold::CharFold(bool variants) {
  if (variants) JoinVariants();
  for (unsigned b = 0; b < 0x80; ++b) {
    ascii_[0][b] = b;
    ascii_[1][b] = LowerLatin(b);
  }
  for (std::size_t t = 0; t < two_byte_.size(); ++t) {
    const FindOptions options{.case_sensitive = (t & 1) == 0, .variants = (t & 2) != 0};
    // Without the variants only their two tables are of use.
    if (options.variants && !variants) continue;
    std::vector<char32_t>& keys = two_byte_[t];
    keys.assign(kTwoByteCount, kNotOneCharacter);
    for (unsigned lead = 0x81; lead <= 0xFE; ++lead) {
      for (unsigned trail = 0x40; trail <= 0xFE; ++trail) {
        const char pair[2] = {static_cast<char>(lead), static_cast<char>(trail)};
        const GbChar c = CharAt(std::string_view(pair, 2), 0);
        if (c.length != 2) continue;
        keys[TwoByteIndex(static_cast<unsigned char>(lead), static_cast<unsigned char>(trail))] =
            Key(c.code_point, options);
      }
    }
  }
}

// Characters that OpenCC's tables turn into each other, either way and with every candidate,
// become one group: simplified and traditional forms, and the Taiwan forms (着 is written 著
// there); a missing table leaves the characters apart.
void CharFold::JoinVariants() {
  Groups groups;
  for (const char* table : {"TSCharacters.ocd2", "STCharacters.ocd2", "TWVariants.ocd2"}) {
    try {
      ForEachCharacterPair(table, [&](char32_t a, char32_t b) { groups.Join(a, b); });
    } catch (...) {
    }
  }
  variant_of_ = groups.Keys();
}

// ASCII and two-byte characters come from the tables. Others can have a key only as the key
// itself (a four-byte character, or a byte that does not decode), a member of its variant group
// or a full-width form (＄ has no two-byte form).
std::vector<std::string> CharFold::FormsOf(char32_t key, FindOptions options) const {
  std::vector<std::string> forms;
  const char32_t* ascii = AsciiKeys(options);
  for (unsigned b = 0; b < 0x80; ++b) {
    if (ascii[b] == key) forms.emplace_back(1, static_cast<char>(b));
  }
  const char32_t* two = TwoByteKeys(options);
  for (unsigned lead = 0x81; lead <= 0xFE; ++lead) {
    for (unsigned trail = 0x40; trail <= 0xFE; ++trail) {
      if (two[TwoByteIndex(static_cast<unsigned char>(lead), static_cast<unsigned char>(trail))] ==
          key) {
        forms.push_back({static_cast<char>(lead), static_cast<char>(trail)});
      }
    }
  }
  std::vector<char32_t> candidates = {key};
  if (options.variants) {
    for (const auto& [member, root] : variant_of_) candidates.push_back(member);
    for (char32_t c = kFullWidthFirst; c <= kFullWidthLast; ++c) candidates.push_back(c);
  }
  for (const char32_t c : candidates) {
    if (c < 0x80 || Key(c, options) != key) continue;
    const std::u16string utf16 =
        c < 0x10000 ? std::u16string(1, static_cast<char16_t>(c))
                    : std::u16string{static_cast<char16_t>(0xD800 + ((c - 0x10000) >> 10)),
                                     static_cast<char16_t>(0xDC00 + ((c - 0x10000) & 0x3FF))};
    std::string bytes = BytesFromUtf16(utf16);
    if (bytes.size() == 2 || (bytes.size() == 1 && c < 0x10FF00)) continue;  // in the tables
    const GbChar read = CharAt(bytes, 0);
    if (read.code_point == c && read.length == bytes.size()) forms.push_back(std::move(bytes));
  }
  return forms;
}

char32_t CharFold::Key(char32_t code_point, FindOptions options) const {
  char32_t key = code_point;
  if (options.variants) {
    if (key >= kFullWidthFirst && key <= kFullWidthLast) {
      key -= kFullWidthOffset;
    } else if (const auto it = variant_of_.find(key); it != variant_of_.end()) {
      key = it->second;
    }
  }
  return options.case_sensitive ? key : LowerLatin(key);
}

}  // namespace vev::text

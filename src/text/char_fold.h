#pragma once

#include <array>
#include <cassert>
#include <cstddef>
#include <string>
#include <unordered_map>
#include <vector>

namespace vev::text {

// Which characters count as the same when finding text.
struct FindOptions {
  bool case_sensitive = false;  // off: Latin letters match whatever their case
  bool variants = true;         // on: simplified and traditional forms, full- and half-width ASCII
};

// Every character of a book text folds to a key; two characters match when their keys are equal.
// A key is a code point as the codec reads the bytes (a byte that does not decode keeps its own
// private-use one, so it only ever matches itself). Built once, on first use, from OpenCC's
// character tables; without them variants fold only full-width ASCII.
class CharFold {
 public:
  // Returned by TwoByteKeys for a lead and trail byte that the codec does not read as one
  // character: the lead byte is then a character of its own.
  static constexpr char32_t kNotOneCharacter = 0xFFFFFFFF;

  static const CharFold& Get();
  // The same when options ask for variants; otherwise one built without OpenCC's tables, which
  // such a search never looks at, so that it does not wait for them to load.
  static const CharFold& Get(FindOptions options);

  // Keys of the two-byte characters, indexed by TwoByteIndex(lead, trail).
  const char32_t* TwoByteKeys(FindOptions options) const {
    assert(!two_byte_[TableOf(options)].empty() && "a fold without variants has no such table");
    return two_byte_[TableOf(options)].data();
  }
  static std::size_t TwoByteIndex(unsigned char lead, unsigned char trail) {
    return static_cast<std::size_t>(lead - 0x81) * kTrailSpan + (trail - 0x40);
  }
  // Keys of ASCII bytes.
  const char32_t* AsciiKeys(FindOptions options) const {
    return ascii_[options.case_sensitive ? 0 : 1].data();
  }
  // The key of any code point.
  char32_t Key(char32_t code_point, FindOptions options) const;

  // The bytes of every character whose key is `key`: ASCII, two- and four-byte characters.
  std::vector<std::string> FormsOf(char32_t key, FindOptions options) const;

  // The number of characters whose variant key is not themselves (for tests and curiosity).
  std::size_t VariantCount() const { return variant_of_.size(); }

 private:
  static constexpr std::size_t kTrailSpan = 0xFE - 0x40 + 1;
  static constexpr std::size_t kTwoByteCount = 126 * kTrailSpan;

  explicit CharFold(bool variants);
  void JoinVariants();
  static std::size_t TableOf(FindOptions options) {
    return (options.variants ? 2 : 0) + (options.case_sensitive ? 0 : 1);
  }

  std::unordered_map<char32_t, char32_t> variant_of_;
  std::array<std::vector<char32_t>, 4> two_byte_;
  std::array<std::array<char32_t, 0x80>, 2> ascii_{};
};

}  // namespace vev::text

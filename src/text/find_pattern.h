#pragma once

#include <cstddef>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "text/char_fold.h"

namespace vev::text {

// Where a pattern was found: a byte offset into the searched text and the number of bytes it
// covers there (which may differ from the pattern's: ＡＢ matches AB).
struct TextMatch {
  std::size_t offset = 0;
  std::size_t length = 0;
  friend bool operator==(const TextMatch&, const TextMatch&) = default;
};

// A literal text to find in book texts (GBK bytes, read as the codec reads them). A match covers
// whole characters: it never starts or ends inside a two- or four-byte character, so "@" is not
// found in 丂 (81 40). Characters match when CharFold gives them the same key. An empty pattern
// matches nothing. Copies are cheap enough to hand to another thread.
class FindPattern {
 public:
  FindPattern() = default;
  FindPattern(std::string_view pattern, FindOptions options);

  bool empty() const { return keys_.empty(); }
  FindOptions options() const { return options_; }

  [[nodiscard]] std::optional<TextMatch> FindFirst(std::string_view text) const;
  // Every match from left to right; each starts after the end of the one before.
  [[nodiscard]] std::vector<TextMatch> FindAll(std::string_view text) const;
  // Calls found for each match of FindAll in turn until it returns false.
  void ForEach(std::string_view text, const std::function<bool(const TextMatch&)>& found) const;

 private:
  template <typename Found>
  void Scan(std::string_view text, Found&& found) const;

  FindOptions options_;
  std::vector<char32_t> keys_;
  // The bytes of every character that matches the pattern's first one, grouped by their first
  // two bytes (a one-byte form has only one).
  struct Form {
    unsigned char first;
    int second;  // -1 for a one-byte form
    std::string bytes;
  };
  std::vector<Form> first_forms_;
};

}  // namespace vev::text

#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace opencc {
class Converter;
}

namespace vev::text {

// The conversion of one of OpenCC's configurations ("s2t.json") whose form is the usual one: the
// text cut by longest match against a phrase table, then each piece mapped by that table and
// then a table of single characters. It gives what OpenCC gives, from the same tables, but looks
// phrases up in a trie of code points held in plain arrays, several times faster than OpenCC's
// compressed tries, and it is safe to use from several threads at once.
class DictionaryConverter {
 public:
  // Nothing when the configuration cannot be loaded or has another form.
  static std::unique_ptr<const DictionaryConverter> FromConfig(const char* config);
  // The same from a configuration OpenCC has loaded; nothing when it has another form.
  static std::unique_ptr<const DictionaryConverter> FromConverter(
      const opencc::Converter& converter);

  // `utf8` must be well-formed UTF-8; it is converted up to its end, NULs included.
  [[nodiscard]] std::string Convert(std::string_view utf8) const;
  void AppendConverted(std::string_view utf8, std::string& out) const;

 private:
  static constexpr std::uint32_t kNone = 0xFFFFFFFF;
  static constexpr std::size_t kBmp = 0x10000;

  DictionaryConverter() = default;
  void AddPhrase(std::string_view key, std::string_view value);
  bool AddCharacter(std::string_view key, std::string_view value);
  std::uint32_t AddValue(std::string_view value);
  std::uint32_t Child(std::uint32_t node, char32_t cp) const;
  std::uint32_t AddChild(std::uint32_t node, char32_t cp);
  void Grow();
  std::uint32_t CharacterValue(char32_t cp) const;
  void AppendValue(std::uint32_t value, std::string& out) const;

  // Trie of the phrase table: node 0 is the root; each node's value, or kNone.
  std::vector<std::uint32_t> node_value_{kNone};
  // Children of the root for code points below 0x10000, 0 for none (the root is nobody's child).
  std::vector<std::uint32_t> first_ = std::vector<std::uint32_t>(kBmp, 0);
  // The other children, by parent and code point, in a table of open addressing.
  struct Slot {
    std::uint64_t key = ~std::uint64_t{0};
    std::uint32_t node = 0;
  };
  std::vector<Slot> slots_ = std::vector<Slot>(1024);
  std::size_t used_slots_ = 0;
  // The character table: values of code points below 0x10000, and of the others.
  std::vector<std::uint32_t> character_value_ = std::vector<std::uint32_t>(kBmp, kNone);
  std::unordered_map<char32_t, std::uint32_t> supplementary_value_;
  // All values, one after another, and where each begins (one past the last, the end).
  std::string values_;
  std::vector<std::uint32_t> value_start_{0};
};

}  // namespace vev::text

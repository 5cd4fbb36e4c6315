#include "text/dictionary_converter.h"

#include <cassert>
#include <list>
#include <opencc/Config.hpp>
#include <opencc/Conversion.hpp>
#include <opencc/ConversionChain.hpp>
#include <opencc/Converter.hpp>
#include <opencc/DictGroup.hpp>
#include <opencc/Lexicon.hpp>
#include <opencc/MaxMatchSegmentation.hpp>
#include <string>
#include <vector>

namespace vev::text {
namespace {

// The code point at `p` and its length, read as OpenCC reads it: the lead byte tells the length.
std::size_t ReadChar(const unsigned char* p, std::size_t n, char32_t& cp) {
  const unsigned char b = p[0];
  std::size_t len = b < 0x80 ? 1 : b < 0xE0 ? 2 : b < 0xF0 ? 3 : 4;
  if (len > n) len = n;
  cp = len == 1 ? b : b & (0x7F >> len);
  for (std::size_t i = 1; i < len; ++i) cp = cp << 6 | (p[i] & 0x3F);
  return len;
}

// The code point of a text of exactly one character, or nothing.
bool SoleChar(std::string_view s, char32_t& cp) {
  if (s.empty()) return false;
  return ReadChar(reinterpret_cast<const unsigned char*>(s.data()), s.size(), cp) == s.size();
}

bool SameKeys(const opencc::Lexicon& a, const opencc::Lexicon& b) {
  if (a.Length() != b.Length()) return false;
  for (std::size_t i = 0; i < a.Length(); ++i) {
    if (a.At(i)->Key() != b.At(i)->Key()) return false;
  }
  return true;
}

std::uint64_t SlotKey(std::uint32_t node, char32_t cp) {
  return std::uint64_t{node} << 21 | cp;
}

std::size_t SlotIndex(std::uint64_t key, std::size_t mask) {
  return static_cast<std::size_t>((key * 0x9E3779B97F4A7C15ULL) >> 32) & mask;
}

}  // namespace

std::unique_ptr<const DictionaryConverter> DictionaryConverter::FromConfig(const char* config) {
  try {
    opencc::Config loader;
    return FromConverter(*loader.NewFromFile(config));
  } catch (...) {
    return nullptr;
  }
}

std::unique_ptr<const DictionaryConverter> DictionaryConverter::FromConverter(
    const opencc::Converter& converter) {
  try {
    const auto* segmentation =
        dynamic_cast<const opencc::MaxMatchSegmentation*>(converter.GetSegmentation().get());
    const std::list<opencc::ConversionPtr> conversions =
        converter.GetConversionChain()->GetConversions();
    if (segmentation == nullptr || conversions.size() != 1) return nullptr;
    const auto* group =
        dynamic_cast<const opencc::DictGroup*>(conversions.front()->GetDict().get());
    if (group == nullptr) return nullptr;
    const std::list<opencc::DictPtr> dicts = group->GetDicts();
    if (dicts.size() != 2) return nullptr;
    const opencc::LexiconPtr phrases = dicts.front()->GetLexicon();
    const opencc::LexiconPtr characters = dicts.back()->GetLexicon();
    // The cut must find the phrases that the mapping then looks up.
    const opencc::DictPtr cut = segmentation->GetDict();
    if (cut != dicts.front() && !SameKeys(*cut->GetLexicon(), *phrases)) return nullptr;
    std::vector<std::string> keys;
    keys.reserve(phrases->Length());
    std::size_t key_bytes = 0;
    for (const auto& entry : *phrases) {
      keys.push_back(entry->Key());
      if (keys.back().empty()) return nullptr;
      key_bytes += keys.back().size();
    }
    std::unique_ptr<DictionaryConverter> result(new DictionaryConverter);
    // Room at half load for the characters of the phrases after their first, most of which
    // take 3 bytes.
    const std::size_t beyond_first = key_bytes / 3 > keys.size() ? key_bytes / 3 - keys.size() : 0;
    while (result->slots_.size() < 2 * beyond_first) {
      result->slots_.resize(2 * result->slots_.size());
    }
    for (std::size_t i = 0; i < keys.size(); ++i) {
      result->AddPhrase(keys[i], phrases->At(i)->GetDefault());
    }
    // Where no phrase starts, a character is mapped alone; a longer key would be cut differently.
    for (const auto& entry : *characters) {
      if (!result->AddCharacter(entry->Key(), entry->GetDefault())) return nullptr;
    }
    return result;
  } catch (...) {
    return nullptr;
  }
}

std::uint32_t DictionaryConverter::AddValue(std::string_view value) {
  values_.append(value);
  value_start_.push_back(static_cast<std::uint32_t>(values_.size()));
  return static_cast<std::uint32_t>(value_start_.size() - 2);
}

void DictionaryConverter::AddPhrase(std::string_view key, std::string_view value) {
  const auto* p = reinterpret_cast<const unsigned char*>(key.data());
  std::uint32_t node = 0;
  for (std::size_t i = 0; i < key.size();) {
    char32_t cp = 0;
    i += ReadChar(p + i, key.size() - i, cp);
    const std::uint32_t child = Child(node, cp);
    node = child != 0 ? child : AddChild(node, cp);
  }
  node_value_[node] = AddValue(value);
}

bool DictionaryConverter::AddCharacter(std::string_view key, std::string_view value) {
  char32_t cp = 0;
  if (!SoleChar(key, cp)) return false;
  const std::uint32_t v = AddValue(value);
  if (cp < kBmp) {
    character_value_[cp] = v;
  } else {
    supplementary_value_[cp] = v;
  }
  return true;
}

std::uint32_t DictionaryConverter::Child(std::uint32_t node, char32_t cp) const {
  if (node == 0 && cp < kBmp) return first_[cp];
  const std::uint64_t key = SlotKey(node, cp);
  const std::size_t mask = slots_.size() - 1;
  for (std::size_t i = SlotIndex(key, mask);; i = (i + 1) & mask) {
    if (slots_[i].key == key) return slots_[i].node;
    if (slots_[i].key == ~std::uint64_t{0}) return 0;
  }
}

std::uint32_t DictionaryConverter::AddChild(std::uint32_t node, char32_t cp) {
  const auto child = static_cast<std::uint32_t>(node_value_.size());
  node_value_.push_back(kNone);
  if (node == 0 && cp < kBmp) {
    first_[cp] = child;
    return child;
  }
  if (2 * (used_slots_ + 1) > slots_.size()) Grow();
  const std::uint64_t key = SlotKey(node, cp);
  const std::size_t mask = slots_.size() - 1;
  std::size_t i = SlotIndex(key, mask);
  while (slots_[i].key != ~std::uint64_t{0}) i = (i + 1) & mask;
  slots_[i] = {key, child};
  ++used_slots_;
  return child;
}

void DictionaryConverter::Grow() {
  std::vector<Slot> old(slots_.size() * 2);
  old.swap(slots_);
  const std::size_t mask = slots_.size() - 1;
  for (const Slot& slot : old) {
    if (slot.key == ~std::uint64_t{0}) continue;
    std::size_t i = SlotIndex(slot.key, mask);
    while (slots_[i].key != ~std::uint64_t{0}) i = (i + 1) & mask;
    slots_[i] = slot;
  }
}

std::uint32_t DictionaryConverter::CharacterValue(char32_t cp) const {
  if (cp < kBmp) return character_value_[cp];
  const auto it = supplementary_value_.find(cp);
  return it == supplementary_value_.end() ? kNone : it->second;
}

void DictionaryConverter::AppendValue(std::uint32_t value, std::string& out) const {
  out.append(values_, value_start_[value], value_start_[value + 1] - value_start_[value]);
}

std::string DictionaryConverter::Convert(std::string_view utf8) const {
  std::string out;
  AppendConverted(utf8, out);
  return out;
}

// At each place the longest phrase that starts there is mapped whole; where none starts, the
// character is mapped by the character table, or kept. This is what cutting the text at the
// longest phrases and mapping each piece by the phrases first and then the characters gives: no
// phrase starts inside a piece that is not one, since the cut looked for one at each of its places.
void DictionaryConverter::AppendConverted(std::string_view utf8, std::string& out) const {
  const auto* p = reinterpret_cast<const unsigned char*>(utf8.data());
  const std::size_t n = utf8.size();
  out.reserve(out.size() + n + n / 4);
  std::size_t i = 0;
  std::size_t kept = 0;  // start of the characters that are kept as they are, not yet written
  while (i < n) {
    char32_t cp = 0;
    const std::size_t len = ReadChar(p + i, n - i, cp);
    std::uint32_t value = kNone;
    std::size_t end = i + len;
    std::uint32_t node = Child(0, cp);
    if (node != 0) {
      value = node_value_[node];
      for (std::size_t j = end; j < n;) {
        char32_t next = 0;
        const std::size_t next_len = ReadChar(p + j, n - j, next);
        node = Child(node, next);
        if (node == 0) break;
        j += next_len;
        if (node_value_[node] != kNone) {
          value = node_value_[node];
          end = j;
        }
      }
    }
    if (value == kNone) value = CharacterValue(cp);
    if (value != kNone) {
      out.append(utf8.data() + kept, i - kept);
      AppendValue(value, out);
      kept = end;
    }
    i = end;
  }
  out.append(utf8.data() + kept, n - kept);
}

}  // namespace vev::text

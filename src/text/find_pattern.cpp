#include "text/find_pattern.h"

#include "text/gb_codec.h"

namespace vev::text {
namespace {

struct Keyed {
  char32_t key;
  std::size_t length;
};

// Reads the characters of a text into keys: ASCII and two-byte characters through tables, the
// rest (four-byte characters, bytes that do not decode) through the codec.
class KeyReader {
 public:
  explicit KeyReader(FindOptions options)
      : fold_(CharFold::Get()),
        options_(options),
        ascii_(fold_.AsciiKeys(options)),
        two_byte_(fold_.TwoByteKeys(options)) {}

  Keyed At(const unsigned char* p, std::size_t left) const {
    const unsigned char b = p[0];
    if (b < 0x80) return {ascii_[b], 1};
    if (b != 0xFF && left > 1 && p[1] >= 0x40 && p[1] != 0x7F && p[1] != 0xFF) {
      const char32_t key = two_byte_[CharFold::TwoByteIndex(b, p[1])];
      if (key != CharFold::kNotOneCharacter) return {key, 2};
    }
    const GbChar c = CharAt(std::string_view(reinterpret_cast<const char*>(p), left), 0);
    return {fold_.Key(c.code_point, options_), c.length};
  }

 private:
  const CharFold& fold_;
  FindOptions options_;
  const char32_t* ascii_;
  const char32_t* two_byte_;
};

const unsigned char* Bytes(std::string_view s) {
  return reinterpret_cast<const unsigned char*>(s.data());
}

}  // namespace

FindPattern::FindPattern(std::string_view pattern, FindOptions options) : options_(options) {
  const KeyReader reader(options);
  for (std::size_t i = 0; i < pattern.size();) {
    const Keyed k = reader.At(Bytes(pattern) + i, pattern.size() - i);
    keys_.push_back(k.key);
    i += k.length;
  }
  // Knuth-Morris-Pratt over keys, so no text is read twice whatever the pattern repeats.
  fallback_.assign(keys_.size(), 0);
  std::size_t border = 0;
  for (std::size_t j = 1; j < keys_.size(); ++j) {
    while (border > 0 && keys_[j] != keys_[border]) border = fallback_[border - 1];
    if (keys_[j] == keys_[border]) ++border;
    fallback_[j] = border;
  }
}

template <typename Found>
void FindPattern::Scan(std::string_view text, Found&& found) const {
  const std::size_t m = keys_.size();
  if (m == 0) return;
  const KeyReader reader(options_);
  const unsigned char* p = Bytes(text);
  const std::size_t n = text.size();
  // The starts of the last m characters read, so a match's start is known at its end.
  std::vector<std::size_t> starts(m);
  std::size_t oldest = 0;
  std::size_t matched = 0;
  for (std::size_t i = 0; i < n;) {
    const Keyed k = reader.At(p + i, n - i);
    starts[oldest] = i;
    if (++oldest == m) oldest = 0;
    while (matched > 0 && keys_[matched] != k.key) matched = fallback_[matched - 1];
    if (keys_[matched] == k.key) ++matched;
    i += k.length;
    if (matched == m) {
      const std::size_t start = starts[oldest];
      if (!found(TextMatch{start, i - start})) return;
      matched = 0;
    }
  }
}

std::optional<TextMatch> FindPattern::FindFirst(std::string_view text) const {
  std::optional<TextMatch> first;
  Scan(text, [&](const TextMatch& match) {
    first = match;
    return false;
  });
  return first;
}

std::vector<TextMatch> FindPattern::FindAll(std::string_view text) const {
  std::vector<TextMatch> all;
  Scan(text, [&](const TextMatch& match) {
    all.push_back(match);
    return true;
  });
  return all;
}

void FindPattern::ForEach(std::string_view text,
                          const std::function<bool(const TextMatch&)>& found) const {
  Scan(text, found);
}

}  // namespace vev::text

#include "text/find_pattern.h"

#include "text/gb_codec.h"

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include <algorithm>
#include <utility>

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
      : fold_(CharFold::Get(options)),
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
  if (keys_.empty()) return;
  for (std::string& bytes : CharFold::Get(options).FormsOf(keys_[0], options)) {
    const auto first = static_cast<unsigned char>(bytes[0]);
    const int second = bytes.size() > 1 ? static_cast<unsigned char>(bytes[1]) : -1;
    first_forms_.push_back({first, second, std::move(bytes)});
  }
}

namespace {

// Bytes that are never part of a longer character (two-byte trails start at 0x40, four-byte
// sequences use digits): the position after one is always a character boundary.
bool IsSyncByte(unsigned char b) {
  return b < 0x30 || (b > 0x39 && b < 0x40);
}

// Positions where a form of the first character begins, in rising order, sixteen bytes at a time
// where the processor allows.
class Candidates {
 public:
  template <typename Form>
  Candidates(const std::vector<Form>& forms, const unsigned char* p, std::size_t n) : p_(p), n_(n) {
    for (const Form& f : forms) pairs_.push_back({f.first, f.second});
  }

  // The next position at or after `from` whose first two bytes are those of a form; n when none.
  std::size_t Next(std::size_t from) {
    std::size_t i = from;
#if defined(__SSE2__)
    while (i + 17 <= n_) {
      const __m128i here = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p_ + i));
      const __m128i after = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p_ + i + 1));
      __m128i hits = _mm_setzero_si128();
      for (const auto& [first, second] : pairs_) {
        __m128i hit = _mm_cmpeq_epi8(here, _mm_set1_epi8(static_cast<char>(first)));
        if (second >= 0) {
          hit = _mm_and_si128(hit, _mm_cmpeq_epi8(after, _mm_set1_epi8(static_cast<char>(second))));
        }
        hits = _mm_or_si128(hits, hit);
      }
      const int mask = _mm_movemask_epi8(hits);
      if (mask != 0)
        return i + static_cast<std::size_t>(__builtin_ctz(static_cast<unsigned>(mask)));
      i += 16;
    }
#endif
    for (; i < n_; ++i) {
      for (const auto& [first, second] : pairs_) {
        if (p_[i] == first && (second < 0 || (i + 1 < n_ && p_[i + 1] == second))) return i;
      }
    }
    return n_;
  }

 private:
  const unsigned char* p_;
  std::size_t n_;
  std::vector<std::pair<unsigned char, int>> pairs_;
};

}  // namespace

// Candidates come from the bytes of the first character's forms; each is kept only when it is a
// character boundary, found by walking from the nearest earlier sync byte or known boundary, and
// the pattern's keys follow from there. No byte is walked twice, however many candidates there
// are, so the cost is a byte scan plus the few characters around candidates.
template <typename Found>
void FindPattern::Scan(std::string_view text, Found&& found) const {
  const std::size_t m = keys_.size();
  if (m == 0) return;
  const KeyReader reader(options_);
  const unsigned char* p = Bytes(text);
  const std::size_t n = text.size();
  Candidates candidates(first_forms_, p, n);
  std::size_t boundary = 0;  // a character boundary; nothing before it is left to decide
  for (std::size_t c = candidates.Next(0); c < n; c = candidates.Next(c + 1)) {
    const bool form_here = std::any_of(
        first_forms_.begin(), first_forms_.end(),
        [&](const Form& f) { return std::string_view(text).substr(c, f.bytes.size()) == f.bytes; });
    if (!form_here || c < boundary) continue;
    if (c > boundary) {
      std::size_t from = c;
      while (from > boundary && !IsSyncByte(p[from - 1])) --from;
      while (from < c) from += reader.At(p + from, n - from).length;
      boundary = from;
      if (from != c) continue;
    }
    std::size_t end = c;
    std::size_t k = 0;
    while (k < m && end < n) {
      const Keyed key = reader.At(p + end, n - end);
      if (key.key != keys_[k]) break;
      end += key.length;
      ++k;
    }
    if (k < m) continue;
    if (!found(TextMatch{c, end - c})) return;
    boundary = end;
    c = end - 1;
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

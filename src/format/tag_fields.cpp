/*
 * Reads and edits lines of the form <NAME>value<NAME>value<>, where a value ends at the next "<".
 * Reading goes through GetTagValue; SetTagValue reads the old value first and hands it to
 * ReplaceTagValue, which searches for tag, value and closing "<" as one string. Integers are
 * stored as decimal text on top of these.
 */
#include "format/tag_fields.h"

#include <cassert>
#include <charconv>
#include <limits>

namespace vev::format {
namespace {

std::string Tag(std::string_view name, std::string_view value, bool closing_bracket) {
  std::string out;
  out.reserve(name.size() + value.size() + 3);
  out += '<';
  out += name;
  out += '>';
  out += value;
  if (closing_bracket) out += '<';
  return out;
}

}  // namespace

// A c standing exactly at start also gives 0, so the result cannot tell "right here" from "not
// found"; GetTagValue returns an empty value in both cases.
std::size_t CharOffset(char c, std::string_view s, std::size_t start) {
  assert(start >= 1);
  if (s.empty() || start > s.size()) return 0;
  std::size_t q = s.find(c, start - 1);  // 0-based index of the first c at or after start
  if (q == std::string_view::npos) return 0;
  return q + 1 - start;
}

// In "<A>xy<B>" the tag <A> ends at start 4, CharOffset finds the next "<" at distance 2, and
// substr(3, 2) gives "xy". Only the first occurrence of the tag is read.
std::string GetTagValue(std::string_view line, std::string_view name) {
  if (line.empty()) return {};
  std::string tag = Tag(name, {}, false);
  std::size_t p = line.find(tag);
  if (p == std::string_view::npos) return {};
  std::size_t start = p + tag.size() + 1;  // 1-based position right after the tag
  std::size_t k = CharOffset('<', line, start);
  return std::string(line.substr(start - 1, k));
}

void ReplaceTagValue(std::string& line, std::string_view name, std::string_view old_value,
                     std::string_view new_value) {
  std::string pattern = Tag(name, old_value, true);
  std::size_t hit = line.find(pattern);
  if (hit == std::string::npos) return;

  std::string replacement = Tag(name, new_value, true);
  std::string out;
  out.reserve(line.size() + (replacement.size() > pattern.size() ? replacement.size() : 0));
  std::size_t from = 0;
  while (hit != std::string::npos) {
    out.append(line, from, hit - from);
    out += replacement;
    // The search resumes behind the matched text in the old line, so inserted text is never
    // searched again, even when new_value contains the pattern.
    from = hit + pattern.size();
    hit = line.find(pattern, from);
  }
  out.append(line, from, std::string::npos);
  line = std::move(out);
}

// For a missing or unclosed field the old value reads as empty and the pattern "<name><" is not
// found, so the line stays as it is.
void SetTagValue(std::string& line, std::string_view name, std::string_view value) {
  std::string old_value = GetTagValue(line, name);
  ReplaceTagValue(line, name, old_value, value);
}

void PutTagValue(std::string& line, std::string_view name, std::string_view value) {
  const std::string tag = Tag(name, {}, false);
  const std::size_t at = line.find(tag);
  if (at != std::string::npos && line.find('<', at + tag.size()) != std::string::npos) {
    SetTagValue(line, name, value);
    return;
  }
  if (at != std::string::npos) line.erase(at);  // a field no "<" follows reads as empty
  // Dropping the end mark first keeps it last: adding B = 2 to "<A>1<>" gives "<A>1<B>2<>".
  if (line.ends_with("<>")) line.resize(line.size() - 2);
  line += Tag(name, value, false);
  line += "<>";
}

void SetTagInt(std::string& line, std::string_view name, std::int32_t n) {
  SetTagValue(line, name, std::to_string(n));
}

std::optional<std::int32_t> ParseTagInt(std::string_view line, std::string_view name) {
  std::string value = GetTagValue(line, name);
  std::string_view digits = value;
  bool negative = false;
  if (!digits.empty() && (digits.front() == '+' || digits.front() == '-')) {
    negative = digits.front() == '-';
    digits.remove_prefix(1);
  }
  if (digits.empty()) return std::nullopt;
  // Read the magnitude as unsigned 64-bit so that -2147483648 fits before the sign is applied.
  std::uint64_t magnitude = 0;
  auto [end, error] = std::from_chars(digits.data(), digits.data() + digits.size(), magnitude);
  // Stopping before the end means trailing text, as in "12a". A second sign fails too, since an
  // unsigned read accepts none.
  if (error != std::errc() || end != digits.data() + digits.size()) return std::nullopt;
  constexpr std::uint64_t kMaxPositive = std::numeric_limits<std::int32_t>::max();
  // The negative range reaches one further: "-2147483648" passes, "2147483648" does not.
  if (magnitude > kMaxPositive + (negative ? 1 : 0)) return std::nullopt;
  std::int64_t signed_value =
      negative ? -static_cast<std::int64_t>(magnitude) : static_cast<std::int64_t>(magnitude);
  return static_cast<std::int32_t>(signed_value);
}

std::int32_t GetTagInt(std::string_view line, std::string_view name) {
  return ParseTagInt(line, name).value_or(0);
}

}  // namespace vev::format

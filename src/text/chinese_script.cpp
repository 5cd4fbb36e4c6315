#include "text/chinese_script.h"

#include <algorithm>
#include <cstddef>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "text/opencc_tables.h"

namespace vev::text {
namespace {

// The code point of a UTF-8 text of exactly one character; 0 otherwise.
char32_t SoleCodePoint(std::string_view s) {
  if (s.empty()) return 0;
  const auto c = static_cast<unsigned char>(s[0]);
  const std::size_t length = c < 0x80 ? 1 : c >= 0xF0 ? 4 : c >= 0xE0 ? 3 : 2;
  if (s.size() != length) return 0;
  char32_t cp = length == 1 ? c : c & (0xFF >> (length + 1));
  for (std::size_t i = 1; i < length; ++i) cp = cp << 6 | (static_cast<unsigned char>(s[i]) & 0x3F);
  return cp;
}

class ScriptTable {
 public:
  ScriptTable() {
    try {
      Build();
    } catch (...) {
      std::fill(bmp_.begin(), bmp_.end(), Script::kShared);
      beyond_bmp_.clear();
    }
  }
  Script Of(char32_t cp) const {
    if (cp < kBmp) return bmp_[cp];
    const auto it = beyond_bmp_.find(cp);
    return it == beyond_bmp_.end() ? Script::kShared : it->second;
  }

 private:
  using Table = std::unordered_map<char32_t, std::vector<char32_t>>;

  static Table Load(const char* file) {
    Table table;
    ForEachTableEntry(file, [&](std::string_view key, const std::vector<std::string>& values) {
      const char32_t k = SoleCodePoint(key);
      if (k == 0) return;
      std::vector<char32_t>& forms = table[k];
      for (const std::string& v : values) {
        if (const char32_t c = SoleCodePoint(v)) forms.push_back(c);
      }
    });
    return table;
  }

  static bool MapsOnlyAway(const Table::value_type& entry) {
    return std::find(entry.second.begin(), entry.second.end(), entry.first) == entry.second.end();
  }

  // Simplified-only: a simplified character none of whose traditional forms is itself, and
  // which no table gives as the traditional or Taiwan form of anything (群 is the Taiwan form of
  // 羣) nor reads as traditional. Traditional-only: a traditional character none of whose
  // simplified forms is itself, and which is not itself a simplified key.
  void Build() {
    const Table st = Load("STCharacters.ocd2");
    const Table ts = Load("TSCharacters.ocd2");
    const Table tw = Load("TWVariants.ocd2");
    std::unordered_set<char32_t> traditional_forms;
    for (const Table* table : {&st, &tw}) {
      for (const auto& [key, forms] : *table) traditional_forms.insert(forms.begin(), forms.end());
    }
    for (const auto& entry : st) {
      if (MapsOnlyAway(entry) && !traditional_forms.contains(entry.first) &&
          !ts.contains(entry.first)) {
        Set(entry.first, Script::kSimplified);
      }
    }
    for (const auto& entry : ts) {
      if (MapsOnlyAway(entry) && !st.contains(entry.first)) Set(entry.first, Script::kTraditional);
    }
  }

  void Set(char32_t cp, Script script) {
    if (cp < kBmp) {
      bmp_[cp] = script;
    } else {
      beyond_bmp_[cp] = script;
    }
  }

  // Looked up for every character of a text: the common ones straight from an array.
  static constexpr char32_t kBmp = 0x10000;
  std::vector<Script> bmp_ = std::vector<Script>(kBmp, Script::kShared);
  std::unordered_map<char32_t, Script> beyond_bmp_;
};

const ScriptTable& Scripts() {
  static const ScriptTable table;
  return table;
}

bool IsHan(char32_t cp) {
  return (cp >= 0x4E00 && cp <= 0x9FFF) || (cp >= 0x3400 && cp <= 0x4DBF) ||
         (cp >= 0xF900 && cp <= 0xFAFF) || (cp >= 0x20000 && cp <= 0x3FFFF);
}

// One character of a UTF-8 text: where it starts and its code point (a stray byte reads as
// itself, which is never Han).
struct Char {
  std::size_t pos;
  char32_t cp;
};

std::vector<Char> CharsOf(std::string_view s) {
  std::vector<Char> chars;
  chars.reserve(s.size());
  for (std::size_t i = 0; i < s.size();) {
    std::size_t n = 1;
    while (i + n < s.size() && (static_cast<unsigned char>(s[i + n]) & 0xC0) == 0x80) ++n;
    const char32_t cp = SoleCodePoint(s.substr(i, n));
    chars.push_back({i, cp});
    i += n;
  }
  return chars;
}

// How many simplified-only and traditional-only characters a stretch holds.
struct Votes {
  std::size_t simplified = 0;
  std::size_t traditional = 0;
  const ScriptTable& table = Scripts();
  void Add(char32_t cp) {
    if (!IsHan(cp)) return;
    const Script script = table.Of(cp);
    simplified += script == Script::kSimplified;
    traditional += script == Script::kTraditional;
  }
};

// The votes of a whole line, read without keeping its characters.
Votes VotesOf(std::string_view line) {
  Votes votes;
  for (std::size_t i = 0; i < line.size();) {
    const auto c = static_cast<unsigned char>(line[i]);
    if (c < 0xE0) {  // ASCII, and two-byte characters, none of them Han
      ++i;
      continue;
    }
    std::size_t n = 1;
    while (i + n < line.size() && (static_cast<unsigned char>(line[i + n]) & 0xC0) == 0x80) ++n;
    votes.Add(SoleCodePoint(line.substr(i, n)));
    i += n;
  }
  return votes;
}

// chars[from, to) of `line` as they are, but for each simplified-only character, which no
// traditional text holds: it takes the form converting the whole part gives it (发型 gives
// 髮型), its neighbours staying as they are, or where the conversion changed the number of
// characters the form it takes alone.
void AppendWithSimplifiedOnlyConverted(
    std::string& out, const std::vector<Char>& chars, std::size_t from, std::size_t to,
    std::string_view line, const std::function<std::string(std::string_view)>& convert) {
  const ScriptTable& table = Scripts();
  auto simplified_only = [&](std::size_t i) {
    return IsHan(chars[i].cp) && table.Of(chars[i].cp) == Script::kSimplified;
  };
  auto end_of = [&](std::size_t i) {
    return i + 1 < chars.size() ? chars[i + 1].pos : line.size();
  };
  const std::string_view part = line.substr(chars[from].pos, end_of(to - 1) - chars[from].pos);
  bool any = false;
  for (std::size_t i = from; i < to && !any; ++i) any = simplified_only(i);
  if (!any) {
    out += part;
    return;
  }
  const std::string converted = convert(part);
  const std::vector<Char> converted_chars = CharsOf(converted);
  const bool aligned = converted_chars.size() == to - from;
  for (std::size_t i = from; i < to; ++i) {
    const std::string_view ch = line.substr(chars[i].pos, end_of(i) - chars[i].pos);
    if (!simplified_only(i)) {
      out += ch;
    } else if (aligned) {
      const std::size_t k = i - from;
      const std::size_t end =
          k + 1 < converted_chars.size() ? converted_chars[k + 1].pos : converted.size();
      out.append(converted, converted_chars[k].pos, end - converted_chars[k].pos);
    } else {
      out += convert(ch);
    }
  }
}

// One line with both simplified-only and traditional-only characters, run by run; a run with as
// many of each follows the line.
std::string ConvertMixedLine(std::string_view line, bool line_converts,
                             const std::function<std::string(std::string_view)>& convert) {
  const std::vector<Char> chars = CharsOf(line);
  // Each character's decision: its run's, and for the characters between runs the one before.
  std::vector<bool> converts(chars.size(), line_converts);
  for (std::size_t i = 0; i < chars.size();) {
    if (!IsHan(chars[i].cp)) {
      if (i > 0) converts[i] = converts[i - 1];
      ++i;
      continue;
    }
    std::size_t end = i;
    Votes votes;
    while (end < chars.size() && IsHan(chars[end].cp)) votes.Add(chars[end++].cp);
    const bool run_converts = votes.simplified != votes.traditional
                                  ? votes.simplified > votes.traditional
                                  : line_converts;
    std::fill(converts.begin() + static_cast<std::ptrdiff_t>(i),
              converts.begin() + static_cast<std::ptrdiff_t>(end), run_converts);
    i = end;
  }
  std::string out;
  for (std::size_t i = 0; i < chars.size();) {
    std::size_t end = i;
    while (end < chars.size() && converts[end] == converts[i]) ++end;
    const std::size_t to = end < chars.size() ? chars[end].pos : line.size();
    const std::string_view part = line.substr(chars[i].pos, to - chars[i].pos);
    if (converts[i]) {
      out += convert(part);
    } else {
      AppendWithSimplifiedOnlyConverted(out, chars, i, end, line, convert);
    }
    i = end;
  }
  return out;
}

}  // namespace

Script ScriptOf(char32_t code_point) {
  return Scripts().Of(code_point);
}

ScriptBalance ScriptBalanceOf(std::string_view utf8) {
  const Votes votes = VotesOf(utf8);
  return {votes.simplified, votes.traditional};
}

std::string ConvertSimplifiedParts(std::string_view utf8,
                                   const std::function<std::string(std::string_view)>& convert) {
  return ConvertSimplifiedParts(utf8, convert, ScriptBalanceOf(utf8).TiesConvert());
}

std::string ConvertSimplifiedParts(std::string_view utf8,
                                   const std::function<std::string(std::string_view)>& convert,
                                   bool ties_convert) {
  const bool text_converts = ties_convert;
  std::string out;
  // Whole lines to convert are gathered and converted together.
  std::size_t batch = 0;
  auto flush = [&](std::size_t end) {
    if (out.empty()) out.reserve(utf8.size() + utf8.size() / 8);
    if (end > batch) out += convert(utf8.substr(batch, end - batch));
  };
  for (std::size_t pos = 0; pos < utf8.size();) {
    std::size_t end = utf8.find('\n', pos);
    end = end == std::string_view::npos ? utf8.size() : end + 1;
    const std::string_view line = utf8.substr(pos, end - pos);
    const Votes votes = VotesOf(line);
    const bool line_converts = votes.simplified != votes.traditional
                                   ? votes.simplified > votes.traditional
                                   : text_converts;
    const bool mixed = votes.simplified > 0 && votes.traditional > 0;
    if (mixed || !line_converts) {
      flush(pos);
      if (mixed) {
        out += ConvertMixedLine(line, line_converts, convert);
      } else {
        out += line;
      }
      batch = end;
    }
    pos = end;
  }
  // A text converted whole, as most are, needs no copy.
  if (batch == 0) return convert(utf8);
  flush(utf8.size());
  return out;
}

}  // namespace vev::text

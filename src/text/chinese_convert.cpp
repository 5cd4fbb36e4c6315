#include "text/chinese_convert.h"

#include <iconv.h>

#include <algorithm>
#include <cerrno>
#include <cstddef>
#include <cstring>
#include <functional>
#include <memory>
#include <opencc/Config.hpp>
#include <opencc/Converter.hpp>
#include <vector>

#include "text/chinese_script.h"
#include "text/dictionary_converter.h"
#include "text/gb_codec.h"
#include "text/line_pieces.h"
#include "text/on_both_cores.h"

namespace vev::text {
namespace {

constexpr char kDefaultChar = '?';

std::string_view UpToFirstNul(std::string_view text) {
  const void* nul = std::memchr(text.data(), '\0', text.size());
  if (nul == nullptr) return text;
  return text.substr(0, static_cast<std::size_t>(static_cast<const char*>(nul) - text.data()));
}

// A conversion of UTF-8 text by one of OpenCC's configurations.
using Mapping = std::function<std::string(std::string_view)>;

// One mapping per configuration, loaded on first use and kept; nullptr when its data cannot be
// loaded. Configurations of the usual form go through our own reading of OpenCC's tables, which
// gives the same text faster; the others through OpenCC itself.
const Mapping* LoadMapping(const char* config) {
  try {
    opencc::Config loader;
    std::shared_ptr<const opencc::Converter> converter = loader.NewFromFile(config);
    if (std::shared_ptr<const DictionaryConverter> table =
            DictionaryConverter::FromConverter(*converter)) {
      return new Mapping([table](std::string_view part) { return table->Convert(part); });
    }
    return new Mapping(
        [converter](std::string_view part) { return converter->Convert(std::string(part)); });
  } catch (...) {
    return nullptr;
  }
}

const Mapping* SimplifiedToTraditional() {
  static const std::unique_ptr<const Mapping> m(LoadMapping("s2t.json"));
  return m.get();
}
const Mapping* TraditionalToSimplified() {
  static const std::unique_ptr<const Mapping> m(LoadMapping("t2s.json"));
  return m.get();
}
const Mapping* SimplifiedToTaiwan() {
  static const std::unique_ptr<const Mapping> m(LoadMapping("s2tw.json"));
  return m.get();
}

class Iconv {
 public:
  Iconv(const char* to, const char* from) : cd_(iconv_open(to, from)) {}
  ~Iconv() {
    if (ok()) iconv_close(cd_);
  }
  Iconv(const Iconv&) = delete;
  Iconv& operator=(const Iconv&) = delete;

  bool ok() const { return cd_ != reinterpret_cast<iconv_t>(-1); }

  // Converts all of `in`. Where a part cannot be converted, writes the default character and
  // goes on after `skip(rest)` bytes of the input; `first_failure`, when given, learns the
  // offset in `in` of the first such part (npos when there is none).
  std::string Convert(std::string_view in, const std::function<std::size_t(std::string_view)>& skip,
                      std::size_t* first_failure = nullptr) {
    if (first_failure != nullptr) *first_failure = std::string_view::npos;
    iconv(cd_, nullptr, nullptr, nullptr, nullptr);
    std::string out(in.size() * 2 + 16, '\0');
    char* in_ptr = const_cast<char*>(in.data());
    std::size_t in_left = in.size();
    std::size_t used = 0;
    while (in_left > 0) {
      char* out_ptr = out.data() + used;
      std::size_t out_left = out.size() - used;
      const std::size_t rc = iconv(cd_, &in_ptr, &in_left, &out_ptr, &out_left);
      const int error = errno;
      used = out.size() - out_left;
      if (rc != static_cast<std::size_t>(-1)) break;
      if (error == E2BIG) {
        out.resize(out.size() * 2);
      } else {
        if (first_failure != nullptr && *first_failure == std::string_view::npos) {
          *first_failure = static_cast<std::size_t>(in_ptr - in.data());
        }
        if (out.size() - used < 1) out.resize(out.size() * 2);
        out[used++] = kDefaultChar;
        const std::size_t n = skip(std::string_view(in_ptr, in_left));
        in_ptr += n;
        in_left -= n;
        iconv(cd_, nullptr, nullptr, nullptr, nullptr);
      }
    }
    out.resize(used);
    return out;
  }

  // True when the one character `ch` converts without loss.
  bool Holds(std::string_view ch) {
    iconv(cd_, nullptr, nullptr, nullptr, nullptr);
    char* in_ptr = const_cast<char*>(ch.data());
    std::size_t in_left = ch.size();
    char out[16];
    char* out_ptr = out;
    std::size_t out_left = sizeof(out);
    return iconv(cd_, &in_ptr, &in_left, &out_ptr, &out_left) == 0 && in_left == 0;
  }

 private:
  iconv_t cd_;
};

bool IsUtf8Lead(char c) {
  return (static_cast<unsigned char>(c) & 0xC0) != 0x80;
}

std::size_t Utf8CharLength(std::string_view s) {
  std::size_t n = 1;
  while (n < s.size() && !IsUtf8Lead(s[n])) ++n;
  return n;
}

// Length of the BIG5 character that begins `rest`: a lead byte and a valid trail byte are one
// character even where the code page has nothing for them (the user-defined areas), so skipping
// it never takes its trail byte for the start of the next character.
std::size_t Big5CharLength(std::string_view rest) {
  if (rest.size() < 2) return 1;
  const auto lead = static_cast<unsigned char>(rest[0]);
  const auto trail = static_cast<unsigned char>(rest[1]);
  const bool is_lead = lead >= 0x81 && lead <= 0xFE;
  const bool is_trail = (trail >= 0x40 && trail <= 0x7E) || (trail >= 0xA1 && trail <= 0xFE);
  return is_lead && is_trail ? 2 : 1;
}

// The UTF-8 characters of a text, as views into it.
std::vector<std::string_view> Utf8Chars(std::string_view s) {
  std::vector<std::string_view> chars;
  chars.reserve(s.size() / 2);
  for (std::size_t pos = 0; pos < s.size();) {
    const std::size_t n = Utf8CharLength(s.substr(pos));
    chars.push_back(s.substr(pos, n));
    pos += n;
  }
  return chars;
}

using HoldsFn = std::function<bool(std::string_view)>;

// The mapped line, character by character aligned with the original where their lengths
// agree: a mapped character the target code page cannot hold keeps its original form. Where a
// phrase mapping changed the number of characters, the mapped line is taken whole if the target
// holds all of it, and the original line otherwise.
std::size_t CharCount(std::string_view s) {
  std::size_t n = 0;
  for (const char c : s) n += IsUtf8Lead(c);
  return n;
}

// Whether the aligned line is the mapped line itself, as it is where the target holds every
// character that changed.
bool TakesMapped(std::string_view original, std::string_view mapped, const HoldsFn& holds) {
  if (original == mapped) return true;
  if (CharCount(original) != CharCount(mapped)) {
    for (std::size_t pos = 0; pos < mapped.size();) {
      const std::size_t n = Utf8CharLength(mapped.substr(pos));
      if (!holds(mapped.substr(pos, n))) return false;
      pos += n;
    }
    return true;
  }
  for (std::size_t a = 0, b = 0; b < mapped.size();) {
    const std::size_t from = Utf8CharLength(original.substr(a));
    const std::size_t to = Utf8CharLength(mapped.substr(b));
    const std::string_view ch = mapped.substr(b, to);
    if (ch != original.substr(a, from) && !holds(ch)) return false;
    a += from;
    b += to;
  }
  return true;
}

void AppendAligned(std::string& out, std::string_view original, std::string_view mapped,
                   const HoldsFn& holds) {
  if (TakesMapped(original, mapped, holds)) {
    out.append(mapped);
    return;
  }
  const std::vector<std::string_view> from = Utf8Chars(original);
  const std::vector<std::string_view> to = Utf8Chars(mapped);
  if (from.size() == to.size()) {
    for (std::size_t i = 0; i < from.size(); ++i) {
      out.append(to[i] == from[i] || holds(to[i]) ? to[i] : from[i]);
    }
    return;
  }
  out.append(original);
}

enum class Direction { kToSimplified, kToTraditional };

// Maps UTF-8 text with OpenCC and keeps, where a mapped character cannot be stored in the target
// code page, the original one. Towards traditional, text already traditional stays as it is.
// ties_convert: the tie rule of ConvertSimplifiedParts when utf8 is a piece of a larger text.
std::optional<std::string> MapUtf8(const Mapping* converter, std::string_view utf8,
                                   const HoldsFn& holds, Direction direction,
                                   std::optional<bool> ties_convert = std::nullopt) {
  if (converter == nullptr) return std::nullopt;
  const Mapping& convert = *converter;
  std::string mapped;
  if (direction == Direction::kToSimplified) {
    mapped = convert(utf8);
  } else if (ties_convert) {
    mapped = ConvertSimplifiedParts(utf8, convert, *ties_convert);
  } else {
    mapped = ConvertSimplifiedParts(utf8, convert);
  }
  if (mapped == utf8) return mapped;
  // OpenCC keeps line breaks; should a text ever come back with other ones, align it as a whole.
  const bool by_line =
      std::count(utf8.begin(), utf8.end(), '\n') == std::count(mapped.begin(), mapped.end(), '\n');
  if (!by_line) {
    std::string out;
    AppendAligned(out, utf8, mapped, holds);
    return out;
  }
  // Line by line, so a phrase that changes length only affects its own line. The mapped text is
  // copied only from the first line that does not take its mapped form.
  std::string out;
  bool copying = false;
  std::size_t a = 0;
  std::size_t b = 0;
  while (a < utf8.size() || b < mapped.size()) {
    std::size_t a_end = utf8.find('\n', a);
    std::size_t b_end = mapped.find('\n', b);
    if (a_end == std::string_view::npos) a_end = utf8.size();
    if (b_end == std::string::npos) b_end = mapped.size();
    const std::string_view from = utf8.substr(a, a_end - a);
    const std::string_view to = std::string_view(mapped).substr(b, b_end - b);
    if (!copying && !TakesMapped(from, to, holds)) {
      copying = true;
      out.reserve(mapped.size());
      out.append(mapped, 0, b);
    }
    if (copying) {
      AppendAligned(out, from, to, holds);
      if (a_end < utf8.size()) out.push_back('\n');
    }
    a = a_end + 1;
    b = b_end + 1;
  }
  if (!copying) return mapped;
  return out;
}

bool GbkHolds(std::string_view ch) {
  return ch.size() == 1 || BytesFromUtf8(ch).size() == 2;
}

// The line (from 1) that a text ending where `before` ends is on.
std::size_t LineAt(std::string_view before) {
  return static_cast<std::size_t>(std::count(before.begin(), before.end(), '\n')) + 1;
}

// Where the first character with no two-byte (or ASCII) GBK form begins; npos when none.
std::size_t FirstNotInGbk(std::string_view utf8) {
  for (std::size_t pos = 0; pos < utf8.size();) {
    const std::size_t n = Utf8CharLength(utf8.substr(pos));
    if (n > 1 && !GbkHolds(utf8.substr(pos, n))) return pos;
    pos += n;
  }
  return std::string_view::npos;
}

// UTF-8 to GBK: a character with no two-byte (or ASCII) form becomes the default character.
std::string EncodeGbk(std::string_view utf8) {
  std::string out;
  out.reserve(utf8.size());
  std::size_t run = 0;
  for (std::size_t pos = 0; pos < utf8.size();) {
    const std::size_t n = Utf8CharLength(utf8.substr(pos));
    if (n > 1 && !GbkHolds(utf8.substr(pos, n))) {
      out.append(BytesFromUtf8(utf8.substr(run, pos - run)));
      out.push_back(kDefaultChar);
      run = pos + n;
    }
    pos += n;
  }
  out.append(BytesFromUtf8(utf8.substr(run)));
  return out;
}

// How a text comes in and goes out: as book bytes (GBK), or as UTF-8 that stands for the bytes
// BytesFromUtf8 makes of it.
enum class Edge { kBytes, kUtf8 };

// Where the bytes of a UTF-8 text end: at its first NUL or first character that stands for one.
std::string_view Utf8UpToFirstNul(std::string_view utf8) {
  utf8 = UpToFirstNul(utf8);
  return utf8.substr(0, utf8.find("\xF4\x8F\xBC\x80"));
}

// A piece of the text as the mapping reads it: the UTF-8 of its bytes. A UTF-8 piece that the
// bytes give back as it is needs no copy; `exact` tells whether it was one.
std::string_view ReadPiece(std::string_view piece, Edge edge, std::string& copy, bool& exact) {
  exact = edge == Edge::kUtf8 && RoundTripsThroughBytes(piece);
  if (exact) return piece;
  copy = edge == Edge::kBytes ? Utf8FromBytes(piece) : Utf8FromBytes(BytesFromUtf8(piece));
  return copy;
}

// A mapped piece as it goes out: its bytes, or the UTF-8 of its bytes. The mapping of an exact
// piece holds only its own characters and characters of two GBK bytes, which come back alone.
void WritePiece(std::string& mapped, Edge edge, bool exact) {
  if (edge == Edge::kBytes) {
    mapped = BytesFromUtf8(mapped);
  } else if (!exact) {
    mapped = Utf8FromBytes(BytesFromUtf8(mapped));
  }
}

// Simplified/traditional mapping within GBK. Bytes that are not GBK pass through the lossless
// codec unchanged, and OpenCC leaves the private-use characters that stand for them alone.
// The text is cut at line feeds into pieces of about piece_size bytes, which both cores read,
// then, once the script of the whole text is known, map: no conversion looks across a line
// break, so the pieces put together are the whole text converted. A UTF-8 text is cut at its
// own line feeds, which are line feeds of its bytes too, so its pieces are read, mapped and
// written back to UTF-8 apart, on both cores.
std::optional<TextParts> MapText(const Mapping* converter, std::string_view text,
                                 Direction direction, Edge edge, std::size_t piece_size) {
  text = edge == Edge::kBytes ? UpToFirstNul(text) : Utf8UpToFirstNul(text);
  if (text.empty()) return TextParts();
  if (converter == nullptr) return std::nullopt;
  const std::vector<std::string_view> pieces = PiecesAtLineBreaks(text, piece_size);
  std::vector<std::string> copies(pieces.size());
  std::vector<std::string_view> utf8(pieces.size());
  // Not vector<bool>: its elements share bytes, and both cores write them.
  std::vector<char> exact(pieces.size());
  std::vector<ScriptBalance> balances(pieces.size());
  const bool by_script = direction == Direction::kToTraditional;
  OnBothCores(pieces.size(), [&](std::size_t i) {
    bool piece_exact = false;
    utf8[i] = ReadPiece(pieces[i], edge, copies[i], piece_exact);
    exact[i] = piece_exact;
    if (by_script) balances[i] = ScriptBalanceOf(utf8[i]);
  });
  ScriptBalance balance;
  for (const ScriptBalance& b : balances) balance += b;
  const bool ties_convert = balance.TiesConvert();
  std::vector<std::optional<std::string>> mapped(pieces.size());
  OnBothCores(pieces.size(), [&](std::size_t i) {
    mapped[i] = MapUtf8(converter, utf8[i], GbkHolds, direction, ties_convert);
    if (mapped[i]) WritePiece(*mapped[i], edge, exact[i] != 0);
    std::string().swap(copies[i]);
  });
  TextParts parts;
  parts.reserve(mapped.size());
  for (std::optional<std::string>& piece : mapped) {
    if (!piece) return std::nullopt;
    parts.push_back(std::move(*piece));
  }
  return parts;
}

std::optional<std::string> Joined(const std::optional<TextParts>& parts) {
  if (!parts) return std::nullopt;
  std::size_t size = 0;
  for (const std::string& part : *parts) size += part.size();
  std::string out;
  out.reserve(size);
  for (const std::string& part : *parts) out += part;
  return out;
}

// Pieces this large keep the working copies of each within the caches.
constexpr std::size_t kPieceSize = std::size_t{1} << 18;

}  // namespace

std::optional<std::string> GbToBig5(std::string_view gbk) {
  return GbToBig5Checked(gbk, /*lossy=*/false).big5;
}

std::optional<std::string> GbToBig5Lossy(std::string_view gbk) {
  return GbToBig5Checked(gbk, /*lossy=*/true).big5;
}

Big5Conversion GbToBig5Checked(std::string_view gbk, bool lossy) {
  try {
    gbk = UpToFirstNul(gbk);
    if (gbk.empty()) return {std::string(), std::nullopt};
    Iconv to_big5("CP950", "UTF-8");
    Iconv holds_big5("CP950", "UTF-8");
    if (!to_big5.ok() || !holds_big5.ok()) return {};
    const std::optional<std::string> mapped = MapUtf8(
        SimplifiedToTaiwan(), Utf8FromBytes(gbk),
        [&](std::string_view ch) { return holds_big5.Holds(ch); }, Direction::kToTraditional);
    if (!mapped) return {};
    std::size_t failure = std::string_view::npos;
    std::string big5 = to_big5.Convert(*mapped, Utf8CharLength, &failure);
    if (failure == std::string_view::npos || lossy) return {std::move(big5), std::nullopt};
    const std::size_t line = LineAt(std::string_view(*mapped).substr(0, failure));
    const std::string_view ch = std::string_view(*mapped).substr(failure);
    return {std::nullopt, MissingCharacter{BytesFromUtf8(ch.substr(0, Utf8CharLength(ch))), line}};
  } catch (...) {
    return {};
  }
}

std::optional<std::string> Big5ToGb(std::string_view big5) {
  return Big5ToGbChecked(big5, /*lossy=*/true).gbk;
}

// BIG5 to GBK simplifies as GB to simplified does, with OpenCC's t2s, so that both give the same
// text for the same traditional characters.
GbkConversion Big5ToGbChecked(std::string_view big5, bool lossy) {
  try {
    big5 = UpToFirstNul(big5);
    if (big5.empty()) return {std::string(), std::nullopt};
    Iconv from_big5("UTF-8", "CP950");
    if (!from_big5.ok()) return {};
    std::size_t failure = std::string_view::npos;
    const std::string utf8 = from_big5.Convert(big5, Big5CharLength, &failure);
    if (failure != std::string_view::npos && !lossy) {
      const std::string_view before = big5.substr(0, failure);
      return {std::nullopt, MissingCharacter{std::string(), LineAt(before)}};
    }
    const std::optional<std::string> mapped =
        MapUtf8(TraditionalToSimplified(), utf8, GbkHolds, Direction::kToSimplified);
    if (!mapped) return {};
    if (!lossy) {
      if (const std::size_t lacking = FirstNotInGbk(*mapped); lacking != std::string::npos) {
        const std::string_view rest = std::string_view(*mapped).substr(lacking);
        return {std::nullopt,
                MissingCharacter{BytesFromUtf8(rest.substr(0, Utf8CharLength(rest))),
                                 LineAt(std::string_view(*mapped).substr(0, lacking))}};
      }
    }
    return {EncodeGbk(*mapped), std::nullopt};
  } catch (...) {
    return {};
  }
}

namespace {

// MapText with the table asked for inside it, any failure (a table that did not load, memory
// running out) giving nothing.
std::optional<TextParts> TryMapText(const Mapping* (*table)(), std::string_view text,
                                    Direction direction, Edge edge, std::size_t piece_size) {
  try {
    return MapText(table(), text, direction, edge, piece_size);
  } catch (...) {
    return std::nullopt;
  }
}

std::optional<std::string> TryJoined(const std::optional<TextParts>& parts) {
  try {
    return Joined(parts);
  } catch (...) {
    return std::nullopt;
  }
}

}  // namespace

std::optional<std::string> GbToTraditional(std::string_view gbk) {
  return detail::GbToTraditionalInPieces(gbk, kPieceSize);
}

std::optional<std::string> GbToSimplified(std::string_view gbk) {
  return detail::GbToSimplifiedInPieces(gbk, kPieceSize);
}

std::optional<std::string> Utf8ToTraditional(std::string_view utf8) {
  return detail::Utf8ToTraditionalInPieces(utf8, kPieceSize);
}

std::optional<std::string> Utf8ToSimplified(std::string_view utf8) {
  return detail::Utf8ToSimplifiedInPieces(utf8, kPieceSize);
}

std::optional<TextParts> Utf8ToTraditionalParts(std::string_view utf8) {
  return TryMapText(SimplifiedToTraditional, utf8, Direction::kToTraditional, Edge::kUtf8,
                    kPieceSize);
}

std::optional<TextParts> Utf8ToSimplifiedParts(std::string_view utf8) {
  return TryMapText(TraditionalToSimplified, utf8, Direction::kToSimplified, Edge::kUtf8,
                    kPieceSize);
}

namespace detail {

std::optional<std::string> Utf8ToTraditionalInPieces(std::string_view utf8,
                                                     std::size_t piece_size) {
  return TryJoined(TryMapText(SimplifiedToTraditional, utf8, Direction::kToTraditional, Edge::kUtf8,
                              piece_size));
}

std::optional<std::string> Utf8ToSimplifiedInPieces(std::string_view utf8, std::size_t piece_size) {
  return TryJoined(
      TryMapText(TraditionalToSimplified, utf8, Direction::kToSimplified, Edge::kUtf8, piece_size));
}

std::optional<std::string> GbToTraditionalInPieces(std::string_view gbk, std::size_t piece_size) {
  return TryJoined(TryMapText(SimplifiedToTraditional, gbk, Direction::kToTraditional, Edge::kBytes,
                              piece_size));
}

std::optional<std::string> GbToSimplifiedInPieces(std::string_view gbk, std::size_t piece_size) {
  return TryJoined(
      TryMapText(TraditionalToSimplified, gbk, Direction::kToSimplified, Edge::kBytes, piece_size));
}

}  // namespace detail

}  // namespace vev::text

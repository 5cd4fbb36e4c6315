// The import guess measured on Chinese text it has not seen: snippets of Debian's translation
// catalogs and manual pages, simplified and traditional, in every encoding a Chinese text file
// comes in. A snippet counts as right when importing its bytes gives back its text exactly.
#include <gtest/gtest.h>
#include <iconv.h>

#include <cstdio>
#include <fstream>
#include <iterator>
#include <optional>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "text/file_decoding.h"
#include "text/gb_codec.h"

namespace vev::text {
namespace {

std::string ReadData(const char* name) {
  std::ifstream in(std::string(VEV_TEXT_DATA) + "/" + name, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

std::u32string CodePoints(std::string_view utf8) {
  std::u32string out;
  for (std::size_t i = 0; i < utf8.size();) {
    const auto c = static_cast<unsigned char>(utf8[i]);
    const std::size_t n = c < 0x80 ? 1 : c >= 0xF0 ? 4 : c >= 0xE0 ? 3 : 2;
    char32_t cp = n == 1 ? c : c & (0x7F >> n);
    for (std::size_t k = 1; k < n; ++k)
      cp = cp << 6 | (static_cast<unsigned char>(utf8[i + k]) & 0x3F);
    out.push_back(cp);
    i += n;
  }
  return out;
}

std::string Utf8(std::u32string_view text) {
  std::string out;
  for (const char32_t cp : text) {
    if (cp < 0x80) {
      out += static_cast<char>(cp);
    } else if (cp < 0x800) {
      out += {static_cast<char>(0xC0 | cp >> 6), static_cast<char>(0x80 | (cp & 0x3F))};
    } else if (cp < 0x10000) {
      out += {static_cast<char>(0xE0 | cp >> 12), static_cast<char>(0x80 | (cp >> 6 & 0x3F)),
              static_cast<char>(0x80 | (cp & 0x3F))};
    } else {
      out += {static_cast<char>(0xF0 | cp >> 18), static_cast<char>(0x80 | (cp >> 12 & 0x3F)),
              static_cast<char>(0x80 | (cp >> 6 & 0x3F)), static_cast<char>(0x80 | (cp & 0x3F))};
    }
  }
  return out;
}

std::string Utf16(std::u32string_view text, bool little) {
  std::string out;
  auto put = [&](char32_t u) {
    const char hi = static_cast<char>(u >> 8);
    const char lo = static_cast<char>(u & 0xFF);
    out += little ? std::string{lo, hi} : std::string{hi, lo};
  };
  for (const char32_t cp : text) {
    if (cp < 0x10000) {
      put(cp);
    } else {
      put(0xD800 + ((cp - 0x10000) >> 10));
      put(0xDC00 + ((cp - 0x10000) & 0x3FF));
    }
  }
  return out;
}

// Code page 950 bytes of UTF-8 text; nothing when it lacks a character.
std::optional<std::string> Big5(const std::string& utf8) {
  const iconv_t cd = iconv_open("CP950", "UTF-8");
  std::string out(utf8.size() * 2 + 8, '\0');
  char* in = const_cast<char*>(utf8.data());
  std::size_t in_left = utf8.size();
  char* out_ptr = out.data();
  std::size_t out_left = out.size();
  const bool ok = iconv(cd, &in, &in_left, &out_ptr, &out_left) != static_cast<std::size_t>(-1);
  iconv_close(cd);
  if (!ok) return std::nullopt;
  out.resize(out.size() - out_left);
  return out;
}

// GBK's two-byte characters and ASCII only.
bool IsGbk(std::string_view gb) {
  for (std::size_t i = 0; i < gb.size();) {
    const std::size_t n = CharAt(gb, i).length;
    if (n == 4) return false;
    i += n;
  }
  return true;
}

enum class Form { kUtf8, kGbk, kGb18030, kBig5, kUtf16Le, kUtf16Be };

struct Sample {
  const char* name;
  Form form;
  bool simplified;   // snippets of the zh_CN text
  bool traditional;  // snippets of the zh_TW text
};

constexpr Sample kSamples[] = {
    {"UTF-8", Form::kUtf8, true, true},       {"GBK", Form::kGbk, true, false},
    {"GB18030", Form::kGb18030, true, true},  {"BIG5", Form::kBig5, false, true},
    {"UTF-16LE", Form::kUtf16Le, true, true}, {"UTF-16BE", Form::kUtf16Be, true, true},
};

struct Band {
  std::size_t shortest;
  std::size_t longest;
  double least_right;  // the share of snippets read right below which the test fails
};

// A snippet of a character or two is often read as well in another encoding: a BIG5 character
// is also a GBK one, and a UTF-16 unit can be two ASCII letters, or one and a NUL byte.
constexpr Band kBands[] = {
    {1, 1, 0.95}, {2, 3, 0.93}, {4, 15, 0.995}, {16, 63, 0.999}, {64, 512, 0.9995},
};
constexpr int kSnippetsPerBand = 4000;

// The file's bytes in a form; nothing when the form cannot hold the text. Files other than UTF-8
// have Windows line breaks.
std::u32string LineBreaksOf(std::u32string text, Form form) {
  if (form == Form::kUtf8) return text;
  std::u32string crlf;
  for (const char32_t cp : text) {
    if (cp == U'\n') crlf += U'\r';
    crlf += cp;
  }
  return crlf;
}

std::optional<std::string> Encode(std::u32string text, Form form) {
  text = LineBreaksOf(text, form);
  const std::string utf8 = Utf8(text);
  switch (form) {
    case Form::kUtf8:
      return utf8;
    case Form::kGbk:
    case Form::kGb18030: {
      if (!RoundTripsThroughBytes(utf8)) return std::nullopt;
      std::string gb = BytesFromUtf8(utf8);
      if (form == Form::kGbk && !IsGbk(gb)) return std::nullopt;
      return gb;
    }
    case Form::kBig5:
      return Big5(utf8);
    case Form::kUtf16Le:
      return Utf16(text, true);
    case Form::kUtf16Be:
      return Utf16(text, false);
  }
  return std::nullopt;
}

struct Tally {
  int right = 0;
  int total = 0;
  int ascii_alike = 0;  // UTF-16 whose every byte is printable ASCII: read as ASCII, unavoidably
  double Share() const { return total == 0 ? 1.0 : static_cast<double>(right) / total; }
};

bool PrintableAscii(std::string_view bytes) {
  for (const char c : bytes) {
    if (c < 0x20 && c != '\r' && c != '\n' && c != '\t') return false;
  }
  return true;
}

TEST(EncodingCorpus, ReadsSnippetsOfEveryLengthInEveryEncodingRight) {
  const std::u32string texts[] = {CodePoints(ReadData("zh_cn.txt")),
                                  CodePoints(ReadData("zh_tw.txt"))};
  ASSERT_GT(texts[0].size(), 10000u);
  ASSERT_GT(texts[1].size(), 10000u);
  std::mt19937 random(936);
  std::printf("%-9s", "chars");
  for (const Band& band : kBands) std::printf(" %9zu-%-5zu", band.shortest, band.longest);
  std::printf("\n");
  for (const Sample& sample : kSamples) {
    std::printf("%-9s", sample.name);
    for (const Band& band : kBands) {
      Tally tally;
      std::vector<std::string> wrong;
      while (tally.total < kSnippetsPerBand) {
        const bool traditional = sample.traditional && (!sample.simplified || random() % 2 == 1);
        const std::u32string& text = texts[traditional ? 1 : 0];
        const std::size_t length = band.shortest + random() % (band.longest - band.shortest + 1);
        const std::size_t start = random() % (text.size() - length);
        const std::u32string snippet = text.substr(start, length);
        const std::optional<std::string> bytes = Encode(snippet, sample.form);
        if (!bytes) continue;
        ++tally.total;
        const DecodedFile decoded = DecodeTextFile(*bytes);
        if (decoded.problem == DecodeProblem::kNone &&
            decoded.text == BytesFromUtf8(Utf8(LineBreaksOf(snippet, sample.form)))) {
          ++tally.right;
        } else if (decoded.encoding == TextEncoding::kAscii && PrintableAscii(*bytes)) {
          ++tally.ascii_alike;
        } else if (wrong.empty()) {
          wrong.push_back(Utf8(snippet) + " as " + EncodingName(decoded.encoding));
        }
      }
      std::printf(" %6.2f%%", 100.0 * tally.Share());
      if (tally.ascii_alike > 0) {
        std::printf("(%3d)", tally.ascii_alike);
      } else {
        std::printf("     ");
      }
      // Snippets that are ASCII in all but name are left out of the share they are judged by.
      const Tally judged{tally.right, tally.total - tally.ascii_alike, 0};
      EXPECT_GE(judged.Share(), band.least_right)
          << sample.name << " " << band.shortest << "-" << band.longest << ": "
          << (wrong.empty() ? "" : wrong.front());
    }
    std::printf("\n");
  }
  std::printf("(n): of %d UTF-16 snippets, those whose bytes are all ASCII, read as such\n",
              kSnippetsPerBand);
}

// Whole files come back exact in each encoding; a byte the encoding has no character for
// refuses the file, naming where it lies.
TEST(EncodingCorpus, ReadsWholeFilesExactlyOrRefusesThem) {
  for (const char* name : {"zh_cn.txt", "zh_tw.txt"}) {
    const std::u32string text = CodePoints(ReadData(name));
    for (const Form form :
         {Form::kUtf8, Form::kGb18030, Form::kBig5, Form::kUtf16Le, Form::kUtf16Be}) {
      std::optional<std::string> bytes = Encode(text, form);
      if (!bytes) continue;  // BIG5 lacks characters of the simplified text
      const DecodedFile decoded = DecodeTextFile(*bytes);
      EXPECT_EQ(decoded.problem, DecodeProblem::kNone) << name << " " << static_cast<int>(form);
      EXPECT_TRUE(decoded.text == BytesFromUtf8(Utf8(LineBreaksOf(text, form))))
          << name << " " << static_cast<int>(form);
    }
    std::string broken = *Encode(text, Form::kGb18030);
    const std::size_t cut = broken.size() / 2;
    broken[cut] = '\xFF';
    const DecodedFile refused = DecodeTextFile(broken);
    EXPECT_EQ(refused.problem, DecodeProblem::kInvalid) << name;
    EXPECT_LE(refused.problem_offset, cut) << name;
  }
}

}  // namespace
}  // namespace vev::text

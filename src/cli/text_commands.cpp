/*
 * Implements the clean and convert commands as filters from standard input to standard output.
 * Each run function looks up its mode in a constexpr table before touching the input, so a
 * mistyped mode fails at once with the list of known ones. Text then normally passes through
 * memory as GBK bytes: ReadInput converts it, the mode's function transforms it and WriteOutput
 * converts it back. UTF-8 text for to-traditional and to-simplified takes a shorter path that
 * skips GBK. Failures go through Fail, whose exit code is handed up unchanged.
 */
#include <algorithm>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

#include "cli/command.h"
#include "cli/terminal_io.h"
#include "text/chinese_convert.h"
#include "text/gb_codec.h"
#include "text/line_cleanup.h"

namespace vev::cli {
namespace {

constexpr std::string_view kNotUtf8 =
    "standard input is not valid UTF-8; use --encoding gbk for GBK bytes";

struct CleanMode {
  std::string_view name;
  std::string (*apply)(std::string_view);
};

// These functions see GBK bytes even when the user's text is UTF-8, since ReadInput has converted
// it by then. The order here is the order in which an unknown mode's error message lists the
// names.
constexpr CleanMode kCleanModes[] = {
    {"merge-blank", text::MergeBlankLines},
    {"delete-blank", text::DeleteBlankLines},
    {"trim", text::TrimAllLines},
    {"strip-spaces", text::DeleteAllSpaces},
};

struct ConvertMode {
  std::string_view name;
  std::optional<std::string> (*apply)(std::string_view);
  // Also decides that giving --encoding at all is a usage error, even with the value gbk.
  bool bytes_only;  // works on GBK and BIG5 bytes; --encoding does not apply
  // apply for UTF-8 text, converted as its GBK bytes would be but without the trip through them
  std::optional<text::TextParts> (*apply_utf8)(std::string_view);
};

// The bytes_only rows have no apply_utf8, and RunConvert tests for null before taking the UTF-8
// path. A new row that works on text can leave it null too and will then go through GBK.
constexpr ConvertMode kConvertModes[] = {
    {"to-big5", text::GbToBig5, true, nullptr},
    {"to-gbk", text::Big5ToGb, true, nullptr},
    {"to-traditional", text::GbToTraditional, false, text::Utf8ToTraditionalParts},
    {"to-simplified", text::GbToSimplified, false, text::Utf8ToSimplifiedParts},
};

// The array's length N is deduced, so one template serves both tables. The result points into the
// table itself and stays valid for the whole run.
template <typename Mode, std::size_t N>
const Mode* FindMode(const Mode (&modes)[N], std::string_view name) {
  for (const Mode& mode : modes) {
    if (mode.name == name) return &mode;
  }
  return nullptr;
}

// The separator is added before every name but the first: kCleanModes gives "merge-blank,
// delete-blank, trim, strip-spaces".
template <typename Mode, std::size_t N>
std::string ModeList(const Mode (&modes)[N]) {
  std::string list;
  for (const Mode& mode : modes) {
    if (!list.empty()) list += ", ";
    list += mode.name;
  }
  return list;
}

// Standard input as GBK bytes; the exit code on failure.
int ReadInput(Encoding encoding, std::string& gbk) {
  std::string input;
  if (!ReadAllStdin(input)) return Fail("could not read standard input");
  if (!FromInput(input, encoding, gbk)) return Fail(kNotUtf8);
  return kExitOk;
}

// The encoding must be the one the text was read in, or the output would differ in form from the
// input.
int WriteOutput(std::string_view gbk, Encoding encoding) {
  if (!WriteStdout(ToOutput(gbk, encoding))) return Fail("could not write to standard output");
  return kExitOk;
}

int RunClean(const Invocation& invocation) {
  const CleanMode* mode = FindMode(kCleanModes, invocation.args[0]);
  if (!mode) {
    return Fail("unknown mode '" + invocation.args[0] + "' (one of " + ModeList(kCleanModes) + ")",
                kExitUsage);
  }
  std::string gbk;
  // gbk is only meaningful when the code is kExitOk; otherwise the message is already printed and
  // the code just goes up.
  if (int code = ReadInput(invocation.encoding, gbk); code != kExitOk) return code;
  return WriteOutput(mode->apply(gbk), invocation.encoding);
}

bool Lossy(const Invocation& invocation) {
  return std::find(invocation.flags.begin(), invocation.flags.end(), "--lossy") !=
         invocation.flags.end();
}

// GBK to BIG5 writes nothing when a character has no BIG5 form, unless asked to write '?'.
int RunToBig5(const Invocation& invocation, std::string_view gbk) {
  const text::Big5Conversion converted = text::GbToBig5Checked(gbk, Lossy(invocation));
  // Tested before the result itself, so that the user is told the line and character rather than
  // that the conversion is unavailable. Returning here, ahead of WriteOutput, is what keeps
  // standard output empty.
  if (converted.missing) {
    return Fail("line " + std::to_string(converted.missing->line) + ": " +
                text::Utf8FromBytes(converted.missing->character) +
                " has no BIG5 form; nothing was written (--lossy writes ? for it)");
  }
  if (!converted.big5) return Fail("the conversion is not available (conversion data missing?)");
  // The bytes are BIG5 by now; kGbk is passed so that they are not converted to UTF-8 as if they
  // were GBK.
  return WriteOutput(*converted.big5, Encoding::kGbk);
}

// BIG5 to GBK writes nothing when a character has no GBK form or bytes are no BIG5 character,
// unless asked to write '?'.
int RunToGbk(const Invocation& invocation, std::string_view big5) {
  const text::GbkConversion converted = text::Big5ToGbChecked(big5, Lossy(invocation));
  if (converted.missing) {
    const std::string where = "line " + std::to_string(converted.missing->line) + ": ";
    // An empty character means that the input bytes formed none, so there is nothing to name in
    // the message.
    const std::string what =
        converted.missing->character.empty()
            ? "bytes that are no BIG5 character"
            : text::Utf8FromBytes(converted.missing->character) + " has no GBK form";
    return Fail(where + what + "; nothing was written (--lossy writes ? for it)");
  }
  if (!converted.gbk) return Fail("the conversion is not available (conversion data missing?)");
  return WriteOutput(*converted.gbk, Encoding::kGbk);
}

// UTF-8 in and out: the text is checked, then converted as its GBK bytes and shown as they are.
int RunConvertUtf8(const ConvertMode& mode) {
  WholeStdin input;
  if (!input.Read()) return Fail("could not read standard input");
  // Checked ahead of the conversion so that bad input gets its own message, the same one ReadInput
  // gives, and is not mistaken for missing conversion data.
  if (!text::IsValidUtf8(input.Text())) return Fail(kNotUtf8);
  const std::optional<text::TextParts> converted = mode.apply_utf8(input.Text());
  if (!converted) return Fail("the conversion is not available (conversion data missing?)");
  // WriteUtf8Parts takes care of the display form as well, so the parts need neither ToOutput nor
  // joining into one string.
  if (!WriteUtf8Parts(*converted)) return Fail("could not write to standard output");
  return kExitOk;
}

int RunConvert(const Invocation& invocation) {
  const ConvertMode* mode = FindMode(kConvertModes, invocation.args[0]);
  if (!mode) {
    return Fail(
        "unknown mode '" + invocation.args[0] + "' (one of " + ModeList(kConvertModes) + ")",
        kExitUsage);
  }
  // Tests whether the option was given, not its value: the default is UTF-8, so the value alone
  // could not tell a user's choice from no choice.
  if (mode->bytes_only && invocation.encoding_given) {
    return Fail(
        std::string(mode->name) + " reads and writes GBK or BIG5 bytes; --encoding does not apply",
        kExitUsage);
  }
  // Without this a bytes-only mode would inherit the UTF-8 default, and ReadInput would reject or
  // convert its raw bytes.
  Encoding encoding = mode->bytes_only ? Encoding::kGbk : invocation.encoding;
  if (encoding == Encoding::kUtf8 && mode->apply_utf8 != nullptr) return RunConvertUtf8(*mode);
  std::string gbk;
  if (int code = ReadInput(encoding, gbk); code != kExitOk) return code;
  // For the two byte modes, apply serves only to recognise the mode and is not called: the checked
  // variants run instead, as they can report which character is missing and on which line.
  if (mode->apply == text::GbToBig5) return RunToBig5(invocation, gbk);
  if (mode->apply == text::Big5ToGb) return RunToGbk(invocation, gbk);
  std::optional<std::string> converted = mode->apply(gbk);
  if (!converted) return Fail("the conversion is not available (conversion data missing?)");
  return WriteOutput(*converted, encoding);
}

constexpr Command kCommands[] = {
    {"clean", "MODE [--encoding utf8|gbk]", "clean up text from standard input",
     "Copies standard input to standard output through one cleanup:\n"
     "  merge-blank   runs of blank lines become one blank line\n"
     "  delete-blank  blank lines are deleted\n"
     "  trim          spaces at both ends of every line are deleted\n"
     "  strip-spaces  every space is deleted\n"
     "\n"
     "  --encoding utf8|gbk  encoding of the text (default utf8; gbk takes bytes as they are)\n",
     1, 1, false, true, RunClean},
    {"convert", "MODE [--encoding utf8|gbk] [--lossy]", "convert Chinese text from standard input",
     "Copies standard input to standard output through one conversion:\n"
     "  to-big5         GBK bytes in, BIG5 bytes out, simplified characters made traditional\n"
     "  to-gbk          BIG5 bytes in, GBK bytes out, traditional characters made simplified\n"
     "  to-traditional  simplified characters become traditional ones\n"
     "  to-simplified   traditional characters become simplified ones\n"
     "Text already written in traditional characters is left as it is by to-big5 and\n"
     "to-traditional, but for the characters only simplified text has. to-gbk and\n"
     "to-simplified simplify alike. When a character has no BIG5 form, to-big5 writes\n"
     "nothing and fails naming it and its line; to-gbk does the same for a character with\n"
     "no GBK form and for bytes that are no BIG5 character.\n"
     "\n"
     "  --encoding utf8|gbk  encoding of the text for to-traditional and to-simplified\n"
     "                       (default utf8; gbk takes bytes as they are)\n"
     "  --lossy              to-big5 and to-gbk write ? for each character the target lacks\n",
     1, 1, false, true, RunConvert},
};

}  // namespace

std::span<const Command> TextCommands() {
  // The span refers to the constexpr table, which has static storage, so callers may keep it.
  return kCommands;
}

}  // namespace vev::cli

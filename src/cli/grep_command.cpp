// vev grep: the lines of every record of one or more books that hold a text.
#include <algorithm>
#include <charconv>
#include <string>
#include <string_view>
#include <vector>

#include "cli/command.h"
#include "cli/costly_key.h"
#include "cli/json_text.h"
#include "cli/password.h"
#include "cli/terminal_escape.h"
#include "cli/terminal_io.h"
#include "crypto/secure_bytes.h"
#include "engine/book.h"
#include "engine/book_fields.h"
#include "engine/book_search.h"
#include "engine/book_store.h"
#include "format/book_layout.h"
#include "text/find_pattern.h"

namespace vev::cli {
namespace {

// Searches the books named on the command line one after another, all with the one password read
// at the start. RunGrep makes a BookGrep for each book it can open and calls Record for every
// record in turn; Record finds the matches and hands them to Add, which formats them into a buffer
// that Flush writes out. A book that cannot be opened is reported and passed over, but makes the
// final status 2 even if other books matched. A failed write ends the whole run.
enum GrepExit : int { kMatched = 0, kNoMatch = 1, kBookNotOpened = 2 };
// A threshold, not a cap: Add compares after appending, so the buffer can pass 65536 bytes by one
// formatted line.
constexpr std::size_t kFlushBytes = 1u << 16;

// Keeps a title on one output line. Each break character becomes its own space, so "a\r\nb" comes
// out with two spaces.
std::string OneLine(std::string text) {
  std::replace_if(
      text.begin(), text.end(), [](char c) { return c == '\r' || c == '\n'; }, ' ');
  return text;
}

// Holds references to the book name and the pattern, so both must outlive it; RunGrep makes a new
// one for each book.
struct BookGrep {
  const std::string& book;
  const text::FindPattern& pattern;
  bool titles;
  OutputForm form;
  std::string shown_book;  // the name as printed, followed by ':' or, with --null, a NUL
  bool json;
  std::string out;
  bool matched = false;
  bool write_failed = false;
  std::string text{};  // the record searched, its storage reused from record to record
  std::vector<engine::SearchHit> hits{};

  // The storage is reused between records, so the last text searched is still in it when the book
  // is done.
  ~BookGrep() { crypto::Wipe(text); }

  void Add(std::size_t record, std::size_t line, std::string_view text) {
    matched = true;
    if (json) {
      out += "{\"book\":" + JsonName(book) + ",\"record\":" + std::to_string(record + 1) +
             ",\"line\":" + std::to_string(line) + ",\"text\":" + JsonText(text) + "}\n";
    } else {
      out += shown_book;
      AppendNumber(record + 1);
      out += ':';
      AppendNumber(line);
      out += ':';
      out += ToOutput(text, form);
      out += '\n';
    }
    // A record of many matching lines is written as it is searched, not held whole.
    if (out.size() > kFlushBytes) Flush();
  }

  // The largest 64-bit number has 20 digits, so 24 characters always suffice. to_chars writes no
  // NUL; the end pointer it returns bounds the append.
  void AppendNumber(std::size_t n) {
    char digits[24];
    out.append(digits, std::to_chars(digits, digits + sizeof digits, n).ptr);
  }

  // A failure is only noted, and the buffer is emptied either way. RunGrep looks at write_failed
  // between records, so the record in progress is still searched to its end.
  void Flush() {
    if (!out.empty() && !WriteStdout(out)) write_failed = true;
    out.clear();
  }

  void Record(const engine::Book& book, std::size_t i) {
    hits.clear();
    if (titles) {
      // Only whether there is a hit counts, because the title is printed whole and once however
      // often the pattern occurs in it.
      engine::FindInText(book.Titles()[i], pattern, i, engine::HitField::kTitle, hits, 1);
      if (!hits.empty()) Add(i, 0, OneLine(std::string(book.Titles()[i])));
      hits.clear();
    }
    // Comes after the title search, so with --titles a record whose body is not text can still
    // match by its title.
    if (!engine::BodyIsText(HeaderOf(book, i))) return;
    TextInto(book, i, text);
    engine::ForEachLineWithMatch(
        text, pattern, [&](std::size_t line, std::string_view bytes) { Add(i, line, bytes); });
  }
};

// opened is needed only for a costly key, where the book's first line goes to SayCostlyKey before
// the returned message is printed by the caller.
std::string NotOpened(engine::Result result, const std::string& book, const engine::Book& opened) {
  switch (result) {
    case engine::Result::kLocked:
      return "wrong password for " + book;
    case engine::Result::kDamaged:
      return book + " is damaged or was tampered with; it was not searched";
    case engine::Result::kCostlyKey:
      SayCostlyKey(book, opened.Lines()[0]);
      return book + " was not searched (use --allow-costly-key to search it anyway)";
    default:
      return "could not read " + book;
  }
}

int RunGrep(const Invocation& invocation) {
  std::string pattern_bytes;
  // Checked before the password is asked for, so a bad pattern fails without a prompt.
  if (!FromInput(invocation.args[0], invocation.encoding, pattern_bytes)) {
    return Fail("PATTERN is not valid UTF-8; use --encoding gbk for GBK bytes");
  }
  const text::FindPattern pattern(pattern_bytes,
                                  {.case_sensitive = invocation.Has("--case-sensitive"),
                                   .variants = !invocation.Has("--no-variants")});
  PasswordReader reader = PasswordReaderFor(invocation);
  std::string password;
  std::string error;
  if (!reader.Read("Password: ", password, error)) return Fail(error);

  // A path cannot contain a NUL, so that ending stays unambiguous even for a book name with a ':'
  // in it.
  const char name_end = invocation.Has("--null") || invocation.Has("-Z") ? '\0' : ':';
  bool matched = false;
  bool all_opened = true;
  for (std::size_t b = 1; b < invocation.args.size(); ++b) {
    const std::string& book = invocation.args[b];
    engine::Book opened_book;
    engine::BookStore store;
    opened_book.SetPassword(password);
    const engine::Result opened =
        store.Open(opened_book, book, /*identify=*/false, invocation.allow_costly_key);
    if (opened != engine::Result::kOk) {
      all_opened = false;
      // The code Fail returns is dropped on purpose, since the loop goes on; all_opened carries
      // the failure to the end.
      Fail(NotOpened(opened, book, opened_book));
      continue;
    }
    BookGrep grep{.book = book,
                  .pattern = pattern,
                  .titles = invocation.Has("--titles"),
                  .form = OutputFormOf(invocation),
                  .shown_book = (invocation.Has("--raw") ? book : EscapeName(book)) + name_end,
                  .json = invocation.Has("--json"),
                  .out = {},
                  .matched = false};
    for (std::size_t i = 0; i < opened_book.RecordCount() && !grep.write_failed; ++i) {
      grep.Record(opened_book, i);
    }
    // Writes what stayed below the threshold. It must come before the check of write_failed, which
    // then covers this last write too.
    grep.Flush();
    if (grep.write_failed) return Fail("could not write to standard output");
    matched = matched || grep.matched;
  }
  // Tested before matched: one book with hits and one that is locked give 2, not 0.
  if (!all_opened) return kBookNotOpened;
  return matched ? kMatched : kNoMatch;
}

constexpr Command kCommands[] = {
    {"grep",
     "[--case-sensitive] [--no-variants] [--titles] [-Z|--null] [--json] PATTERN BOOK... "
     "[--password-stdin|--password-command CMD] [--encoding utf8|gbk] [--raw]",
     "print the lines of records that hold a text",
     "Prints BOOK:RECORD:LINE:TEXT for every line of a record that holds PATTERN, with\n"
     "record and line numbers from 1. PATTERN is a plain text, not a regular expression.\n"
     "Latin letters match in any case; simplified and traditional characters match each\n"
     "other, and so do full-width and half-width letters and digits. One password opens\n"
     "all the books. Control characters in book names and lines are shown as escapes such\n"
     "as \\x1B.\n"
     "Exit status: 0 when something matched, 1 when nothing did, 2 when a book could not\n"
     "be opened with the password or read (the other books are still searched) or the\n"
     "command line is wrong.\n\n"
     "  --case-sensitive     letters match only in the same case\n"
     "  --no-variants        characters match only in the same form\n"
     "  --titles             search the titles too: BOOK:RECORD:0:TITLE\n"
     "  -Z, --null           end each book name with a NUL byte instead of "
     "':'\n" VEV_PASSWORD_OPTIONS
     "  --encoding utf8|gbk  encoding of PATTERN and of the printed lines (default utf8)\n"
     "  --raw                print control characters as they are instead of escaped\n",
     2, kAnyNumber, true, true, RunGrep},
};

}  // namespace

// The span points into a static table, so it stays valid for the whole run.
std::span<const Command> GrepCommands() {
  return kCommands;
}

}  // namespace vev::cli

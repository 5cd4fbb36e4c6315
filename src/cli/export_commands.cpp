// vev export and export-book: a record, or the whole book, as plain files.
#include <string>
#include <string_view>

#include "cli/book_session.h"
#include "cli/command.h"
#include "cli/terminal_io.h"
#include "crypto/secure_bytes.h"
#include "engine/book_export.h"
#include "engine/book_fields.h"
#include "engine/text_rules.h"

namespace vev::cli {
namespace {

using engine::Result;

// UTF-8 with LF unless --encoding gbk (the bytes as stored, CR LF) or --crlf.
engine::TextForm FormOf(const Invocation& invocation) {
  // Tested first because GBK output has CR LF breaks anyway: --crlf adds nothing to --encoding
  // gbk.
  if (invocation.encoding == Encoding::kGbk) return engine::TextForm::kGbkCrLf;
  return invocation.Has("--crlf") ? engine::TextForm::kUtf8CrLf : engine::TextForm::kUtf8Lf;
}

// Opens the record, converts its text to the requested form and writes it to FILE. args[2] exists
// because the table below demands exactly three arguments. The result is kept in a variable so
// that the deciphered text can be wiped before reporting, whether or not the write succeeded.
int RunExport(const Invocation& invocation) {
  Session session;
  std::size_t index = 0;
  if (int code = OpenRecord(invocation, session, index); code != kExitOk) return code;
  const std::string& file = invocation.args[2];
  std::string text = engine::TextIn(TextOf(session.book, index), FormOf(invocation));
  const Result written = engine::ExportText(text, file, invocation.Has("--force"));
  crypto::Wipe(text);
  return Report(written, file);
}

// --format, or else what OUT's name tells.
bool ParseFormat(const Invocation& invocation, engine::ExportFormat& format) {
  const std::string* given = invocation.Value("--format");
  const std::string& out = invocation.args[1];
  auto ends_with = [&out](std::string_view end) { return out.ends_with(end); };
  // An explicit --format wins over the name, so --format txt with out.html selects text. Text is
  // never inferred: out.txt without --format leaves value empty and the function returns false, as
  // does OUT.MD, since the suffix test is case-sensitive.
  const std::string value = given                                     ? *given
                            : ends_with(".md")                        ? "md"
                            : ends_with(".html") || ends_with(".htm") ? "html"
                                                                      : "";
  if (value == "md" || value == "markdown") {
    format = engine::ExportFormat::kMarkdown;
  } else if (value == "html") {
    format = engine::ExportFormat::kHtml;
  } else if (value == "txt" || value == "text") {
    format = engine::ExportFormat::kText;
  } else {
    return false;
  }
  return true;
}

// Settles format and encoding before opening the book, so a command line that cannot work ends
// with kExitUsage before OpenVerified is called.
int RunExportBook(const Invocation& invocation) {
  engine::ExportFormat format = engine::ExportFormat::kMarkdown;
  if (!ParseFormat(invocation, format)) {
    return Fail("give --format md, html or txt", kExitUsage);
  }
  // The encoding defaults to UTF-8, so this stops only an explicit --encoding gbk combined with
  // Markdown or HTML.
  if (format != engine::ExportFormat::kText && invocation.encoding == Encoding::kGbk) {
    return Fail("Markdown and HTML are written in UTF-8; --encoding gbk is for txt", kExitUsage);
  }
  Session session;
  if (int code = OpenVerified(invocation, session); code != kExitOk) return code;
  const std::string& path = invocation.args[0];
  const std::string& out = invocation.args[1];
  // The export is given a name derived from the book's file name, as the path is the source used
  // for it here.
  const engine::BookExport book =
      engine::ExportOf(session.book, engine::NameFromFileName(engine::FileStem(path)));
  return Report(
      engine::WriteBookExport(book, format, FormOf(invocation), out, invocation.Has("--force")),
      out);
}

// The bracketed parts of the usage strings are read by the option parser: "[--crlf]" and
// "[--force]" enable switches, and "[--format " enables an option whose value ParseFormat fetches
// with Value. Removing one makes the parser reject that option. The numbers are the least and
// greatest argument counts, which the run functions rely on when indexing args; the two booleans
// enable the password options and --encoding.
constexpr Command kCommands[] = {
    {"export",
     "BOOK N FILE [--password-stdin|--password-command CMD] [--encoding utf8|gbk] [--crlf] "
     "[--force]",
     "write the text of record N to a file",
     "Writes the text of record N to FILE, in UTF-8 with LF line breaks unless told otherwise.\n"
     "The file is new and readable by its owner only. A book file (a name ending in .vev, or\n"
     "a file that starts with a book header) is never replaced.\n\n" VEV_PASSWORD_OPTIONS
     "  --encoding utf8|gbk  encoding of FILE (default utf8; gbk: the bytes as stored, with\n"
     "                       CR LF line breaks)\n"
     "  --crlf               CR LF line breaks in UTF-8\n"
     "  --force              replace FILE when it exists\n",
     3, 3, true, true, RunExport},
    {"export-book",
     "BOOK OUT [--format md|html|txt] [--password-stdin|--password-command CMD] "
     "[--encoding utf8|gbk] [--crlf] [--force]",
     "write the whole book as Markdown, HTML or text files",
     "Writes every record of BOOK, deciphered, to OUT. The export is not enciphered: its\n"
     "files are readable by their owner only (0600, folders 0700).\n"
     "  md    one Markdown file: a heading per record (its title), the information in\n"
     "        italics, the text as it is, fenced where Markdown would read it otherwise\n"
     "  html  one self-contained HTML file: a table of contents of the titles, then each\n"
     "        record with its text escaped and its line breaks kept\n"
     "  txt   a new folder OUT with one file per record, named from its number and title\n"
     "A record holding a book of its own is not exported.\n\n"
     "  --format md|html|txt what to write (default from OUT's name: .md or "
     ".html)\n" VEV_PASSWORD_OPTIONS
     "  --encoding utf8|gbk  encoding of the txt files (default utf8; md and html are UTF-8)\n"
     "  --crlf               CR LF line breaks instead of LF (gbk always has CR LF)\n"
     "  --force              replace OUT when it exists (txt: write into the folder)\n",
     2, 2, true, true, RunExportBook},
};

}  // namespace

// The span refers to the static table without copying it, so pointers to its entries stay valid
// while the program runs.
std::span<const Command> ExportCommands() {
  return kCommands;
}

}  // namespace vev::cli

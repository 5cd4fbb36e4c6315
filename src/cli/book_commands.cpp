/*
 * Runs the commands that create, inspect, list, print, extend, re-key and upgrade a book, or list
 * its backups; each handler takes the parsed Invocation and returns an exit code. Handlers that
 * need the contents of an existing book fill a Session: the book gets the password and is loaded,
 * may be changed in memory, and is written back by the store. The int-returning helpers have
 * already told the user about a failure, so handlers pass on any code other than kExitOk without a
 * second message. Commands that save an existing book take its lock only after the last question
 * is answered. The table at the end ties handlers to names, usage texts and argument counts.
 */
#include <algorithm>
#include <charconv>
#include <cstdio>
#include <ctime>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <system_error>
#include <utility>

#include "cli/book_report.h"
#include "cli/book_session.h"
#include "cli/command.h"
#include "cli/costly_key.h"
#include "cli/json_text.h"
#include "cli/lock_wait.h"
#include "cli/password.h"
#include "cli/terminal_escape.h"
#include "cli/terminal_io.h"
#include "crypto/fast_hash.h"
#include "engine/book.h"
#include "engine/book_backups.h"
#include "engine/book_fields.h"
#include "engine/book_store.h"
#include "engine/rekeyer.h"
#include "engine/text_import.h"
#include "format/book_layout.h"
#include "format/field_names.h"
#include "text/encoding_guess.h"

namespace vev::cli {

using engine::Result;

namespace {

// Appends the text file at path as a record, read in the encoding chosen or guessed, which
// `read` learns (or the one tried, for a file refused).
Result Import(engine::Book& book, const std::string& path, text::EncodingChoice encoding,
              EncodingRead& read) {
  std::optional<engine::TextImports> imported =
      engine::ReadTextImports(engine::ImportRequestFor(book, {path}, encoding));
  // No value at all is reported as a cancelled import; a file that could not be read comes back as
  // a record whose `read` is false instead.
  if (!imported) return Result::kCancelled;
  for (engine::ImportedRecord& record : imported->records) {
    if (!record.read) return Result::kReadFailed;
    // Filled in before the problem checks, because RunAdd names the encoding and the byte offset
    // from it when kBadBytes is returned.
    read = {record.encoding, record.rival, record.problem_offset};
    if (record.problem == text::DecodeProblem::kNulByte) return Result::kNotText;
    if (record.problem == text::DecodeProblem::kInvalid) return Result::kBadBytes;
    // Title and body are moved out, so the record must not be used after this. Only the book in
    // memory grows here; nothing reaches the disk until the caller writes the book.
    book.AppendSealed(std::move(record.title), "TXT", std::move(record.body), record.text_hash);
  }
  return Result::kOk;
}

// Re-enciphers the classic book as a strong one under the same password, keeping a copy of its
// classic file beside it.
Result Upgrade(engine::Book& book, const std::string& path) {
  // Checked before any key is derived, so a strong book costs nothing and is left untouched;
  // Report turns kWrongKind into "is already a strong book". The re-keyed book still has to be
  // saved by the caller.
  if (KindOf(book) == engine::BookKind::kStrong) return Result::kWrongKind;
  return engine::ReKeyBook(book, engine::UpgradeJobFor(book, path, engine::DefaultKdfLimits()));
}

int RunNew(const Invocation& invocation) {
  const std::string& path = invocation.args[0];
  // With an error_code argument the status call does not throw. The code itself is not looked at,
  // since the test relies on the returned type alone.
  std::error_code ignored;
  // symlink_status does not follow links, so a symbolic link whose target is missing also counts
  // as an existing file and is refused. Only a plain not_found lets the command go on.
  if (std::filesystem::symlink_status(path, ignored).type() !=
      std::filesystem::file_type::not_found) {
    return Report(Result::kExists, path);  // before asking for a password in vain
  }
  PasswordReader reader = PasswordReaderFor(invocation);
  std::string password;
  std::string error;
  if (!reader.ReadNew("Password: ", password, error)) return Fail(error);
  const bool strong = std::find(invocation.flags.begin(), invocation.flags.end(), "--strong") !=
                      invocation.flags.end();
  // The file is created in this one call, without a Session or a lock. A failure inside it goes
  // through the same Report as the early check.
  return Report(engine::CreateBookFile(path, password, strong, engine::DefaultKdfLimits()), path);
}

// Every field of a header line in its order, each read the way GetTagValue reads it: the value
// runs to the next "<" and is empty when no "<" follows.
std::string ListFields(std::string_view header, OutputForm form) {
  // For "<A>1<B>2<" the first pass has open 0, close 2 and next 4 and lists A with "1"; the second
  // starts at 4 and lists B with "2"; the third finds no ">" after the last "<" and stops. Without
  // that last "<", B would be listed with an empty value.
  std::string out;
  std::size_t open = header.find('<');
  while (open != std::string_view::npos) {
    std::size_t close = header.find('>', open + 1);
    if (close == std::string_view::npos) break;
    std::size_t next = header.find('<', close + 1);
    std::string_view name = header.substr(open + 1, close - open - 1);
    std::string_view value = next == std::string_view::npos
                                 ? std::string_view()
                                 : header.substr(close + 1, next - close - 1);
    // A pair "<>" has no name and is left out, but the scan still moves on to the next "<".
    if (!name.empty()) {
      out += "  " + ToOutput(name, form) + ": " + ToOutput(value, form) + "\n";
    }
    // When no "<" follows, next is npos, which ends the loop after this field has been listed.
    open = next;
  }
  return out;
}

int RunInfo(const Invocation& invocation) {
  PasswordReader reader = PasswordReaderFor(invocation);
  std::string password;
  if (int code = ReadPassword(reader, "Password: ", password); code != kExitOk) return code;
  Session session;
  engine::Book& book = session.book;
  book.SetPassword(password);
  const std::string& path = invocation.args[0];
  // The command never saves, so the book is loaded without the identity that a later save would
  // compare.
  Result result = Load(session, invocation, path, /*identify=*/false);
  // A wrong password or a damaged book does not end the command here: whatever header the book
  // holds is still described, and the result is reported at the end. Other failures leave nothing
  // to describe.
  if (result != Result::kOk && result != Result::kLocked && result != Result::kDamaged) {
    return Report(result, path);
  }

  // The list may be empty, for example with a damaged book, so each use of lines[0] is guarded by
  // an empty check.
  const format::Lines& lines = book.Lines();
  std::string out = "header fields:\n";
  out += ListFields(lines.empty() ? std::string_view() : std::string_view(lines[0]),
                    OutputFormOf(invocation));
  out += "records: " + std::to_string(format::RecordCountOf(book.LineCount())) + "\n";
  out += "stored fingerprint: " +
         ToOutput(HeaderTag(book, format::kKeyHashTag), OutputFormOf(invocation)) + "\n";
  out += "key fingerprint: " + KeyCheckOf(book) + "\n";
  const std::string_view header = lines.empty() ? std::string_view() : lines[0];
  out += format::IsStrongBookHeader(header)
             ? "kind: strong (Argon2id, XChaCha20-Poly1305, sealed)\n"
             : "kind: classic\n";
  const std::string stored = HeaderTag(book, format::kKeyHashTag);
  // An absent fingerprint must not count as a match, hence the test for an empty one before the
  // comparison.
  const bool verified = !stored.empty() && stored == KeyCheckOf(book);
  // The last two cases are both reached with kDamaged. If the stored fingerprint equals the one of
  // the derived key, the password is right and the damage lies elsewhere; if not, the header
  // cannot settle the question.
  out += result == Result::kOk       ? "password: verifies\n"
         : result == Result::kLocked ? "password: does not verify\n"
         : verified                  ? "password: verifies, but the book is damaged\n"
                    : "password: cannot be checked, the book's header is damaged\n";
  // The description goes out before the result is reported, so a locked or damaged book gives both
  // the listing and its failure code.
  if (int code = Write(out); code != kExitOk) return code;
  return Report(result, path);
}

int RunList(const Invocation& invocation) {
  Session session;
  if (int code = OpenVerified(invocation, session); code != kExitOk) return code;
  std::string out;
  const auto& titles = session.book.Titles();
  for (std::size_t i = 0; i < titles.size(); ++i) {
    if (invocation.Has("--json")) {
      // Records are numbered from 1, as cat expects them: titles[0] is printed as record 1. The
      // JSON form uses neither the --encoding nor the --raw choice.
      out += "{\"book\":" + JsonName(invocation.args[0]) + ",\"record\":" + std::to_string(i + 1) +
             ",\"title\":" + JsonText(titles[i]) +
             ",\"info\":" + JsonText(InfoOf(session.book, i)) + "}\n";
      continue;
    }
    std::string title = ToOutput(titles[i], OutputFormOf(invocation));
    // One line per record, whatever a title holds.
    for (char& c : title) {
      // Replacing single bytes cannot split a character, because neither UTF-8 nor GBK uses the
      // values of CR and LF inside a multibyte character. A CR LF pair becomes two spaces.
      if (c == '\r' || c == '\n') c = ' ';
    }
    // The tab after the number is the separator a script can split at; the first one in the line
    // is always this one, as digits come before it.
    out += std::to_string(i + 1) + "\t" + title + "\n";
    // Written as it grows: a book of millions of records would otherwise hold its whole listing.
    if (out.size() >= (1u << 16)) {
      // Reached only after a complete line was added, so a written piece ends at a line break. The
      // limit is 65536 bytes, and the text may exceed it by part of the last line.
      if (int code = Write(out); code != kExitOk) return code;
      out.clear();
    }
  }
  return Write(out);
}

int RunCat(const Invocation& invocation) {
  Session session;
  std::size_t index = 0;
  if (int code = OpenRecord(invocation, session, index); code != kExitOk) return code;
  OutputInPieces out(OutputFormOf(invocation));
  // The text goes to the output piece by piece instead of being gathered in one string first.
  // Add's outcome is not looked at here, so a failed write shows only in what Finish returns.
  TextInPieces(session.book, index, [&out](std::string_view piece) { out.Add(piece); });
  return out.Finish() ? kExitOk : Fail("could not write to standard output");
}

int RunAdd(const Invocation& invocation) {
  const auto& files = invocation.args;
  // files[0] is the book itself, so counting starts at the second argument. This needs at least
  // one argument, which the command table asks for.
  const long from_stdin = std::count(files.begin() + 1, files.end(), "-");
  if (from_stdin > 1) return Fail("standard input (-) can be added only once");
  const std::string* title = invocation.Value("--title");
  // Both or neither must be given: "add BOOK a.txt" gives false and false and passes, "add BOOK -"
  // without --title gives true and false and is refused, as is a --title without "-".
  if ((from_stdin == 1) != (title != nullptr)) {
    return Fail(title ? "--title names the record read from standard input (-), which is missing"
                      : "the record read from standard input (-) needs a --title");
  }
  std::string stdin_title;
  std::string stdin_text;
  // Standard input is read after the password and before the lock.
  auto read_stdin = [&] {
    // The returns of a lambda must all deduce the same type, and the others are int, hence the
    // cast. Without --title there is no "-" either, so nothing is read.
    if (!title) return static_cast<int>(kExitOk);
    if (int code = FromUser(invocation, "the title", *title, stdin_title); code != kExitOk) {
      return code;
    }
    return ReadRecordText(invocation, "-", stdin_text);
  };
  Session session;
  // The callback runs inside OpenVerified, so stdin_title and stdin_text are filled once this
  // returns kExitOk, and the lock is then held until the save.
  if (int code = OpenVerified(invocation, session, Access::kUpdate, read_stdin); code != kExitOk) {
    return code;
  }
  // Records are appended in the order of the command line, with standard input at the place where
  // "-" stands.
  for (std::size_t i = 1; i < files.size(); ++i) {
    const std::string& file = files[i];
    if (file == "-") {
      // Moving the strings out is fine because at most one "-" was let through above; a second one
      // would append an empty record.
      session.book.Append(std::move(stdin_title), "TXT", std::move(stdin_text));
      continue;
    }
    EncodingRead read;
    const Result imported = Import(session.book, file, ImportEncoding(invocation), read);
    // Handled apart from Report, whose message for kBadBytes knows neither the encoding tried nor
    // the offset.
    if (imported == Result::kBadBytes) {
      return RefuseUndecodable(file, read.encoding, read.bad_offset);
    }
    if (int code = Report(imported, file); code != kExitOk) {
      return code;  // nothing saved: the book stays as it was
    }
    SayEncodingRead(file, read, HasFlag(invocation, "--quiet"));
  }
  // The write is an argument, so it has finished before ReportSave asks the store whether a backup
  // was kept.
  return ReportSave(session.store, session.store.Write(session.book, invocation.args[0]),
                    invocation.args[0]);
}

int RunBackups(const Invocation& invocation) {
  const std::string& path = invocation.args[0];
  std::string out;
  // No password or Session is needed, as only file names, times and sizes are shown. With no
  // backups the output is empty.
  for (const engine::BackupEntry& backup : engine::ListBackups(path)) {
    std::tm local{};
    ::localtime_r(&backup.time, &local);
    // The format yields 19 characters for a four-digit year, plus the closing zero, which fits in
    // 32.
    char time[32];
    std::strftime(time, sizeof time, "%Y-%m-%d %H:%M:%S", &local);
    out += backup.file_name + "\t" + time + "\t" + std::to_string(backup.size) + "\n";
  }
  return Write(out);
}

int RunPasswd(const Invocation& invocation) {
  PasswordReader reader = PasswordReaderFor(invocation);
  std::string current;
  // The same reader later reads the new password, so that with --password-stdin the two come from
  // successive lines.
  if (int code = ReadPassword(reader, "Current password: ", current); code != kExitOk) {
    return code;
  }
  Session session;
  engine::Book& book = session.book;
  book.SetPassword(current);
  const std::string& path = invocation.args[0];
  // The current password is checked before the new one is asked for, without the lock.
  if (int code = Report(Load(session, invocation, path), path); code != kExitOk) return code;
  std::string fresh;
  std::string error;
  if (!reader.ReadNew("New password: ", fresh, error)) return Fail(error);
  // An empty new password is accepted only after a separate confirmation.
  if (fresh.empty() && !reader.ConfirmEmpty(error)) return Fail(error);
  // Taken before the check for changes, so that no writer honouring the lock can save between that
  // check and the write below.
  if (int code = HoldLock(invocation, session); code != kExitOk) return code;
  // The comparison needs the identity recorded by the first load, which is why that load keeps the
  // default identify = true. The second load uses the current password already set on the book, so
  // it is verified again against the new contents.
  if (session.store.ChangedOnDisk(path)) {
    // Another writer saved while the questions were asked: re-key what it saved.
    if (int code = Report(Load(session, invocation, path), path); code != kExitOk) return code;
  }
  // Written record by record: the old and the new book are never in memory together.
  return ReportSave(session.store, session.store.WriteReKeyed(book, fresh, path), path);
}

int RunUpgrade(const Invocation& invocation) {
  Session session;
  if (int code = OpenVerified(invocation, session, Access::kUpdate); code != kExitOk) return code;
  const std::string& path = invocation.args[0];
  // Only the book in memory has changed after this; a failure here returns before anything is
  // written over path.
  if (int code = Report(Upgrade(session.book, path), path); code != kExitOk) return code;
  if (int code = ReportSave(session.store, session.store.Write(session.book, path), path);
      code != kExitOk) {
    return code;
  }
  // Printed only once the save is reported as kExitOk, which includes a save that kept no backup.
  return Write("upgraded; the classic book is kept as " + engine::ClassicCopyPathOf(path) + "\n");
}

// The two counts before the flags are the smallest and largest number of arguments. Handlers index
// invocation.args without checking its size, so the counts must cover what they read: RunCat uses
// args[0] and args[1] and has 2, 2. VEV_PASSWORD_OPTIONS is joined to the neighbouring texts and
// so must expand to a string literal.
constexpr Command kCommands[] = {
    {"new", "BOOK [--strong] [--password-stdin|--password-command CMD]",
     "create an empty book protected by the password",
     "Creates BOOK holding no record, protected by the password; refuses an existing file.\n"
     "On a terminal the password is asked twice.\n\n"
     "  --strong             use the strong cipher (Argon2id and XChaCha20-Poly1305; changes\n"
     "                       are detected) instead of the classic one\n" VEV_PASSWORD_OPTIONS,
     1, 1, true, false, RunNew},
    {"info", "BOOK [--password-stdin|--password-command CMD] [--encoding utf8|gbk] [--raw]",
     "show a book's header fields and whether the password opens it",
     "Prints the fields of the book's header, the number of records, the stored\n"
     "fingerprint and whether the password verifies (exit status 2 when it does "
     "not).\n\n" VEV_PASSWORD_OPTIONS
     "  --encoding utf8|gbk  encoding of the printed texts (default utf8)\n"
     "  --raw                print control characters as they are instead of escaped\n",
     1, 1, true, true, RunInfo},
    {"list",
     "BOOK [--password-stdin|--password-command CMD] [--encoding utf8|gbk] [--raw] [--json]",
     "list the records of a book",
     "Prints one line per record: its number (from 1), a tab and its "
     "title.\n\n" VEV_PASSWORD_OPTIONS
     "  --encoding utf8|gbk  encoding of the printed titles (default utf8)\n"
     "  --raw                print control characters as they are instead of escaped\n"
     "  --json               print one JSON object per line instead: book, record, title and\n"
     "                       info (UTF-8, escaped as JSON asks)\n",
     1, 1, true, true, RunList},
    {"cat", "BOOK N [--password-stdin|--password-command CMD] [--encoding utf8|gbk] [--raw]",
     "print the text of record N",
     "Prints the text of record N (numbered as list prints them). Control characters other\n"
     "than line breaks and tabs are shown as escapes such as \\x1B.\n\n" VEV_PASSWORD_OPTIONS
     "  --encoding utf8|gbk  encoding of the printed text (default utf8; gbk: bytes as stored)\n"
     "  --raw                print control characters as they are instead of escaped\n",
     2, 2, true, true, RunCat},
    {"add",
     "BOOK FILE... [--title T] [--password-stdin|--password-command CMD] "
     "[--from ENCODING] [--quiet] [--wait SECONDS]",
     "import text files as records",
     "Appends each FILE (a regular file) as a record titled by its file name without folder\n"
     "and extension, then saves the book. A UTF-8, UTF-16 or BIG5 file is stored as GB18030,\n"
     "a GBK file byte for byte; for each file that is not plain ASCII one line on standard\n"
     "error names the encoding read, and the other one it may be in when the guess is in\n"
     "doubt. A file holding NUL bytes (other than UTF-16) or bytes that are not valid in its\n"
     "encoding is refused, naming the offset of the first such byte, as is one that cannot\n"
     "be read; nothing is then saved. A FILE given as - is standard input, added as a record\n"
     "titled by --title. Other writers of the book wait until this one has saved.\n\n"
     "  --title T            the title of the record read from standard "
     "input\n" VEV_PASSWORD_OPTIONS
     "  --from ENCODING      auto, utf8, gbk, big5, utf16le or utf16be: the encoding of the\n"
     "                       files (default auto: a byte-order mark, else the one of UTF-8,\n"
     "                       GBK, BIG5 and UTF-16 in which the text reads most plausibly)\n"
     "  --quiet              say nothing about the encodings read unless one is in doubt\n"
     "  --wait SECONDS       how long to wait while another program writes the book\n"
     "                       (default 30)\n",
     2, kAnyNumber, true, false, RunAdd, true},
    {"passwd", "BOOK [--password-stdin|--password-command CMD] [--wait SECONDS]",
     "protect a book with a new password",
     "Asks for the current password, then for the new one, enciphers every record under the\n"
     "new key and saves the book.\n\n"
     "  --password-stdin     read the current and the new password as the first two lines\n"
     "                       of standard input\n"
     "  --password-command CMD\n"
     "                       take the current password from the first line CMD prints (run\n"
     "                       without a shell; also from the variable VEV_PASSWORD_COMMAND);\n"
     "                       the new one is asked for, or read from standard input\n"
     "  --wait SECONDS       how long to wait while another program writes the book\n"
     "                       (default 30)\n",
     1, 1, true, false, RunPasswd},
    {"upgrade", "BOOK [--password-stdin|--password-command CMD] [--wait SECONDS]",
     "convert a classic book to the strong cipher",
     "Re-enciphers every record of the classic BOOK with the strong cipher under the same\n"
     "password and saves it; the classic file is kept as BOOK.classic.\n\n" VEV_PASSWORD_OPTIONS
     "  --wait SECONDS       how long to wait while another program writes the book\n"
     "                       (default 30)\n",
     1, 1, true, false, RunUpgrade},
    {"backups", "BOOK", "list the kept earlier versions of a book",
     "Lists the backups of BOOK, newest first: file name, time and size in bytes, separated by\n"
     "tabs. Every save keeps the version it replaces in the folder .veltrax-backups beside the\n"
     "book (the newest 10). A backup is a book with the same password: open it with any command\n"
     "or copy it back over BOOK to restore it.\n",
     1, 1, false, false, RunBackups},
};

}  // namespace

std::span<const Command> BookCommands() {
  // The span only points at the table, which has static storage and so stays valid for the whole
  // run.
  return kCommands;
}

}  // namespace vev::cli

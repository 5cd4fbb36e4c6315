/*
 * Opens books for the commands and turns engine results into messages and exit codes. OpenVerified
 * sets the order the others depend on: password, optional callback, lock for an update, then Load,
 * whose result goes through Report. The Session carries the state between these steps, with the
 * key in its book and the adopted lock in its store. Helpers returning int give kExitOk or a code
 * whose message has already been printed, so callers just pass it on. Imported text and user text
 * are converted to book bytes here before a command appends them.
 */
#include "cli/book_session.h"

#include <algorithm>
#include <charconv>
#include <cstdio>
#include <optional>
#include <string>
#include <utility>

#include "cli/costly_key.h"
#include "cli/lock_wait.h"
#include "cli/terminal_escape.h"
#include "cli/terminal_io.h"
#include "crypto/secure_bytes.h"
#include "engine/book_backups.h"
#include "engine/book_file.h"
#include "engine/text_rules.h"
#include "format/line_list.h"

namespace vev::cli {

using engine::Result;

// The one place where the engine's outcomes become messages and exit codes.
int Report(Result result, const std::string& path) {
  // There is no default case, so a compiler that checks switches over enums can point out a result
  // without a message. The return after the switch catches values outside the enum.
  switch (result) {
    case Result::kOk:
      return kExitOk;
    case Result::kLocked:
      // The only result with an exit code of its own, so a script can tell a wrong password from
      // other failures.
      return Fail("wrong password for " + path + " (its fingerprint does not match)",
                  kExitWrongPassword);
    case Result::kNoBook:
      return Fail("no verified book is open");
    case Result::kNoRecord:
      return Fail("no such record in " + path);
    case Result::kReadFailed:
      return Fail("could not read " + path);
    case Result::kWriteFailed:
      return Fail("could not write " + path + " (nothing was changed)");
    case Result::kExists:
      return Fail(path + " already exists");
    case Result::kBadName:
      return Fail("no file can be made with the name " + path);
    case Result::kCancelled:
      return Fail("cancelled");
    case Result::kBusy:
      return Fail("the book is busy");
    case Result::kDamaged:
      return Fail(path + " is damaged or was tampered with; nothing of it is shown");
    case Result::kWrongKind:
      return Fail(path + " is already a strong book");
    case Result::kChanged:
      return Fail(path + " was changed by another program since it was read; nothing was written");
    case Result::kCostlyKey:
      return Fail(path + " was not opened (use --allow-costly-key to open it anyway)");
    case Result::kRefused:
      return Fail("will not replace " + path +
                  " (a book file is never replaced; use --force for any other file)");
    case Result::kNotText:
      return Fail(path + " holds NUL bytes; it is not a text file (nothing was changed)");
    case Result::kBadBytes:
      return Fail(path + " is not valid text in its encoding (nothing was changed)");
  }
  return Fail("unexpected failure with " + path);
}

// A save that kept no backup of the version it replaced succeeds, but says so and why.
int ReportSave(const engine::BookStore& store, Result saved, const std::string& path) {
  const int code = Report(saved, path);
  const std::optional<engine::NoBackup> why = store.LastSaveNoBackup();
  // A failed save has already been reported, so a remark about backups would only confuse; it is
  // added to successful saves alone.
  if (code != kExitOk || !why) return code;
  std::string folder = engine::BackupFolderOf(path);
  // The folder path is taken to end in a separator, which is dropped so that the reason can follow
  // directly. It must not be empty, as pop_back is undefined on an empty string.
  folder.pop_back();
  // This wording stands for kCannotWrite, whose case below leaves it unchanged.
  const char* reason = " cannot be written to";
  switch (*why) {
    case engine::NoBackup::kFolderIsLink:
      reason = " is a symbolic link";
      break;
    case engine::NoBackup::kNotAFolder:
      reason = " is not a folder";
      break;
    case engine::NoBackup::kNotOwned:
      reason = " belongs to another user";
      break;
    case engine::NoBackup::kCannotWrite:
      break;
  }
  // Passing kExitOk prints the message but keeps the exit code of a success, so callers carry on
  // after it.
  return Fail("saved " + path + ", but no backup was kept: " + folder + reason, kExitOk);
}

// Opens the book with the command line's choices; a book refused for its costly key is told
// about with the cost.
// identify: the book may be written later (see BookReadRequest).
Result Load(Session& session, const Invocation& invocation, const std::string& path,
            bool identify) {
  const Result result =
      session.store.Open(session.book, path, identify, invocation.allow_costly_key);
  // Relies on Open leaving the header line in the book when it refuses the key's cost, since the
  // cost is told from that line. Report then adds the hint about --allow-costly-key.
  if (result == Result::kCostlyKey) SayCostlyKey(path, session.book.Lines()[0]);
  return result;
}

// The reader is passed by reference so that a command can go on reading from it, as passwd does
// for the new password.
int ReadPassword(PasswordReader& reader, std::string_view prompt, std::string& password) {
  std::string error;
  if (!reader.Read(prompt, password, error)) return Fail(error);
  return kExitOk;
}

// Holds the book's lock from now until the command ends, so that other writers wait and then
// read what this one saved; it is taken only after every question, so that a prompt never
// holds it.
int HoldLock(const Invocation& invocation, Session& session) {
  engine::BookLock lock;
  if (int code = TakeBookLock(invocation, invocation.args[0], lock); code != kExitOk) return code;
  // The local lock would be destroyed on return; moved into the store, it lives on with the
  // session.
  session.store.AdoptLock(std::move(lock));
  return kExitOk;
}

// Reads the password and opens the book; kExitOk only when the password verifies. To update the
// book, its lock is held from before it is read.
int OpenVerified(const Invocation& invocation, Session& session, Access access,
                 const std::function<int()>& after_password) {
  PasswordReader reader = PasswordReaderFor(invocation);
  std::string password;
  if (int code = ReadPassword(reader, "Password: ", password); code != kExitOk) return code;
  session.book.SetPassword(password);
  // An empty std::function tests false, so commands without a callback skip this. A failing
  // callback ends the command before the lock is taken.
  if (after_password) {
    if (int code = after_password(); code != kExitOk) return code;
  }
  const std::string& path = invocation.args[0];
  // kUpdateLater takes no lock here, but like kUpdate it loads the identity, so that a later save
  // can notice a changed file.
  if (access == Access::kUpdate) {
    if (int code = HoldLock(invocation, session); code != kExitOk) return code;
  }
  // A command that only reads does not hash the book for the identity a save compares.
  return Report(Load(session, invocation, path, access != Access::kLook), path);
}

text::EncodingChoice ImportEncoding(const Invocation& invocation) {
  if (invocation.from == "utf8") return text::EncodingChoice::kUtf8;
  if (invocation.from == "gbk") return text::EncodingChoice::kGbk;
  if (invocation.from == "big5") return text::EncodingChoice::kBig5;
  if (invocation.from == "utf16le") return text::EncodingChoice::kUtf16Le;
  if (invocation.from == "utf16be") return text::EncodingChoice::kUtf16Be;
  // "auto", no value and any unknown word all end here without a message.
  return text::EncodingChoice::kAuto;
}

bool HasFlag(const Invocation& invocation, std::string_view flag) {
  return std::find(invocation.flags.begin(), invocation.flags.end(), flag) !=
         invocation.flags.end();
}

namespace {

// The word --from takes for an encoding.
const char* FromWord(text::TextEncoding encoding) {
  // The words must match those ImportEncoding accepts, because the user is told to type them after
  // --from. ASCII has no word of its own and shares "gbk", which reads ASCII bytes the same way.
  switch (encoding) {
    case text::TextEncoding::kUtf8:
      return "utf8";
    case text::TextEncoding::kBig5:
      return "big5";
    case text::TextEncoding::kUtf16Le:
      return "utf16le";
    case text::TextEncoding::kUtf16Be:
      return "utf16be";
    case text::TextEncoding::kAscii:
    case text::TextEncoding::kGbk:
      break;
  }
  return "gbk";
}

}  // namespace

void SayEncodingRead(const std::string& file, const EncodingRead& read, bool quiet) {
  // A plain ASCII file is passed over even when not quiet. With quiet set, a GBK file without a
  // rival says nothing, while one that may be BIG5 still gets its line.
  if (read.encoding == text::TextEncoding::kAscii || (quiet && !read.rival)) return;
  std::string line = EscapeName(file) + ": imported as " + text::EncodingName(read.encoding);
  if (read.rival) {
    line += ", though it may be " + std::string(text::EncodingName(*read.rival)) + " (--from " +
            FromWord(*read.rival) + " reads it so)";
  }
  line += "\n";
  // Standard output is buffered, so it is flushed first to keep the two streams in order when they
  // share a terminal.
  std::fflush(stdout);
  std::fwrite(line.data(), 1, line.size(), stderr);
}

int RefuseUndecodable(const std::string& file, text::TextEncoding encoding, std::size_t offset) {
  return Fail(file + " is not valid " + text::EncodingName(encoding) + " text (byte offset " +
              std::to_string(offset) +
              " begins no character); nothing was changed (choose the file's encoding with "
              "--from)");
}

int ReadRecordText(const Invocation& invocation, const std::string& file, std::string& body) {
  std::string bytes;
  // `file` decides where to read from, while `name` is what messages show, so that the user does
  // not see a bare "-".
  std::string name = file;
  if (file == "-") {
    name = "standard input";
    if (!ReadAllStdin(bytes)) return Fail("could not read standard input");
  } else if (std::optional<std::string> read = engine::ReadWholeFile(file)) {
    bytes = std::move(*read);
  } else {
    return Report(Result::kReadFailed, file);
  }
  engine::ImportedFileText imported = engine::ImportedText(bytes, ImportEncoding(invocation));
  // Done before the problem checks, so that the early returns for refused text do not skip it.
  crypto::Wipe(bytes);
  if (imported.problem == text::DecodeProblem::kNulByte) return Report(Result::kNotText, name);
  if (imported.problem == text::DecodeProblem::kInvalid) {
    return RefuseUndecodable(name, imported.encoding, imported.problem_offset);
  }
  // Splitting and joining again gives the line breaks one form, whichever the source used. The
  // caller's body is assigned only here, so a refused text leaves it as it was.
  body = format::JoinLines(format::SplitLines(imported.text));
  crypto::Wipe(imported.text);
  // The offset is 0 because the text was accepted and SayEncodingRead does not use it.
  SayEncodingRead(name, {imported.encoding, imported.rival, 0}, HasFlag(invocation, "--quiet"));
  return kExitOk;
}

int FromUser(const Invocation& invocation, std::string_view what, const std::string& given,
             std::string& gbk) {
  if (!FromInput(given, invocation.encoding, gbk)) {
    return Fail(std::string(what) + " is not valid UTF-8; use --encoding gbk for GBK bytes");
  }
  // Checked on the converted bytes, so gbk is already filled when this refuses; callers must go by
  // the returned code.
  if (gbk.find_first_of("\r\n") != std::string::npos) {
    return Fail(std::string(what) + " must be one line");
  }
  return kExitOk;
}

// "N" counted from 1 as list prints it, as a record index.
int ParseRecordNumber(const std::string& text, std::size_t count, std::size_t& index) {
  std::size_t number = 0;
  auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), number);
  // The whole text must be a number: "3x" stops before its end, "-1" and "+1" do not parse as
  // unsigned, and a value too large for size_t sets an error.
  if (text.empty() || error != std::errc() || end != text.data() + text.size()) {
    return Fail("'" + text + "' is not a record number");
  }
  // "0" parses but is refused here, and in an empty book every number is. With 5 records, "5"
  // gives index 4 and "6" fails.
  if (number < 1 || number > count) {
    return Fail("there is no record " + text + " (the book has " + std::to_string(count) +
                " records)");
  }
  index = number - 1;
  return kExitOk;
}

// Opens the book and turns the record number of the second argument into an index.
int OpenRecord(const Invocation& invocation, Session& session, std::size_t& index, Access access) {
  // The number can be checked only against an open book, so a wrong password is reported before a
  // wrong number.
  if (int code = OpenVerified(invocation, session, access); code != kExitOk) return code;
  return ParseRecordNumber(invocation.args[1], session.book.RecordCount(), index);
}

int Write(std::string_view bytes) {
  return WriteStdout(bytes) ? kExitOk : Fail("could not write to standard output");
}
}  // namespace vev::cli

// vev edit: a record's text in the user's editor, the plain text kept only in a private folder
// in memory while the editor runs.
#include <sys/wait.h>

#include <cstdlib>
#include <optional>
#include <string>
#include <vector>

#include "cli/book_session.h"
#include "cli/command.h"
#include "cli/command_words.h"
#include "cli/lock_wait.h"
#include "cli/scratch_folder.h"
#include "cli/terminal_io.h"
#include "crypto/secure_bytes.h"
#include "engine/book_fields.h"
#include "engine/book_file.h"
#include "engine/book_search.h"
#include "engine/text_rules.h"
#include "format/line_list.h"
#include "text/gb_codec.h"

namespace vev::cli {
namespace {

using engine::Result;

// $VISUAL, else $EDITOR, else editor (the system's choice), else vi.
std::string EditorCommand() {
  for (const char* name : {"VISUAL", "EDITOR"}) {
    if (const char* value = std::getenv(name); value && *value) return value;
  }
  return "editor";
}

// The text as the editor shows it: line breaks as LF, in the output encoding.
std::string ForEditor(std::string_view gbk, Encoding encoding) {
  std::string lf;
  lf.reserve(gbk.size());
  for (std::size_t i = 0; i < gbk.size(); ++i) {
    if (gbk[i] == '\r' && i + 1 < gbk.size() && gbk[i + 1] == '\n') continue;
    lf += gbk[i];
  }
  if (encoding == Encoding::kGbk) return lf;
  std::string utf8 = text::Utf8FromBytes(lf);
  crypto::Wipe(lf);
  return utf8;
}

// What came back from the editor as book bytes with CR LF line breaks; false when UTF-8 was
// expected and the file is not.
bool FromEditor(const std::string& bytes, Encoding encoding, std::string& gbk) {
  if (encoding == Encoding::kUtf8 && !text::IsValidUtf8(bytes)) return false;
  std::string plain = encoding == Encoding::kGbk ? bytes : text::BytesFromUtf8(bytes);
  gbk = format::JoinLines(format::SplitLines(plain));
  crypto::Wipe(plain);
  return true;
}

struct Edited {
  std::string title;  // when --title was given
  std::string text;
};

// Runs the editor on the record's text (and title) and reads back what it left: nothing when
// the file is unchanged or the editor failed (code says which).
std::optional<Edited> EditInFolder(const Invocation& invocation, std::string_view title,
                                   const std::string& text, int& code) {
  const bool with_title = invocation.Has("--title");
  std::vector<std::string> words;
  std::string error;
  if (!SplitCommandWords(EditorCommand(), words, error)) {
    code = Fail("the editor cannot be run: " + error + "; nothing was changed");
    return std::nullopt;
  }
  ScratchFolder folder;
  if (!folder.Make(error)) {
    code = Fail(error);
    return std::nullopt;
  }
  std::string shown =
      ForEditor(with_title ? std::string(title) + "\n" + text : text, invocation.encoding);
  const std::string path = folder.WriteFile("record.txt", shown);
  if (path.empty()) {
    crypto::Wipe(shown);
    code = Fail("could not write the private file for the editor; nothing was changed");
    return std::nullopt;
  }
  const int status = folder.RunEditor(words, path, error);
  std::optional<std::string> back = engine::ReadWholeFile(path);
  folder.Clean();
  const bool unchanged = back && *back == shown;
  crypto::Wipe(shown);
  code = kExitOk;
  if (status == -1) {
    code = Fail(error + "; nothing was changed");
  } else if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) {
    code = Fail("the editor failed; nothing was changed");
  } else if (!back) {
    code = Fail("the edited file is gone; nothing was changed");
  } else if (unchanged) {
    code = Fail("record " + invocation.args[1] + " is unchanged; nothing was written", kExitOk);
  }
  if (code != kExitOk || unchanged) {
    if (back) crypto::Wipe(*back);
    return std::nullopt;
  }
  Edited edited;
  std::string all;
  const bool decoded = FromEditor(*back, invocation.encoding, all);
  crypto::Wipe(*back);
  if (!decoded) {
    code = Fail("the edited text is not valid UTF-8; nothing was changed");
    return std::nullopt;
  }
  if (with_title) {
    const std::size_t end = all.find("\r\n");
    edited.title = engine::TrimLowBytes(std::string_view(all).substr(0, end));
    all.erase(0, end == std::string::npos ? all.size() : end + 2);
  }
  edited.text = std::move(all);
  return edited;
}

// The record as it was read is still record index of the book now on disk (another program may
// have saved other changes meanwhile): the edit goes onto that book. kExitOk with fresh ready.
int Reread(const Invocation& invocation, const Session& read, std::size_t index, Session& fresh) {
  const std::string& path = invocation.args[0];
  fresh.book.SetPassword(read.book.Password());
  if (int code = Report(Load(fresh, invocation, path), path); code != kExitOk) return code;
  if (index >= fresh.book.RecordCount() ||
      fresh.book.Titles()[index] != read.book.Titles()[index] ||
      TextOf(fresh.book, index) != TextOf(read.book, index)) {
    return Fail("record " + invocation.args[1] + " of " + path +
                " was changed by another program while it was edited; nothing was written");
  }
  return kExitOk;
}

int RunEdit(const Invocation& invocation) {
  Session read;
  std::size_t index = 0;
  if (int code = OpenRecord(invocation, read, index, Access::kUpdateLater); code != kExitOk) {
    return code;
  }
  if (!engine::BodyIsText(HeaderOf(read.book, index))) {
    return Fail("record " + invocation.args[1] + " holds a book, not a text");
  }
  int code = kExitOk;
  std::optional<Edited> edited =
      EditInFolder(invocation, read.book.Titles()[index], TextOf(read.book, index), code);
  if (!edited) return code;

  const std::string& path = invocation.args[0];
  engine::BookLock lock;
  if (code = TakeBookLock(invocation, path, lock); code != kExitOk) return code;
  Session fresh;
  Session* target = &read;
  if (read.store.ChangedOnDisk(path)) {
    if (code = Reread(invocation, read, index, fresh); code != kExitOk) return code;
    target = &fresh;
  }
  target->store.AdoptLock(std::move(lock));
  if (invocation.Has("--title")) target->book.SetTitle(index, std::move(edited->title));
  target->book.SetText(index, edited->text);
  crypto::Wipe(edited->text);
  return ReportSave(target->store, target->store.Write(target->book, path), path);
}

constexpr Command kCommands[] = {
    {"edit",
     "BOOK N [--title] [--password-stdin|--password-command CMD] [--encoding utf8|gbk] "
     "[--wait SECONDS]",
     "edit the text of record N in $VISUAL or $EDITOR",
     "Opens the text of record N in $VISUAL, else $EDITOR, else editor, else vi (the\n"
     "variable is split into words without a shell; the file's path is added) and saves the\n"
     "book when the editor ends with the text changed. The text goes to a private file in a\n"
     "folder of its own in $XDG_RUNTIME_DIR, else /dev/shm (in memory); when only a disk\n"
     "folder is found, a warning says so. The file and everything the editor leaves beside\n"
     "it are overwritten and removed however vev ends, a signal included, which also ends\n"
     "the editor. An unchanged file or a failing editor changes nothing. The book is not\n"
     "locked while the editor runs: when another program saved it meanwhile, the edit goes\n"
     "onto its version if record N is as it was, and is refused otherwise.\n\n"
     "  --title              edit the title too, as the first line of the "
     "file\n" VEV_PASSWORD_OPTIONS
     "  --encoding utf8|gbk  encoding of the file (default utf8; line breaks are LF)\n"
     "  --wait SECONDS       how long to wait while another program writes the book\n"
     "                       (default 30)\n",
     2, 2, true, true, RunEdit},
};

}  // namespace

std::span<const Command> EditCommands() {
  return kCommands;
}

}  // namespace vev::cli

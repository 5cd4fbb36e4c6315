#include <unistd.h>

#include <cstdio>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

#include "cli/book_report.h"
#include "cli/command.h"
#include "cli/costly_key.h"
#include "cli/lock_wait.h"
#include "cli/password.h"
#include "cli/terminal_escape.h"
#include "cli/terminal_io.h"
#include "crypto/secure_bytes.h"
#include "engine/book.h"
#include "engine/book_fields.h"
#include "engine/book_merge.h"
#include "engine/book_store.h"
#include "engine/kept_twice.h"
#include "engine/merge_base.h"
#include "engine/merge_input_check.h"
#include "engine/record.h"
#include "format/book_layout.h"
#include "format/field_names.h"
#include "format/record_header.h"
#include "format/tag_fields.h"

namespace vev::cli {
namespace {

using engine::Result;

// git runs its drivers without a standard input to type into.
constexpr std::string_view kDriverPasswordHint =
    "set VEV_PASSWORD_COMMAND, or add --password-command CMD to the configured command";

struct OpenBook {
  engine::Book book;
  engine::BookStore store;
};

// How messages name the books of a merge: their paths, or for git's driver the book's path in
// the repository instead of git's temporary files.
struct MergeNames {
  std::string ours;
  std::string theirs;
  std::string base;
};

// A book about to be merged must be whole (see merge_input_check.h); kExitOk when it is.
int CheckWhole(const std::string& path, const std::string& name) {
  const engine::MergeInputCheck check = engine::CheckMergeInputFile(path);
  switch (check.fault) {
    case engine::MergeInputFault::kNone:
      return kExitOk;
    case engine::MergeInputFault::kUnreadable:
      return Report(Result::kReadFailed, name);
    case engine::MergeInputFault::kCutShort:
      return Fail(name + " is cut short (its last line is not whole); nothing was merged");
    case engine::MergeInputFault::kNotHex:
      return Fail(name + " is damaged (the text of record " + std::to_string(check.record + 1) +
                  " is not enciphered text); nothing was merged");
  }
  return kExitFailure;
}

// Opens the book at path under password for a merge; a copy under another password asks for its
// own. name: how messages call it. identify: the book may be written (see BookReadRequest).
int OpenUnder(const Invocation& invocation, PasswordReader& reader, std::string_view password,
              const std::string& path, const std::string& name, OpenBook& open, bool identify,
              bool copy = true) {
  open.book.SetPassword(password);
  Result result = open.store.Open(open.book, path, identify, invocation.allow_costly_key);
  if (result == Result::kLocked && copy) {
    std::string own;
    std::string error;
    if (!reader.Read("Password for " + name + ": ", own, error)) return Fail(error);
    open.book.SetPassword(own);
    crypto::Wipe(own);
    result = open.store.Open(open.book, path, identify, invocation.allow_costly_key);
  }
  if (result == Result::kCostlyKey) SayCostlyKey(name, open.book.Lines()[0]);
  if (int code = Report(result, name); code != kExitOk) return code;
  return CheckWhole(path, name);
}

std::string Counts(const engine::MergeCounts& counts) {
  return std::to_string(counts.added) + " added, " + std::to_string(counts.deleted) + " deleted, " +
         std::to_string(counts.changed) + " changed";
}

// "N \"TITLE\"": a record of the merged book as vev list numbers and shows it.
std::string Numbered(const engine::Book& merged, std::size_t i) {
  return std::to_string(i + 1) + " \"" + ToOutput(merged.Titles()[i], OutputForm{}) + "\"";
}

// Each record kept twice with ours' version beside it: "3 \"a\" and 4 \"a (冲突)\"; 6 ...".
std::string KeptTwiceList(const engine::Book& merged, const engine::BookMerge& merge) {
  std::string list;
  for (const engine::KeptTwice& pair :
       engine::KeptTwiceIn(merged.Titles(), merge.records, engine::kConflictSuffix)) {
    if (!list.empty()) list += "; ";
    if (pair.ours) list += Numbered(merged, *pair.ours) + " and ";
    list += Numbered(merged, pair.theirs);
  }
  return list;
}

void SaySummary(const engine::BookMerge& merge, const engine::Book& merged,
                const MergeNames& names) {
  const engine::MergeSummary& summary = merge.summary;
  const std::string ours = EscapeName(names.ours);
  const std::string theirs = EscapeName(names.theirs);
  std::string text = summary.with_base
                         ? std::string()
                         : "vev: no common earlier version found: records not in both are all "
                           "kept\n";
  text += "merged " + theirs + " into " + ours + ": from " + ours + " " + Counts(summary.ours) +
          "; from " + theirs + " " + Counts(summary.theirs);
  if (summary.kept_twice > 0) {
    text += "; " + std::to_string(summary.kept_twice) + " of " + theirs +
            " changed here too, kept twice: " + KeptTwiceList(merged, merge);
  }
  text += "\n";
  std::fflush(stdout);
  std::fputs(text.c_str(), stderr);
}

// Writes the merged book as a new file at path (which must not exist).
int WriteNew(const OpenBook& ours, const std::string& path) {
  const engine::BookSaveDone done =
      engine::RunSaveJob(ours.store.NewBookJob(path, StampedCopy(ours.book, ours.book.Lines())));
  if (done.outcome == engine::BookStore::SaveOutcome::kSaved) return kExitOk;
  return Report(::access(path.c_str(), F_OK) == 0 ? Result::kExists : Result::kWriteFailed, path);
}

// Merges the book at theirs_path into ours (its password read already): with the base at
// base_path, or else the backup of ours that serves as one, or two-way. kept_twice: how many
// records were kept in both versions.
int Merge(const Invocation& invocation, PasswordReader& reader, std::string_view password,
          OpenBook& ours, const std::string& ours_path, const std::string& theirs_path,
          const std::string* base_path, const MergeNames& names, std::size_t& kept_twice) {
  OpenBook theirs;
  if (int code = OpenUnder(invocation, reader, password, theirs_path, names.theirs, theirs, false);
      code) {
    return code;
  }
  OpenBook base;
  bool have_base = false;
  if (base_path) {
    if (int code = OpenUnder(invocation, reader, password, *base_path, names.base, base, false);
        code) {
      return code;
    }
    have_base = true;
  } else if (engine::WrittenWithoutIdentities(ours.book) ||
             engine::WrittenWithoutIdentities(theirs.book)) {
    have_base = engine::FindMergeBase(ours_path, password, engine::RecordKeysOf(ours.book),
                                      engine::RecordKeysOf(theirs.book), base.book);
  }
  const engine::BookMerge merge =
      engine::MergeBooks(have_base ? &base.book : nullptr, ours.book, theirs.book);
  if (merge.result != Result::kOk) return Report(merge.result, names.theirs);
  SaySummary(merge, ours.book, names);
  kept_twice = merge.summary.kept_twice;
  return kExitOk;
}

int RunMerge(const Invocation& invocation) {
  const std::string& path = invocation.args[0];
  const std::string* out = invocation.Value("-o");
  PasswordReader reader = PasswordReaderFor(invocation);
  crypto::SecureBytes password;
  {
    std::string typed;
    std::string error;
    if (!reader.Read("Password: ", typed, error)) return Fail(error);
    password = crypto::SecureBytes(typed);
    crypto::Wipe(typed);
  }
  OpenBook ours;
  if (!out) {
    // Reading, merging and saving the book is one step for its other writers.
    engine::BookLock lock;
    if (int code = TakeBookLock(invocation, path, lock); code != kExitOk) return code;
    ours.store.AdoptLock(std::move(lock));
  }
  ours.book.SetPassword(password.view());
  Result opened = ours.store.Open(ours.book, path, !out, invocation.allow_costly_key);
  if (opened == Result::kCostlyKey) SayCostlyKey(path, ours.book.Lines()[0]);
  if (int code = Report(opened, path); code != kExitOk) return code;
  if (int code = CheckWhole(path, path); code != kExitOk) return code;
  const std::string* base = invocation.Value("--base");
  const MergeNames names{path, invocation.args[1], base ? *base : std::string()};
  std::size_t kept_twice = 0;
  if (int code = Merge(invocation, reader, password.view(), ours, path, invocation.args[1], base,
                       names, kept_twice);
      code != kExitOk) {
    return code;
  }
  if (out) return WriteNew(ours, *out);
  if (!ours.book.Changed()) return kExitOk;
  return ReportSave(ours.store, ours.store.Write(ours.book, path), path);
}

// How the driver names the books: by the book's path in the repository (git's %P) when given,
// since the files git hands over are temporary ones of its own.
MergeNames DriverNames(const Invocation& invocation) {
  if (invocation.args.size() < 4) {
    return {invocation.args[1], invocation.args[2], invocation.args[0]};
  }
  const std::string& book = invocation.args[3];
  return {book, book + " (theirs)", book + " (base)"};
}

// git's merge driver: %O is the base, %A ours (replaced by the result), %B theirs, %P the book's
// path. The result is written beside %A and renamed over it, so that git's temporary file gets no
// backup. Records kept twice make it exit 1: git then stops with a conflict and leaves the merged
// book for the user to look through, instead of committing both versions.
int RunMergeDriver(const Invocation& invocation) {
  const std::string& base_path = invocation.args[0];
  const std::string& path = invocation.args[1];
  const MergeNames names = DriverNames(invocation);
  PasswordReader reader = PasswordReaderFor(invocation);
  reader.SetNoTerminalHint(kDriverPasswordHint);
  std::string password;
  std::string error;
  if (!reader.Read("Password for " + names.ours + ": ", password, error)) return Fail(error);
  OpenBook ours;
  const int opened = OpenUnder(invocation, reader, password, path, names.ours, ours, false, false);
  if (opened != kExitOk) {
    crypto::Wipe(password);
    return opened;
  }
  std::size_t kept_twice = 0;
  const int merged = Merge(invocation, reader, password, ours, path, invocation.args[2], &base_path,
                           names, kept_twice);
  crypto::Wipe(password);
  if (merged != kExitOk) return merged;
  const std::string temporary = path + ".vev-merge-" + std::to_string(::getpid());
  if (int code = WriteNew(ours, temporary); code != kExitOk) return code;
  if (std::rename(temporary.c_str(), path.c_str()) != 0) {
    std::remove(temporary.c_str());
    return Report(Result::kWriteFailed, names.ours);
  }
  if (kept_twice == 0) return kExitOk;
  return Fail(names.ours +
              ": records changed on both sides are kept twice, the other's titled \"... (冲突)\";"
              " keep the version wanted of each, then add the book and commit");
}

// Line breaks as LF, so that a diff of two versions shows changed lines, not changed breaks.
std::string UnixBreaks(std::string text) {
  std::string out;
  out.reserve(text.size());
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] == '\r' && i + 1 < text.size() && text[i + 1] == '\n') continue;
    out += text[i];
  }
  crypto::Wipe(text);
  return out;
}

int RunTextconv(const Invocation& invocation) {
  const std::string& path = invocation.args[0];
  PasswordReader reader = PasswordReaderFor(invocation);
  reader.SetNoTerminalHint(kDriverPasswordHint);
  std::string password;
  std::string error;
  if (!reader.Read("Password for " + path + ": ", password, error)) return Fail(error);
  OpenBook open;
  open.book.SetPassword(password);
  Result result = open.store.Open(open.book, path, false, invocation.allow_costly_key);
  if (result == Result::kCostlyKey) SayCostlyKey(path, open.book.Lines()[0]);
  const int opened = Report(result, path);
  crypto::Wipe(password);
  if (opened != kExitOk) return opened;
  const OutputForm form = OutputFormOf(invocation);
  const engine::Book& book = open.book;
  for (std::size_t i = 0; i < book.RecordCount(); ++i) {
    engine::Record record = engine::RecordOf(book, i);
    std::string block =
        "=== " + std::to_string(i + 1) + ": " + ToOutput(UnixBreaks(record.title), form) + " ===\n";
    if (!record.info.empty()) block += "info: " + ToOutput(UnixBreaks(record.info), form) + "\n";
    if (record.word_wrap) block += "word wrap: on\n";
    std::string text = ToOutput(UnixBreaks(std::move(record.text)), form);
    if (!text.empty() && text.back() != '\n') text += '\n';
    block += "\n" + text + "\n";
    record.Wipe();
    if (!WriteStdout(block)) return Fail("could not write to standard output");
    crypto::Wipe(text);
    crypto::Wipe(block);
  }
  return kExitOk;
}

constexpr Command kCommands[] = {
    {"merge", "BOOK OTHER [--base BASE] [-o OUT] [--password-stdin] [--wait SECONDS]",
     "merge another version of a book into it record by record",
     "Merges OTHER, another version of BOOK (a conflict copy left by a sync program, a copy\n"
     "from another computer), into BOOK and saves it, or writes the result to the new file\n"
     "OUT. Records are matched by their identities, wherever each side moved them. A record\n"
     "changed on one side only is taken; one changed differently on both sides is kept twice,\n"
     "the version of OTHER titled \"... (冲突)\"; one deleted on one side is deleted unless\n"
     "the other changed it; records added on either side are kept. Merging again changes\n"
     "nothing. Books written before records had identities are merged by content over the\n"
     "version both started from: BASE, or else a backup of BOOK. A summary naming the\n"
     "records kept twice is printed on standard error. OTHER and BASE under another password\n"
     "ask for it.\n\n"
     "  --base BASE          the version both sides started from (books without identities)\n"
     "  -o OUT               write the result to the new file OUT; BOOK is not changed\n"
     "  --password-stdin     read the passwords as lines of standard input\n"
     "  --wait SECONDS       how long to wait while another program writes the book\n"
     "                       (default 30)\n",
     2, 2, true, false, RunMerge},
    {"merge-driver", "BASE OURS THEIRS [PATH] [--password-command CMD]",
     "merge two versions of a book for git (merge driver)",
     "Merges THEIRS into OURS record by record, BASE being the version both started from,\n"
     "and writes the result over OURS, as git's merge driver: in .gitattributes\n"
     "\"*.vev merge=vev diff=vev\", and in the git configuration\n"
     "  git config merge.vev.driver \"vev merge-driver %O %A %B %P\"\n"
     "PATH, the book's path in the repository, names the book in messages. Records changed\n"
     "differently on both sides are both kept, the other's titled \"... (冲突)\", and the\n"
     "exit status is then 1: git stops with a conflict and leaves the merged book to look\n"
     "through, then to add and commit.\n\n"
     "  --password-command CMD\n"
     "                       take the password from the first line CMD prints (run without\n"
     "                       a shell; also from the variable VEV_PASSWORD_COMMAND)\n",
     3, 4, true, false, RunMergeDriver},
    {"textconv", "BOOK [--password-command CMD] [--encoding utf8|gbk] [--raw]",
     "print a whole book as plain text (for git diff)",
     "Prints every record of BOOK as a block: a line \"=== N: TITLE ===\", the information\n"
     "and word wrap when set, an empty line and the text. With\n"
     "  git config diff.vev.textconv \"vev textconv\"\n"
     "git diff and git log -p show what changed in a book.\n\n"
     "  --password-command CMD\n"
     "                       take the password from the first line CMD prints (run without\n"
     "                       a shell; also from the variable VEV_PASSWORD_COMMAND)\n"
     "  --encoding utf8|gbk  encoding of the printed texts (default utf8)\n"
     "  --raw                print control characters as they are instead of escaped\n",
     1, 1, true, true, RunTextconv},
};

}  // namespace

std::span<const Command> MergeCommands() {
  return kCommands;
}

}  // namespace vev::cli

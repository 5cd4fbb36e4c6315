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
#include "cli/terminal_io.h"
#include "crypto/secure_bytes.h"
#include "engine/book.h"
#include "engine/book_fields.h"
#include "engine/book_merge.h"
#include "engine/book_store.h"
#include "engine/merge_base.h"
#include "engine/record.h"
#include "format/book_layout.h"
#include "format/field_names.h"
#include "format/record_header.h"
#include "format/tag_fields.h"

namespace vev::cli {
namespace {

using engine::Result;

struct OpenBook {
  engine::Book book;
  engine::BookStore store;
};

// Opens the book at path under password; a copy under another password asks for its own.
// identify: the book may be written (see BookReadRequest).
int OpenUnder(const Invocation& invocation, PasswordReader& reader, std::string_view password,
              const std::string& path, OpenBook& open, bool identify, bool copy = true) {
  open.book.SetPassword(password);
  Result result = open.store.Open(open.book, path, identify, invocation.allow_costly_key);
  if (result == Result::kLocked && copy) {
    std::string own;
    std::string error;
    if (!reader.Read("Password for " + path + ": ", own, error)) return Fail(error);
    open.book.SetPassword(own);
    crypto::Wipe(own);
    result = open.store.Open(open.book, path, identify, invocation.allow_costly_key);
  }
  if (result == Result::kCostlyKey) SayCostlyKey(path, open.book.Lines()[0]);
  return Report(result, path);
}

std::string Counts(const engine::MergeCounts& counts) {
  return std::to_string(counts.added) + " added, " + std::to_string(counts.deleted) + " deleted, " +
         std::to_string(counts.changed) + " changed";
}

void SaySummary(const engine::MergeSummary& summary, const std::string& ours,
                const std::string& theirs) {
  std::string text = summary.with_base
                         ? std::string()
                         : "vev: no common earlier version found: records not in both are all "
                           "kept\n";
  text += "merged " + theirs + " into " + ours + ": from " + ours + " " + Counts(summary.ours) +
          "; from " + theirs + " " + Counts(summary.theirs);
  if (summary.kept_twice > 0) {
    text += "; " + std::to_string(summary.kept_twice) + " of " + theirs +
            " kept beside the records changed here too, titled \"... (冲突)\"";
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
// base_path, or else the backup of ours that serves as one, or two-way.
int Merge(const Invocation& invocation, PasswordReader& reader, std::string_view password,
          OpenBook& ours, const std::string& ours_path, const std::string& theirs_path,
          const std::string* base_path) {
  OpenBook theirs;
  if (int code = OpenUnder(invocation, reader, password, theirs_path, theirs, false); code) {
    return code;
  }
  OpenBook base;
  bool have_base = false;
  if (base_path) {
    if (int code = OpenUnder(invocation, reader, password, *base_path, base, false); code) {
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
  if (merge.result != Result::kOk) return Report(merge.result, theirs_path);
  SaySummary(merge.summary, ours_path, theirs_path);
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
  if (int code = Merge(invocation, reader, password.view(), ours, path, invocation.args[1],
                       invocation.Value("--base"));
      code != kExitOk) {
    return code;
  }
  if (out) return WriteNew(ours, *out);
  if (!ours.book.Changed()) return kExitOk;
  return ReportSave(ours.store, ours.store.Write(ours.book, path), path);
}

// git's merge driver: %O is the base, %A ours (replaced by the result), %B theirs. The result
// is written beside %A and renamed over it, so that git's temporary file gets no backup.
int RunMergeDriver(const Invocation& invocation) {
  const std::string& base_path = invocation.args[0];
  const std::string& path = invocation.args[1];
  PasswordReader reader = PasswordReaderFor(invocation);
  std::string password;
  std::string error;
  if (!reader.Read("Password for " + path + ": ", password, error)) return Fail(error);
  OpenBook ours;
  const int opened = OpenUnder(invocation, reader, password, path, ours, false, false);
  if (opened != kExitOk) {
    crypto::Wipe(password);
    return opened;
  }
  const int merged =
      Merge(invocation, reader, password, ours, path, invocation.args[2], &base_path);
  crypto::Wipe(password);
  if (merged != kExitOk) return merged;
  const std::string temporary = path + ".vev-merge-" + std::to_string(::getpid());
  if (int code = WriteNew(ours, temporary); code != kExitOk) return code;
  if (std::rename(temporary.c_str(), path.c_str()) != 0) {
    std::remove(temporary.c_str());
    return Report(Result::kWriteFailed, path);
  }
  return kExitOk;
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
  std::string password;
  std::string error;
  if (!reader.Read("Password for " + path + ": ", password, error)) return Fail(error);
  OpenBook open;
  const int opened = OpenUnder(invocation, reader, password, path, open, false, false);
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
     "OUT. A record changed on one side only is taken; one changed differently on both sides\n"
     "is kept twice, the version of OTHER titled \"... (冲突)\"; nothing is dropped that only\n"
     "one side deleted. The version both started from is BASE, or else the backup of BOOK\n"
     "that shares the most records with both; without one, every record not in both is kept.\n"
     "A summary is printed on standard error. OTHER and BASE under another password ask for\n"
     "it.\n\n"
     "  --base BASE          the version both sides started from\n"
     "  -o OUT               write the result to the new file OUT; BOOK is not changed\n"
     "  --password-stdin     read the passwords as lines of standard input\n"
     "  --wait SECONDS       how long to wait while another program writes the book\n"
     "                       (default 30)\n",
     2, 2, true, false, RunMerge},
    {"merge-driver", "BASE OURS THEIRS [--password-stdin]",
     "merge two versions of a book for git (merge driver)",
     "Merges THEIRS into OURS record by record, BASE being the version both started from,\n"
     "and writes the result over OURS, as git's merge driver: in .gitattributes\n"
     "\"*.vev merge=vev diff=vev\", and in the git configuration\n"
     "  git config merge.vev.driver \"vev merge-driver %O %A %B\"\n"
     "Records changed differently on both sides are both kept, the other's titled\n"
     "\"... (冲突)\".\n\n"
     "  --password-stdin     read the passwords as lines of standard input\n",
     3, 3, true, false, RunMergeDriver},
    {"textconv", "BOOK [--password-stdin] [--encoding utf8|gbk] [--raw]",
     "print a whole book as plain text (for git diff)",
     "Prints every record of BOOK as a block: a line \"=== N: TITLE ===\", the information\n"
     "and word wrap when set, an empty line and the text. With\n"
     "  git config diff.vev.textconv \"vev textconv\"\n"
     "git diff and git log -p show what changed in a book.\n\n"
     "  --password-stdin     read the password as the first line of standard input\n"
     "  --encoding utf8|gbk  encoding of the printed texts (default utf8)\n"
     "  --raw                print control characters as they are instead of escaped\n",
     1, 1, true, true, RunTextconv},
};

}  // namespace

std::span<const Command> MergeCommands() {
  return kCommands;
}

}  // namespace vev::cli

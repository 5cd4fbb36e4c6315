// The book's recovery file as the store sees it: written from the version of the file known,
// and applied only to that version.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <ctime>

#include "engine/book.h"
#include "engine/book_fields.h"
#include "engine/book_file.h"
#include "engine/book_store.h"
#include "engine/recovery_file.h"

namespace vev::engine {

bool BookStore::WriteRecovery(const std::string& book_path, const format::Lines& lines) const {
  std::optional<RecoveryBase> base;
  if (identity_) base.emplace(RecoveryBase{*identity_, lines_});
  return WriteRecoveryFile(RecoveryPathOf(book_path), base, lines);
}

std::string KeptRecoveryPathOf(const std::string& book_path, std::time_t now) {
  std::tm local{};
  ::localtime_r(&now, &local);
  char stamp[32];
  std::strftime(stamp, sizeof stamp, "-%Y-%m-%d-%H%M%S", &local);
  return RecoveryPathOf(book_path) + stamp;
}

namespace {

// Moved to a free name, so that no kept file is ever replaced (linked and unlinked, or renamed
// where the file system has no links); the name it has in the end.
std::string KeepAside(const std::string& path, const std::string& book_path) {
  const std::string kept = KeptRecoveryPathOf(book_path, std::time(nullptr));
  for (int n = 1; n <= 9; ++n) {
    const std::string name = n == 1 ? kept : kept + "-" + std::to_string(n);
    if (::link(path.c_str(), name.c_str()) == 0) {
      ::unlink(path.c_str());
      return name;
    }
    if (errno == EEXIST) continue;
    if (::renameat2(AT_FDCWD, path.c_str(), AT_FDCWD, name.c_str(), RENAME_NOREPLACE) == 0) {
      return name;
    }
    if (errno != EEXIST) break;
  }
  return path;
}

}  // namespace

// Only a file as the program writes it counts: a private regular file of this user, not a link
// someone planted at its name. Whether it applies is told by the version of the file it names,
// never by the files' times.
FoundRecovery BookStore::FindRecovery(const std::string& book_path, const Book& book) const {
  const std::string path = RecoveryPathOf(book_path);
  struct stat own {};
  if (::lstat(path.c_str(), &own) != 0 || !S_ISREG(own.st_mode) || own.st_uid != ::geteuid() ||
      (own.st_mode & 077) != 0) {
    return {};
  }
  format::Lines recovery;
  if (!ReadBookLines(path, recovery)) return {};
  FoundRecovery found;
  switch (ApplyRecovery(recovery, identity_, lines_, found.lines)) {
    case RecoveryFit::kApplied:
      if (!Verifies(book, found.lines)) return {};
      found.kind = FoundRecovery::Kind::kFound;
      return found;
    case RecoveryFit::kOtherVersion:
      return {FoundRecovery::Kind::kKept, {}, KeepAside(path, book_path)};
    case RecoveryFit::kDamaged:
      break;
  }
  return {};
}

}  // namespace vev::engine

// A book in a folder that others can write to: whatever is planted beside it (links at the names
// the program writes, look-alikes of its temporary files and backups, a blocked backups folder),
// no file outside the program's own is written through or deleted, and saving goes on.
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <ctime>
#include <filesystem>
#include <functional>

#include "book_fixture.h"
#include "engine/book_backups.h"
#include "engine/book_store.h"
#include "engine/status_texts.h"
#include "format/book_layout.h"

namespace vev::engine::testing {
namespace {

namespace fs = std::filesystem;

constexpr crypto::KdfLimits kFastLimits{1, 8192};

std::string UtcStamp(std::time_t time) {
  std::tm utc{};
  ::gmtime_r(&time, &utc);
  char text[32];
  std::strftime(text, sizeof text, "%Y%m%dT%H%M%SZ", &utc);
  return text;
}

mode_t ModeOf(const std::string& path) {
  struct stat st {};
  return ::lstat(path.c_str(), &st) == 0 ? st.st_mode : 0;
}

class HostileFolder : public EngineTest {
 protected:
  HostileFolder() { session.shelf.SetKdfLimits(kFastLimits); }

  std::string BookBytes() { return format::JoinLines(MakeBookLines("", {{"A", "one"}})); }
  void EditHere(const std::string& text = "edited here") {
    port.editor_text = text;
    session.records.MemoSourceChange();
  }
  std::string Backups() const { return dir.path() + ".veltrax-backups/"; }
  std::vector<std::string> NamesIn(const std::string& folder) const {
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(folder)) {
      names.push_back(entry.path().filename().string());
    }
    std::sort(names.begin(), names.end());
    return names;
  }
  // The text of record 1 of the book on disk.
  std::string TextOnDisk() {
    HeadlessPort check_port;
    BookSession check_session(check_port, dir.path());
    check_session.books.SetPassword("");
    if (check_session.books.LoadBook(PathOf("book")) != Result::kOk) return "(does not open)";
    return check_session.records.RecordText(0);
  }
};

// Each name the program writes beside a book, with a link planted there first: the file the link
// points to keeps its bytes and its mode, and the program's own file takes the link's place.
TEST_F(HostileFolder, ALinkPlantedAtANameTheProgramWritesNeverHasItsTargetChanged) {
  struct Case {
    const char* what;
    std::function<std::vector<std::string>()> names;  // where links are planted
    std::function<void()> act;
    bool written_in_its_place;  // the program's own file now has the name
  };
  const auto soon = [](const std::function<std::string(std::time_t)>& name) {
    std::vector<std::string> names;
    const std::time_t now = std::time(nullptr);
    for (std::time_t t = now; t <= now + 2; ++t) names.push_back(name(t));
    return names;
  };
  const Case cases[] = {
      {"the recovery file", [&] { return std::vector{dir.path() + ".book.vev.recovery"}; },
       [&] {
         EditHere();
         EXPECT_EQ(session.recovery.WriteRecoveryFile(), Result::kOk);
       },
       true},
      {"the classic copy an upgrade keeps",
       [&] { return std::vector{PathOf("book") + ".classic"}; },
       [&] { EXPECT_EQ(session.keys.UpgradeToStrong(), Result::kOk); }, true},
      {"a backup",
       [&] {
         fs::create_directory(Backups());
         return soon([&](std::time_t t) { return Backups() + "book." + UtcStamp(t) + ".vev"; });
       },
       [&] {
         EditHere();
         EXPECT_EQ(session.saving.SaveBook(), Result::kOk);
       },
       false},
      {"a conflict copy",
       [&] { return soon([&](std::time_t t) { return ConflictCopyPath(PathOf("book"), t); }); },
       [&] {
         WriteFile(PathOf("book"), format::JoinLines(MakeBookLines("", {{"B", "theirs"}})));
         port.changed_on_disk_answer = ChangedOnDiskAnswer::kSaveCopy;
         EditHere();
         (void)session.saving.SaveBook();
       },
       false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    OpenBook({{"A", "one"}});
    const std::string victim = dir.path() + "victim.txt";
    WriteFile(victim, "the user's own file");
    ASSERT_EQ(::chmod(victim.c_str(), 0644), 0);
    const std::vector<std::string> names = c.names();
    for (const std::string& name : names) fs::create_symlink(victim, name);
    c.act();
    EXPECT_EQ(ReadFile(victim), "the user's own file");
    EXPECT_EQ(ModeOf(victim) & 07777, 0644u);
    if (c.written_in_its_place) {
      EXPECT_TRUE(S_ISREG(ModeOf(names[0])));
      EXPECT_EQ(ModeOf(names[0]) & 07777, 0600u);
    }
    fs::remove_all(dir.path());
    fs::create_directory(dir.path());
  }
}

TEST_F(HostileFolder, AnUpgradeMakesTheClassicCopyPrivateOverAnOpenOne) {
  OpenBook({{"A", "one"}});
  const std::string classic = PathOf("book") + ".classic";
  WriteFile(classic, "an older copy");
  ASSERT_EQ(::chmod(classic.c_str(), 0644), 0);
  ASSERT_EQ(session.keys.UpgradeToStrong(), Result::kOk);
  EXPECT_EQ(ModeOf(classic) & 07777, 0600u);
}

// Opening a book removes what killed writers left beside it and in its backups folder, and
// nothing else that looks alike.
TEST_F(HostileFolder, OnlyTheProgramsOwnLeftoversBesideABookAreRemoved) {
  OpenBook({{"A", "one"}});
  const std::string book = BookBytes();
  const std::string victim = dir.path() + "victim.vev";
  WriteFile(victim, book);
  struct Case {
    std::string name;
    std::string bytes;  // empty: a link to victim
    bool removed;
  };
  const Case cases[] = {
      {".book.vev.veltrax-tmp-0123456789abcdef", book, true},
      {"..book.vev.recovery.veltrax-tmp-0123456789abcdef", book, true},
      {".book.vev.classic.veltrax-tmp-0123456789abcdef", book, true},
      {".book.vev.backup", book, false},  // a copy the user made: the old pattern took it
      {".book.vev.Ab12Cd", book, false},
      {"..book.vev.recovery.Ab12Cd", book, false},
      {".book.vev.veltrax-tmp-fedcba9876543210", "not a book", false},
      {".book.vev.veltrax-tmp-0123456789ABCDEF", book, false},
      {".book.vev.veltrax-tmp-0123456789abcde", book, false},
      {".other.vev.veltrax-tmp-0123456789abcdef", book, false},
      {".book.vev.veltrax-tmp-1111111111111111", "", false},
      // In the backups folder, the temporary files of this book's backups only.
      {".veltrax-backups/.book.20261217T051500Z.vev.veltrax-tmp-0123456789abcdef", book, true},
      {".veltrax-backups/.book.20261217T051500Z-2.vev.veltrax-tmp-0123456789abcdef", book, true},
      {".veltrax-backups/.book.20261217T051500Z.vev.veltrax-tmp-fedcba9876543210", "not a book",
       false},
      {".veltrax-backups/.other.20261217T051500Z.vev.veltrax-tmp-0123456789abcdef", book, false},
      {".veltrax-backups/.book.vev.veltrax-tmp-0123456789abcdef", book, false},
      {".veltrax-backups/.book.notes.vev.veltrax-tmp-0123456789abcdef", book, false},
  };
  fs::create_directory(dir.path() + ".veltrax-backups");
  for (const Case& c : cases) {
    if (c.bytes.empty()) {
      fs::create_symlink(victim, dir.path() + c.name);
    } else {
      WriteFile(dir.path() + c.name, c.bytes);
    }
  }
  // A writer still running holds its temporary file locked.
  const std::string running = dir.path() + ".book.vev.veltrax-tmp-2222222222222222";
  WriteFile(running, book);
  const int held = ::open(running.c_str(), O_RDONLY);
  ASSERT_EQ(::flock(held, LOCK_EX), 0);

  // Another user's file, when an administrator can make one.
  const std::string theirs = dir.path() + ".book.vev.veltrax-tmp-3333333333333333";
  WriteFile(theirs, book);
  if (::geteuid() == 0) ASSERT_EQ(::chown(theirs.c_str(), 65534, 65534), 0);

  ASSERT_EQ(session.books.LoadBook(PathOf("book")), Result::kOk);
  EXPECT_EQ(FileExists(theirs), ::geteuid() == 0);
  for (const Case& c : cases) {
    EXPECT_EQ(fs::exists(fs::symlink_status(dir.path() + c.name)), !c.removed) << c.name;
  }
  EXPECT_TRUE(fs::exists(running));
  EXPECT_EQ(ReadFile(victim), book);
  ::close(held);
}

// A recovery file is offered only as the program writes it: a private regular file of this
// user. One planted through a link, or left readable by others, is not read.
TEST_F(HostileFolder, OnlyAPrivateRecoveryFileOfThisUserIsOffered) {
  OpenBook({{"A", "one"}});
  const std::string recovery = dir.path() + ".book.vev.recovery";
  const std::string kept = dir.path() + "kept";
  EditHere("typed");
  ASSERT_EQ(session.recovery.WriteRecoveryFile(), Result::kOk);
  fs::rename(recovery, kept);
  const auto offered = [&] {
    const int before = port.recover_questions;
    EXPECT_EQ(session.books.LoadBook(PathOf("book")), Result::kOk);
    return port.recover_questions > before;
  };
  fs::create_symlink(kept, recovery);
  EXPECT_FALSE(offered()) << "through a link";
  fs::remove(recovery);
  fs::rename(kept, recovery);
  ASSERT_EQ(::chmod(recovery.c_str(), 0644), 0);
  EXPECT_FALSE(offered()) << "readable by others";
  ASSERT_EQ(::chmod(recovery.c_str(), 0600), 0);
  EXPECT_TRUE(offered()) << "as written";
}

// Backups go by their own modification times, among the files that are this book's versions;
// names planted in the backups folder neither push the real backups out nor get deleted.
TEST_F(HostileFolder, PlantedBackupNamesNeverCostARealBackup) {
  struct Case {
    const char* what;
    std::string bytes;  // the planted files' content; empty: this book's
    std::time_t mtime;  // 0: now
    bool planted_stay;
  };
  const std::time_t future = 4'000'000'000;  // 2096
  const Case cases[] = {
      {"files that are no book", "planted", 0, true},
      {"another book's files", format::JoinLines(MakeBookLines("other", {{"A", "one"}})), 0, true},
      {"this book's versions dated in the future", "", future, true},
      {"this book's versions from long ago", "", 1'000'000'000, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    OpenBook({{"A", "v0"}});
    for (int i = 1; i <= 3; ++i) {
      EditHere("v" + std::to_string(i));
      ASSERT_EQ(session.saving.SaveBook(), Result::kOk);
    }
    const std::vector<BackupEntry> real = ListBackups(PathOf("book"));
    ASSERT_EQ(real.size(), 3u);
    // Named after the real ones, in either naming, so that a name order would put them first.
    std::vector<std::string> planted;
    for (int i = 0; i < 10; ++i) {
      planted.push_back(Backups() + "book.2099121" + std::to_string(i) + "-000000.vev");
    }
    planted.push_back(Backups() + "book.20991231T000000Z.vev");
    for (const std::string& path : planted) {
      WriteFile(path, c.bytes.empty() ? ReadFile(PathOf("book")) : c.bytes);
      if (c.mtime != 0) {
        const struct timespec times[2] = {{c.mtime, 0}, {c.mtime, 0}};
        ASSERT_EQ(::utimensat(AT_FDCWD, path.c_str(), times, 0), 0);
      }
    }
    EditHere("v4");
    ASSERT_EQ(session.saving.SaveBook(), Result::kOk);
    for (const BackupEntry& backup : real) EXPECT_TRUE(FileExists(backup.path)) << backup.path;
    int planted_left = 0;
    for (const std::string& path : planted) planted_left += FileExists(path) ? 1 : 0;
    EXPECT_EQ(planted_left, c.planted_stay ? 11 : 6);  // ten kept: four real, six planted
    fs::remove_all(dir.path());
    fs::create_directory(dir.path());
  }
}

// A backups folder that cannot be used does not stop a save: the book is saved, and the status
// and the save's result say that no backup was kept, and why.
TEST_F(HostileFolder, ABlockedBackupsFolderLetsTheSaveGoOnAndSaysWhy) {
  struct Case {
    const char* what;
    std::function<void()> block;
    NoBackup why;
    const char* status;
  };
  const std::string elsewhere = dir.path() + "elsewhere/";
  const Case cases[] = {
      {"a plain file", [&] { WriteFile(Backups().substr(0, Backups().size() - 1), "x"); },
       NoBackup::kNotAFolder, texts::kNoBackupNotAFolder},
      {"a link to another folder",
       [&] {
         fs::create_directory(elsewhere);
         fs::create_directory_symlink(elsewhere, Backups().substr(0, Backups().size() - 1));
       },
       NoBackup::kFolderIsLink, texts::kNoBackupFolderIsLink},
      {"another user's folder",
       [&] {
         fs::create_directory(Backups());
         ASSERT_EQ(::chown(Backups().c_str(), 65534, 65534), 0);
       },
       NoBackup::kNotOwned, texts::kNoBackupNotOwned},
      {"a folder nobody may write to",
       [&] {
         fs::create_directory(Backups());
         ASSERT_EQ(::chmod(Backups().c_str(), 0555), 0);
       },
       NoBackup::kCannotWrite, texts::kNoBackupCannotWrite},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const bool administrator = ::geteuid() == 0;
    if (c.why == NoBackup::kNotOwned && !administrator) continue;    // only one can give it away
    if (c.why == NoBackup::kCannotWrite && administrator) continue;  // one writes anywhere
    OpenBook({{"A", "one"}});
    c.block();
    EditHere("saved all the same");
    ASSERT_EQ(session.saving.SaveBook(), Result::kOk);
    EXPECT_EQ(session.saving.LastSaveNoBackup(), c.why);
    EXPECT_EQ(port.status, Gbk(c.status));
    EXPECT_EQ(TextOnDisk(), "saved all the same");
    if (fs::exists(elsewhere)) {
      EXPECT_TRUE(NamesIn(elsewhere).empty());
    }
    EXPECT_TRUE(ListBackups(PathOf("book")).empty());
    ::chmod(Backups().c_str(), 0700);
    fs::remove_all(dir.path());
    fs::create_directory(dir.path());
  }
  OpenBook({{"A", "one"}});
  EditHere();
  ASSERT_EQ(session.saving.SaveBook(), Result::kOk);
  EXPECT_FALSE(session.saving.LastSaveNoBackup().has_value());
  EXPECT_EQ(port.status, Gbk(texts::kSaved));
}

}  // namespace
}  // namespace vev::engine::testing

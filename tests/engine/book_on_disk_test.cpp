// A book changed by another program is never overwritten blindly; writers take turns; every
// replaced version is kept as a backup.
#include <fcntl.h>
#include <linux/fiemap.h>
#include <linux/fs.h>
#include <sys/file.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <thread>

#include "book_fixture.h"
#include "engine/backup_pruning.h"
#include "engine/book_backups.h"
#include "engine/book_fields.h"
#include "engine/book_lock.h"
#include "engine/conflict_copies.h"
#include "format/book_layout.h"

namespace vev::engine::testing {
namespace {

namespace fs = std::filesystem;

// Adds the means to play a second program beside the open session. BookBytes builds a whole book
// file in memory, which a test writes over the open book's file. TextsOnDisk then reads the
// outcome back through a session of its own, so text held only in this session's memory cannot
// pass for saved text.
class BookOnDisk : public EngineTest {
 protected:
  // The empty default password is the one the reading sessions here set. A test that needs a file
  // they cannot open passes another.
  std::string BookBytes(const std::vector<RecordSpec>& records, std::string_view password = "") {
    return format::JoinLines(MakeBookLines(password, records));
  }
  // The records' texts of the book file at path, read on their own.
  std::vector<std::string> TextsOnDisk(const std::string& path) {
    HeadlessPort check_port;
    BookSession check(check_port, dir.path());
    check.books.SetPassword("");
    // EXPECT rather than ASSERT, because ASSERT can only return from a void function. After a
    // failed load the texts are whatever the check book then holds.
    EXPECT_EQ(check.books.LoadBook(path), Result::kOk);
    std::vector<std::string> texts;
    for (std::size_t i = 0; i < check.book.RecordCount(); ++i)
      texts.push_back(TextOf(check.book, i));
    return texts;
  }
  // Changes the open book here, so that a save has something to write.
  void EditHere() {
    // The port stands for the window, so the text is put there first and then reported as changed,
    // as typing would do. The edit goes into the record that is shown, which is why tests pick a
    // row before calling this.
    port.editor_text = "edited here";
    session.records.MemoSourceChange();
  }
  // Lists one level only, subfolders and names with a leading dot included, so temporary files
  // show up too.
  std::vector<std::string> FileNamesIn(const std::string& folder) const {
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(folder)) {
      names.push_back(entry.path().filename().string());
    }
    // A directory iterator gives its entries in no fixed order.
    std::sort(names.begin(), names.end());
    return names;
  }
};

// Each change starts from a freshly opened book with an unsaved edit, so the save has something to
// write and must stop because of the file alone.
TEST_F(BookOnDisk, ASaveNeverReplacesAFileChangedSinceItWasRead) {
  const std::function<void(const std::string&)> changes[] = {
      // Another size.
      [this](const std::string& path) {
        WriteFile(path, BookBytes({{"A", "one"}, {"B", "x"}}));
      },
      // The same size, other bytes, written in place within the same clock tick maybe.
      [this](const std::string& path) {
        WriteFile(path, BookBytes({{"A", "two"}}));
      },
      // Replaced by another file.
      [this](const std::string& path) {
        // The rename puts a different file under the book's name. It holds the same records as the
        // one read, yet the save must still refuse.
        WriteFile(path + ".new", BookBytes({{"A", "one"}}));
        fs::rename(path + ".new", path);
      },
  };
  for (const auto& change : changes) {
    OpenBook({{"A", "one"}});
    EditHere();
    change(PathOf("book"));
    // Read after the change, so the comparison below shows that the refused save left the other
    // program's bytes alone.
    const std::string on_disk = ReadFile(PathOf("book"));
    // No answer is set in this test. It relies on the port's initial one leaving the save undone.
    EXPECT_EQ(session.saving.SaveBook(), Result::kChanged);
    EXPECT_EQ(port.changed_on_disk_questions, 1);
    // The port outlives the loop's round, so without the reset the next round would count 2.
    port.changed_on_disk_questions = 0;
    EXPECT_EQ(ReadFile(PathOf("book")), on_disk);
    EXPECT_EQ(port.status, Gbk("电子书文件已被其他程序修改，未保存!"));
    EXPECT_TRUE(session.saving.HasUnsavedChanges());
  }
}

TEST_F(BookOnDisk, EachAnswerToAChangedFileKeepsOneSideWhole) {
  OpenBook({{"A", "one"}, {"B", "two"}});
  // Row 1 is selected so that the edit here goes into B, while the other program changes A.
  session.records.ListCapClick(1);
  EditHere();
  WriteFile(PathOf("book"), BookBytes({{"A", "theirs"}, {"B", "two"}}));

  port.changed_on_disk_answer = ChangedOnDiskAnswer::kSaveCopy;
  ASSERT_EQ(session.saving.SaveBook(), Result::kOk);
  // The copy's name holds the time of the save, so it is found by its fixed beginning and end.
  const std::vector<std::string> names = FileNamesIn(dir.path());
  const auto copy = std::find_if(names.begin(), names.end(), [](const std::string& name) {
    return name.starts_with("book (冲突 ") && name.ends_with(").vev");
  });
  ASSERT_NE(copy, names.end());
  // The folder's path ends with a separator, so names are appended to it directly.
  EXPECT_EQ(session.books.BookPath(), dir.path() + *copy) << "the copy is the open book now";
  EXPECT_FALSE(session.saving.HasUnsavedChanges());
  // The shelf shows names without their extension and in GBK, while the name from the disk is
  // UTF-8. The four characters cut off are ".vev".
  EXPECT_EQ(session.shelf.Names()[static_cast<std::size_t>(session.shelf.ChosenRow())],
            Gbk(copy->substr(0, copy->size() - 4).c_str()));
  // This session has moved on to the copy, so another one has to show that the original file still
  // holds the other program's version.
  HeadlessPort theirs_port;
  BookSession theirs_session(theirs_port, dir.path());
  theirs_session.books.SetPassword("");
  ASSERT_EQ(theirs_session.books.LoadBook(PathOf("book")), Result::kOk);
  EXPECT_EQ(theirs_session.records.RecordText(0), "theirs");

  OpenBook({{"A", "one"}, {"B", "two"}});
  session.records.ListCapClick(1);
  port.caret = 2;
  EditHere();
  WriteFile(PathOf("book"), BookBytes({{"A", "theirs"}, {"B", "two"}}));
  port.changed_on_disk_answer = ChangedOnDiskAnswer::kReload;
  // Reloading drops the edit and writes nothing. The save therefore reports kChanged although the
  // book ends up without unsaved changes.
  EXPECT_EQ(session.saving.SaveBook(), Result::kChanged);
  EXPECT_EQ(session.records.RecordText(0), "theirs");
  EXPECT_EQ(session.records.CurIndex(), 1) << "the same record stays selected";
  EXPECT_FALSE(session.saving.HasUnsavedChanges());

  EditHere();
  // The file now holds one record, while the session still has two with B selected. Reading record
  // 1 back after the overwrite proves that the whole version from here replaced theirs.
  WriteFile(PathOf("book"), BookBytes({{"A", "third"}}));
  port.changed_on_disk_answer = ChangedOnDiskAnswer::kOverwrite;
  ASSERT_EQ(session.saving.SaveBook(), Result::kOk);
  EXPECT_EQ(session.books.LoadBook(PathOf("book")), Result::kOk);
  EXPECT_EQ(session.records.RecordText(1), "edited here");
}

// The version read, and then the one last written, is the base: 合并 is offered first, and the
// record shown stays shown with what was typed into it.
TEST_F(BookOnDisk, MergingAChangedFileKeepsTheChangesOfBothSides) {
  OpenBook({{"A", "one"}, {"B", "two"}, {"C", "three"}});
  session.records.ListCapClick(1);
  EditHere();
  // Seen from the version read, this side changed only B, and the other side changed A and added
  // D. No record was changed by both, so nothing has to be kept twice.
  WriteFile(PathOf("book"),
            BookBytes({{"A", "theirs"}, {"B", "two"}, {"C", "three"}, {"D", "new"}}));
  port.changed_on_disk_answer = ChangedOnDiskAnswer::kMerge;
  ASSERT_EQ(session.saving.SaveBook(), Result::kOk);
  // The port notes whether the question offered merging as its first answer.
  EXPECT_TRUE(port.merge_was_default);
  EXPECT_FALSE(session.saving.HasUnsavedChanges());
  EXPECT_EQ(session.records.CurIndex(), 1);
  EXPECT_EQ(port.status, Gbk("已合并磁盘上的版本并保存!"));
  EXPECT_EQ(TextsOnDisk(PathOf("book")),
            (std::vector<std::string>{"theirs", "edited here", "three", "new"}));

  // Both change the same record after that save: both versions stay, theirs marked.
  port.editor_text = "mine again";
  session.records.MemoSourceChange();
  // Measured against the version just saved, this file differs in B alone, the very record edited
  // here. The result keeps this side's B at index 1 and puts theirs after it at index 2, which
  // moves C and D down by one.
  WriteFile(PathOf("book"),
            BookBytes({{"A", "theirs"}, {"B", "their edit"}, {"C", "three"}, {"D", "new"}}));
  ASSERT_EQ(session.saving.SaveBook(), Result::kOk);
  EXPECT_EQ(TextsOnDisk(PathOf("book")),
            (std::vector<std::string>{"theirs", "mine again", "their edit", "three", "new"}));
  EXPECT_EQ(session.book.Titles()[2], "B" + std::string(kConflictSuffix));
  EXPECT_EQ(port.status, Gbk("已合并并保存，两边都改过的资料保留了两份: B"));
}

// A version on disk that does not open (another password) is not merged, and is still the
// changed file the next save asks about: nothing of it is ever overwritten unasked.
TEST_F(BookOnDisk, AVersionOnDiskThatDoesNotOpenIsNeitherMergedNorOverwritten) {
  OpenBook({{"A", "one"}});
  EditHere();
  // The session's password is empty, so a file written under another one cannot be read for the
  // merge.
  WriteFile(PathOf("book"), BookBytes({{"A", "theirs"}}, "other"));
  const std::string on_disk = ReadFile(PathOf("book"));
  port.changed_on_disk_answer = ChangedOnDiskAnswer::kMerge;
  EXPECT_EQ(session.saving.SaveBook(), Result::kChanged);
  EXPECT_EQ(port.status, Gbk("磁盘上的版本无法用当前密码打开，未合并，未保存!"));
  EXPECT_TRUE(session.saving.HasUnsavedChanges());
  // The second save has to ask again. A count of 2 shows that the failed merge did not take the
  // version on disk as known, which would have let this save write over it.
  port.changed_on_disk_answer = ChangedOnDiskAnswer::kCancel;
  EXPECT_EQ(session.saving.SaveBook(), Result::kChanged);
  EXPECT_EQ(port.changed_on_disk_questions, 2);
  EXPECT_EQ(ReadFile(PathOf("book")), on_disk);
}

// Without the version read under the key in force (the key changed here since), 另存为副本
// stays the first answer; a merge then keeps both sides' versions.
TEST_F(BookOnDisk, MergeIsTheFirstAnswerOnlyWhileTheBaseOpensUnderTheKey) {
  OpenBook({{"A", "one"}});
  ASSERT_EQ(session.keys.ReKey("fresh"), Result::kOk);
  // Written under the empty password, while the session now works with the new key.
  WriteFile(PathOf("book"), BookBytes({{"A", "theirs"}}));
  EXPECT_EQ(session.saving.SaveBook(), Result::kChanged);
  // One question was asked, so the false below comes from that question and is not just the port's
  // initial value.
  EXPECT_EQ(port.changed_on_disk_questions, 1);
  EXPECT_FALSE(port.merge_was_default);
}

TEST(ConflictCopies, TheNamesSyncProgramsGiveAreKnownAndNoOthers) {
  // All names are held against the book 笔记.vev. The part before the mark must be exactly the
  // book's name, so 笔记2 fails, and the name must still end in .vev. The bare 冲突 and conflict forms
  // need both a date and a time, while the "conflicted copy" form also passes with a date alone.
  const struct {
    const char* name;
    bool copy;
  } kCases[] = {
      {"笔记.sync-conflict-20261216-101010-ABCDEFG.vev", true},
      {"笔记 (conflicted copy 2026-12-16 101010).vev", true},
      {"笔记 (Host's conflicted copy 2026-12-16).vev", true},
      {"笔记 (Host's conflicted copy 2026-12-16 (1)).vev", true},
      {"笔记 (冲突 2026-12-16 101010).vev", true},
      {"笔记 (conflict 2026-12-16 101010).vev", true},
      {"笔记.vev", false},
      {"笔记2.sync-conflict-20261216-101010-ABCDEFG.vev", false},
      {"笔记.sync-conflict-20261216-101010-ABCDEFG.txt", false},
      {"笔记.sync-conflict-20261216-101010-ABCDEFG.vev.tmp", false},
      {"笔记 (冲突).vev", false},
      {"笔记 (conflict).vev", false},
      {"笔记 (conflict 2026-12-16).vev", false},
      {"笔记 (conflict冲突 2026-12-16 101010).vev", false},
      {"其他 (冲突 2026-12-16 101010).vev", false},
  };
  for (const auto& c : kCases) EXPECT_EQ(IsConflictCopyName(c.name, "笔记.vev"), c.copy) << c.name;
}

TEST(ConflictCopies, TheCopiesMadeHereAreNamedInTheWindowsLanguageAndKnownInEither) {
  std::tm local{};
  // tm_year counts from 1900, so 2026 is stored as 126, and tm_mon counts from 0, so 11 is
  // December.
  local.tm_year = 2026 - 1900;
  local.tm_mon = 11;
  local.tm_mday = 16;
  local.tm_hour = 10;
  local.tm_min = 10;
  local.tm_sec = 10;
  // A negative value lets mktime work out whether summer time applies. The result is the moment at
  // which local clocks show 10:10:10, so the expected names hold in whatever time zone the test
  // runs.
  local.tm_isdst = -1;
  const std::time_t when = std::mktime(&local);
  const struct {
    CopyNameLanguage language;
    const char* name;
  } kCases[] = {
      {CopyNameLanguage::kChinese, "/books/笔记 (冲突 2026-12-16 101010).vev"},
      {CopyNameLanguage::kEnglish, "/books/笔记 (conflict 2026-12-16 101010).vev"},
  };
  for (const auto& c : kCases) {
    const std::string path = ConflictCopyPath("/books/笔记.vev", when, c.language);
    EXPECT_EQ(path, c.name);
    // IsConflictCopyName takes a bare file name, so the folder is cut off first. It is not told
    // the language, and so has to know both forms.
    EXPECT_TRUE(IsConflictCopyName(path.substr(path.rfind('/') + 1), "笔记.vev")) << path;
  }
}

// A conflict copy is merged as unsaved changes, over the backup both started from, and the save
// moves it into the backups.
TEST_F(BookOnDisk, AConflictCopyIsMergedAndMovedIntoTheBackupsBySaving) {
  OpenBook({{"A", "one"}, {"B", "two"}});
  EditHere();  // the backup of this version is the base of both
  ASSERT_EQ(session.saving.SaveBook(), Result::kOk);
  // The second save leaves a backup reading "edited here" and "two". The first record then goes on
  // to "mine" on this side only.
  port.editor_text = "mine";
  session.records.MemoSourceChange();
  ASSERT_EQ(session.saving.SaveBook(), Result::kOk);
  const std::string copy = dir.path() + "book.sync-conflict-20261216-101010-ABCDEFG.vev";
  // The first record equals that backup, so this side's "mine" wins. The second differs from it in
  // title and text, and is counted as one changed record rather than as one deleted and one added.
  // Saving therefore gives "mine" and "three".
  WriteFile(copy, BookBytes({{"A", "edited here"}, {"C", "three"}}));
  // Loading the book again is what looks for copies beside it and sets the hint in the status.
  ASSERT_EQ(session.books.LoadBook(PathOf("book")), Result::kOk);
  EXPECT_EQ(port.status, Gbk("此电子书旁有冲突副本，可用“电子书 → 合并冲突副本…”合并!"));
  EXPECT_EQ(session.merge.ConflictCopies(), std::vector<std::string>{copy});
  MergeSummary summary;
  // Without a password the copy is tried under the key in force.
  ASSERT_EQ(session.merge.MergeConflictCopy(copy, std::nullopt, summary), Result::kOk);
  EXPECT_EQ(summary.theirs, (MergeCounts{.added = 0, .deleted = 0, .changed = 1}));
  EXPECT_EQ(summary.kept_twice, 0u);
  EXPECT_TRUE(session.saving.HasUnsavedChanges());
  EXPECT_TRUE(session.merge.ConflictCopies().empty()) << "merged, waiting for the save";
  EXPECT_TRUE(FileExists(copy)) << "only a save moves it";
  ASSERT_EQ(session.saving.SaveBook(), Result::kOk);
  EXPECT_EQ(TextsOnDisk(PathOf("book")), (std::vector<std::string>{"mine", "three"}));
  // Once the merge is on disk the copy is no longer beside the book, where the next load would
  // offer it again. It keeps its own name in the backup folder.
  EXPECT_FALSE(FileExists(copy));
  EXPECT_TRUE(FileExists(BackupFolderOf(PathOf("book")) +
                         "book.sync-conflict-20261216-101010-ABCDEFG.vev"));
}

// A copy under another password changes nothing until its own password opens it.
TEST_F(BookOnDisk, AConflictCopyUnderAnotherPasswordWaitsForIt) {
  OpenBook({{"A", "one"}});
  const std::string copy = dir.path() + "book (conflicted copy 2026-12-16 101010).vev";
  WriteFile(copy, BookBytes({{"A", "one"}, {"B", "two"}}, "other"));
  MergeSummary summary;
  // A copy that stays locked leaves the book without unsaved changes, so trying a wrong password
  // costs nothing.
  EXPECT_EQ(session.merge.MergeConflictCopy(copy, std::nullopt, summary), Result::kLocked);
  EXPECT_EQ(port.status, Gbk("冲突副本无法用当前密码打开，未合并!"));
  EXPECT_FALSE(session.saving.HasUnsavedChanges());
  // The password given here opens the copy alone. TextsOnDisk reads the saved book with the empty
  // password, which shows that the book kept its own key.
  ASSERT_EQ(session.merge.MergeConflictCopy(copy, "other", summary), Result::kOk);
  EXPECT_EQ(session.records.RecordText(1), "two");
  ASSERT_EQ(session.saving.SaveBook(), Result::kOk);
  EXPECT_EQ(TextsOnDisk(PathOf("book")), (std::vector<std::string>{"one", "two"}));
}

TEST_F(BookOnDisk, AFocusCheckReloadsQuietlyOnlyWithoutUnsavedChanges) {
  OpenBook({{"A", "one"}, {"B", "two"}});
  session.records.ListCapClick(1);
  // The status is still the one from selecting B, whose text "two" is 3 bytes long. A check that
  // reloaded or warned would have replaced it.
  session.saving.CheckBookOnDisk();
  EXPECT_EQ(port.status, Gbk("共3个字节")) << "unchanged: nothing happens";

  WriteFile(PathOf("book"), BookBytes({{"A", "one"}, {"B", "theirs"}, {"C", "new"}}));
  // BookChangedOnDisk only looks, while CheckBookOnDisk acts on what it finds. After the reload
  // the new version is the one compared against, so the same question gives false.
  EXPECT_TRUE(session.saving.BookChangedOnDisk());
  session.saving.CheckBookOnDisk();
  EXPECT_EQ(session.book.Titles().size(), 3u);
  EXPECT_EQ(session.records.CurIndex(), 1);
  EXPECT_EQ(port.editor_text, "theirs");
  EXPECT_FALSE(session.saving.BookChangedOnDisk());

  EditHere();
  // The same kind of change now meets an unsaved edit, so the check leaves the editor alone and
  // only sets the status.
  WriteFile(PathOf("book"), BookBytes({{"A", "again"}}));
  session.saving.CheckBookOnDisk();
  EXPECT_EQ(port.editor_text, "edited here") << "unsaved changes are never dropped";
  EXPECT_EQ(port.status, Gbk("电子书文件已被其他程序修改!"));
}

TEST_F(BookOnDisk, AWriterWaitsForTheLockAndThenWritesOverTheNewVersion) {
  OpenBook({{"A", "one"}});
  // The lock is taken before the load, so no other writer that takes it can replace the file
  // between reading and saving.
  session.saving.HoldBookLock(PathOf("book"));
  ASSERT_EQ(session.books.LoadBook(PathOf("book")), Result::kOk);
  // The lock refuses a second holder even within one process. That is why a thread with its own
  // session can play another program below.
  EXPECT_FALSE(BookLock::TryAcquire(PathOf("book")).Held());
  // The thread shares only the folder with the test. A failed ASSERT in it returns from the lambda
  // alone, so the join is still reached.
  std::thread writer([this] {
    HeadlessPort other_port;
    BookSession other_session(other_port, dir.path());
    other_session.books.SetPassword("");
    other_session.saving.HoldBookLock(PathOf("book"));  // waits until the engine above lets go
    // Loading comes after the wait. Read any earlier, the book could be the version the holder is
    // about to replace, and the save would find it changed.
    ASSERT_EQ(other_session.books.LoadBook(PathOf("book")), Result::kOk);
    other_session.records.NewSource();
    ASSERT_EQ(other_session.saving.SaveBook(), Result::kOk);
  });
  // The holder replaces the file; the waiting writer then locks and reads the new one.
  EditHere();
  ASSERT_EQ(session.saving.SaveBook(), Result::kOk);
  // The lock must go before the join, or the writer would wait for it for ever and the join would
  // never return.
  session.saving.ReleaseBookLock();
  writer.join();
  HeadlessPort check_port;
  BookSession check_session(check_port, dir.path());
  check_session.books.SetPassword("");
  ASSERT_EQ(check_session.books.LoadBook(PathOf("book")), Result::kOk);
  // One record comes from the holder and one from the writer's NewSource, so neither save was
  // lost.
  EXPECT_EQ(check_session.book.Titles().size(), 2u);
  EXPECT_EQ(check_session.records.RecordText(0), "edited here");
}

TEST_F(BookOnDisk, EverySaveKeepsTheReplacedVersionAndTheNewestTen) {
  OpenBook({{"A", "v0"}});
  // Twelve saves replace v0 to v11 in turn, and v12 exists only in the book itself. Ten backups
  // remain, v11 down to v2, so entry i must read v(11 - i): v11 at 0 and v2 at 9.
  for (int i = 1; i <= 12; ++i) {
    port.editor_text = "v" + std::to_string(i);
    session.records.MemoSourceChange();
    ASSERT_EQ(session.saving.SaveBook(), Result::kOk);
  }
  const std::vector<BackupEntry> backups = ListBackups(PathOf("book"));
  ASSERT_EQ(backups.size(), 10u);
  for (std::size_t i = 0; i < backups.size(); ++i) {
    const std::string& name = backups[i].file_name;
    EXPECT_TRUE(name.starts_with("book.") && name.ends_with(".vev")) << name;
    struct stat st {};
    ASSERT_EQ(::stat(backups[i].path.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0600u) << name;
    HeadlessPort backup_port;
    BookSession backup_session(backup_port, dir.path());
    backup_session.books.SetPassword("");
    ASSERT_EQ(backup_session.books.LoadBook(backups[i].path), Result::kOk)
        << "a backup is a book, same key";
    EXPECT_EQ(backup_session.records.RecordText(0), "v" + std::to_string(11 - i)) << "newest first";
  }
  session.shelf.Scan(dir.path());
  EXPECT_EQ(session.shelf.Names(), (std::vector<std::string>{"book"})) << "backups are not listed";
  // The name begins with "book." just as the backups of the first book do, so a match by that
  // beginning alone would wrongly claim them.
  WriteFile(PathOf("book.x"), BookBytes({}));
  EXPECT_EQ(ListBackups(PathOf("book.x")).size(), 0u) << "another book's backups are its own";
}

TEST_F(BookOnDisk, ABackupStaysTheReplacedVersionAndPrivateWhateverTheBooksMode) {
  OpenBook({{"A", "v0"}});
  struct Kept {
    std::string path;
    std::string bytes;
  };
  std::vector<Kept> kept;
  // One book that others may read and one that is private, since the way a backup is made may
  // depend on it: a book readable by others is not linked.
  for (const mode_t mode : {0644, 0600}) {
    ASSERT_EQ(::chmod(PathOf("book").c_str(), mode), 0);
    // These are the bytes the next save replaces, and so what its backup must hold.
    const std::string before = ReadFile(PathOf("book"));
    port.editor_text = "saved at mode " + std::to_string(mode);
    session.records.MemoSourceChange();
    ASSERT_EQ(session.saving.SaveBook(), Result::kOk);
    kept.push_back({ListBackups(PathOf("book")).front().path, before});
    struct stat st {};
    ASSERT_EQ(::stat(PathOf("book").c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, mode) << "saving keeps the book's mode";
  }
  // Another program writing the book in place must not reach what the backups keep.
  const int fd = ::open(PathOf("book").c_str(), O_WRONLY);
  ASSERT_GE(fd, 0);
  ASSERT_EQ(::write(fd, "XXXX", 4), 4);
  ::close(fd);
  for (const Kept& backup : kept) {
    EXPECT_EQ(ReadFile(backup.path), backup.bytes) << backup.path;
    struct stat st {};
    ASSERT_EQ(::stat(backup.path.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0600u) << backup.path;
  }
}

// Whether the first extent of the file at path shares its blocks with another file.
bool SharesBlocks(const std::string& path) {
  // Any failure, such as a file that cannot be opened or a file system that does not answer the
  // query, counts as not sharing.
  const int fd = ::open(path.c_str(), O_RDONLY);
  if (fd < 0) return false;
  // A fiemap ends in an array without a size of its own, so the buffer adds room for one extent.
  // The alignment makes the cast below valid.
  alignas(fiemap) unsigned char query[sizeof(fiemap) + sizeof(fiemap_extent)] = {};
  auto* map = reinterpret_cast<fiemap*>(query);
  map->fm_length = FIEMAP_MAX_OFFSET;
  // Has the file written out before it is mapped, since freshly written data may have no blocks
  // yet.
  map->fm_flags = FIEMAP_FLAG_SYNC;
  map->fm_extent_count = 1;
  const bool asked = ::ioctl(fd, FS_IOC_FIEMAP, map) == 0;
  ::close(fd);
  // The count is tested first, because the extent holds an answer only if one was mapped.
  return asked && map->fm_mapped_extents == 1 &&
         (map->fm_extents[0].fe_flags & FIEMAP_EXTENT_SHARED) != 0;
}

// Only a file system that clones shows it (Btrfs, XFS); VEV_CLONE_FOLDER names a folder on one.
TEST(BookBackupClone, ABackupSharesTheBooksBlocksWhereTheFileSystemClones) {
  const char* base = std::getenv("VEV_CLONE_FOLDER");
  if (base == nullptr)
    GTEST_SKIP() << "VEV_CLONE_FOLDER names no folder on a file system that clones";
  const TempFolder folder(base);
  const std::string book = folder.path() + "book.vev";
  // One megabyte, 1048576 bytes, because a very small file may be stored without blocks that could
  // be shared.
  const std::string bytes(1 << 20, 'x');
  WriteFile(book, bytes);
  ASSERT_EQ(::chmod(book.c_str(), 0644), 0) << "readable by others: not linked";
  const int fd = ::open(book.c_str(), O_RDONLY);
  ASSERT_GE(fd, 0);
  BookBackups backups(book);
  const std::optional<BackupMade> made = backups.BackUp(fd, std::time(nullptr));
  ::close(fd);
  ASSERT_TRUE(made.has_value());
  EXPECT_FALSE(made->linked);
  // Shared blocks without a link mean a clone: a file of its own, which can have mode 0600 while
  // the book has 0644.
  EXPECT_TRUE(SharesBlocks(made->path));
  EXPECT_EQ(ReadFile(made->path), bytes);
  struct stat st {};
  ASSERT_EQ(::stat(made->path.c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0600u);
}

TEST_F(BookOnDisk, KeepingTheNewestBackupOnlyRemovesTheBooksOlderOnesAndNothingElse) {
  OpenBook({{"A", "v0"}});
  for (int save = 1; save <= 3; ++save) {
    port.editor_text = "v" + std::to_string(save);
    session.records.MemoSourceChange();
    ASSERT_EQ(session.saving.SaveBook(), Result::kOk);
  }
  const std::vector<BackupEntry> before = ListBackups(PathOf("book"));
  ASSERT_EQ(before.size(), 3u);
  const std::string folder = BackupFolderOf(PathOf("book"));
  // The first looks like a backup but belongs to another book, and the second is no book at all.
  // Both lie in the same folder and must survive.
  const std::string others[] = {folder + "other.20261216T101010Z.vev", folder + "notes.txt"};
  for (const std::string& path : others) WriteFile(path, "x");

  const BackupsRemoved removed = KeepNewestBackupOnly(PathOf("book"));
  EXPECT_EQ(removed.count, 2u);
  // The list runs from newest to oldest, so entries 1 and 2 are the ones removed and their sizes
  // must add up to the bytes reported.
  EXPECT_EQ(removed.bytes, before[1].size + before[2].size);
  const std::vector<BackupEntry> after = ListBackups(PathOf("book"));
  ASSERT_EQ(after.size(), 1u);
  EXPECT_EQ(after[0].path, before[0].path);
  for (const std::string& path : others) EXPECT_TRUE(FileExists(path)) << path;
  EXPECT_EQ(KeepNewestBackupOnly(PathOf("book")).count, 0u) << "one backup is kept";
}

TEST_F(BookOnDisk, OpeningOrSavingRemovesTheTemporaryFilesOfKilledWriters) {
  OpenBook({{"A", "one"}});
  // A temporary name is a dot, the name of the file being written, a marker and sixteen
  // hexadecimal digits. The recovery file already begins with a dot, so its temporary file begins
  // with two.
  const std::string stale[] = {dir.path() + ".book.vev.veltrax-tmp-0123456789abcdef",
                               dir.path() + "..book.vev.recovery.veltrax-tmp-0123456789abcdef"};
  // Each misses the pattern in one way: another book's name, no marker, or seventeen digits
  // instead of sixteen.
  const std::string unrelated[] = {dir.path() + ".other.vev.veltrax-tmp-0123456789abcdef",
                                   dir.path() + ".book.vev.x",
                                   dir.path() + ".book.vev.veltrax-tmp-0123456789abcdef0"};
  const std::string copy = BookBytes({{"A", "one"}});
  for (const std::string& path : stale) WriteFile(path, copy);
  for (const std::string& path : unrelated) WriteFile(path, copy);
  {
    // While a writer holds the lock its temporary file may still be in use. The load succeeds all
    // the same, but it must leave such files in place.
    const BookLock writer = BookLock::Acquire(PathOf("book"));
    ASSERT_EQ(session.books.LoadBook(PathOf("book")), Result::kOk);
    for (const std::string& path : stale) {
      EXPECT_TRUE(FileExists(path)) << "a running writer may still own " << path;
    }
  }
  ASSERT_EQ(session.books.LoadBook(PathOf("book")), Result::kOk);
  for (const std::string& path : stale) EXPECT_FALSE(FileExists(path)) << path;
  // Written again, because the load has just removed them and the save has to be seen clearing
  // them by itself.
  for (const std::string& path : stale) WriteFile(path, copy);
  EditHere();
  ASSERT_EQ(session.saving.SaveBook(), Result::kOk);
  for (const std::string& path : stale) EXPECT_FALSE(FileExists(path)) << path;
  for (const std::string& path : unrelated) EXPECT_TRUE(FileExists(path)) << path;
}

TEST_F(BookOnDisk, ABookGivenByARelativePathGetsItsTemporaryFileBesideIt) {
  OpenBook({{"A", "one"}});
  const fs::path before = fs::current_path();
  // From here the book's path has no folder part, so the save has to work out for itself where its
  // temporary file belongs.
  fs::current_path(dir.path());
  const std::string stale = ".book.vev.veltrax-tmp-00112233445566ff";
  WriteFile(stale, BookBytes({{"A", "one"}}));
  ASSERT_EQ(session.books.LoadBook("book.vev"), Result::kOk);
  EditHere();
  EXPECT_EQ(session.saving.SaveBook(), Result::kOk);
  // The working directory belongs to the whole process, so it is put back for the tests that
  // follow.
  fs::current_path(before);
  EXPECT_FALSE(FileExists(dir.path() + stale));
  for (const std::string& name : FileNamesIn(dir.path())) {
    EXPECT_FALSE(name.starts_with("..")) << name;
  }
}

TEST_F(BookOnDisk, ASignalEndingASaveRemovesItsTemporaryFile) {
  OpenBook({{"A", "one"}});
  // A save big enough to be caught while it writes: the child kills itself from a second
  // thread as soon as its temporary file appears.
  std::string big(8 << 20, 'x');
  port.editor_text = big;
  session.records.MemoSourceChange();
  // The child gets its own copy of the session and shares only the files with the parent, so the
  // signal can end it without harming the test run.
  const pid_t child = ::fork();
  if (child == 0) {
    std::thread killer([this] {
      // The signal goes to the saving thread, as in a program with one thread.
      sigset_t term;
      sigemptyset(&term);
      sigaddset(&term, SIGTERM);
      ::pthread_sigmask(SIG_BLOCK, &term, nullptr);
      // The loop has no end of its own. The detached thread stops only when the child process
      // does.
      for (;;) {
        for (const auto& entry : fs::directory_iterator(dir.path())) {
          if (entry.path().filename().string().starts_with(".book.vev."))
            ::kill(::getpid(), SIGTERM);
        }
      }
    });
    killer.detach();
    (void)session.saving.SaveBook();
    ::_exit(0);
  }
  int status = 0;
  ASSERT_EQ(::waitpid(child, &status, 0), child);
  // Checked before the skip below, so a save that finished before the signal must not leave a
  // temporary file either.
  for (const std::string& name : FileNamesIn(dir.path())) {
    EXPECT_FALSE(name.starts_with(".book.vev.")) << name;
  }
  if (WIFEXITED(status)) GTEST_SKIP() << "the save ended before the signal came";
  // Removing the file must not swallow the signal: the parent still has to see a process ended by
  // SIGTERM, not one that exited by itself.
  EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGTERM);
}

TEST_F(BookOnDisk, SavingAsAnotherUserKeepsTheOwnerAndGroup) {
  if (::geteuid() != 0) GTEST_SKIP() << "only an administrator can save as another user";
  OpenBook({{"A", "one"}});
  // The process runs as user 0, so a file it newly creates would belong to that user unless the
  // save hands it back to the old owner.
  ASSERT_EQ(::chown(PathOf("book").c_str(), 65534, 65534), 0);
  EditHere();
  ASSERT_EQ(session.saving.SaveBook(), Result::kOk);
  struct stat st {};
  ASSERT_EQ(::stat(PathOf("book").c_str(), &st), 0);
  EXPECT_EQ(st.st_uid, 65534u);
  EXPECT_EQ(st.st_gid, 65534u);
}

}  // namespace
}  // namespace vev::engine::testing

namespace vev::engine::testing {
namespace {

TEST_F(BookOnDisk, TypedTextOutlivesAKilledWindowThroughTheRecoveryFile) {
  OpenBook({{"A", "one"}});
  const std::string recovery = dir.path() + ".book.vev.recovery";
  // Only the child types, so the parent's session has no trace of the text and can get it from the
  // recovery file alone.
  const pid_t child = ::fork();
  if (child == 0) {
    port.editor_text = "typed, never saved";
    session.records.MemoSourceChange();
    port.title_box = "new title";
    // An exit code of 1 makes the parent's check for SIGKILL fail. SIGKILL cannot be caught, so no
    // cleanup runs and what remains on disk is what a killed window leaves.
    if (session.recovery.WriteRecoveryFile() != Result::kOk) ::_exit(1);
    ::kill(::getpid(), SIGKILL);
  }
  int status = 0;
  ASSERT_EQ(::waitpid(child, &status, 0), child);
  ASSERT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL);
  ASSERT_TRUE(FileExists(recovery));
  struct stat st {};
  ASSERT_EQ(::stat(recovery.c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0600u);
  EXPECT_EQ(ReadFile(recovery).find("typed"), std::string::npos) << "nothing plain on disk";

  port.recover_answer = RecoverAnswer::kRecover;
  // LoadBook makes the offer itself, unlike the load in separate steps further down. The recovered
  // title and text count as unsaved until the next save.
  ASSERT_EQ(session.books.LoadBook(PathOf("book")), Result::kOk);
  EXPECT_EQ(port.recover_questions, 1);
  EXPECT_EQ(port.editor_text, "typed, never saved");
  EXPECT_EQ(session.book.Titles(), (std::vector<std::string>{"new title"}));
  EXPECT_TRUE(session.saving.HasUnsavedChanges());
  ASSERT_EQ(session.saving.SaveBook(), Result::kOk);
  EXPECT_FALSE(FileExists(recovery)) << "a save removes it";
}

}  // namespace
// Reading a book asks nothing; unsaved changes an earlier run left are offered after it, and
// the window shows them as it shows any book.
TEST_F(BookOnDisk, RecoveryIsOfferedAfterTheLoadNotInsideIt) {
  OpenBook({{"T", "saved"}});
  session.records.ListCapClick(0);
  EditHere();
  ASSERT_EQ(session.recovery.WriteRecoveryFile(), Result::kOk);

  HeadlessPort later_port;
  BookSession later_session(later_port, dir.path());
  later_session.books.SetPassword("");
  later_port.recover_answer = RecoverAnswer::kRecover;
  // The load in its three steps: begin, read, finish. None of them may ask anything, so the saved
  // text is shown until OfferRecovery puts the question.
  ASSERT_EQ(later_session.books.FinishLoadBook(
                ReadBook(later_session.books.BeginLoadBook(PathOf("book")))),
            Result::kOk);
  EXPECT_EQ(later_port.recover_questions, 0);
  EXPECT_EQ(later_port.editor_text, "saved");
  later_session.recovery.OfferRecovery();
  EXPECT_EQ(later_port.recover_questions, 1);
  EXPECT_EQ(later_session.records.CurIndex(), 0);
  EXPECT_EQ(later_port.title_row, 0);
  EXPECT_EQ(later_port.editor_text, "edited here");
  EXPECT_TRUE(later_session.saving.HasUnsavedChanges());
}

}  // namespace vev::engine::testing

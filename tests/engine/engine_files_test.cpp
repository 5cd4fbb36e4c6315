// Saving, creating and deleting books; unsaved changes; the tool's operations.
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>

#include <filesystem>
#include <functional>

#include "book_fixture.h"
#include "crypto/fast_hash.h"
#include "crypto/mseq.h"
#include "format/book_layout.h"
#include "format/tag_fields.h"

namespace vev::engine::testing {
namespace {

using BookFiles = EngineTest;

// MemoSourceChange only notes that the editor was changed; the text enters the book's lines when
// it is committed. SaveBook has to commit before it writes, or the file would keep "one". The
// status history shows the order of the two steps.
TEST_F(BookFiles, SavingCommitsAPendingEditFirst) {
  OpenBook({{"A", "one"}});
  port.editor_text = "edited";
  session.records.MemoSourceChange();
  port.keep_status_history = true;
  EXPECT_EQ(session.saving.SaveBook(), Result::kOk);
  EXPECT_EQ(port.status_history,
            (std::vector<std::string>{Gbk("已加密更新当前资料!"), Gbk("保存成功!")}));
  EXPECT_EQ(ReadFile(PathOf("book")), format::JoinLines(session.book.Lines()));
  EXPECT_EQ(BodyOf(0), "edited");
  EXPECT_FALSE(session.saving.HasUnsavedChanges());
}

TEST_F(BookFiles, SavingSetsTheKeyHashOfTheKeyInForce) {
  const std::string fingerprint = crypto::FastHash16Hex(crypto::DeriveBookKey(""));
  // A header with little more than a KEYHASH, so the comparison after saving shows that the hash
  // is set in place and that no other field is added or dropped.
  WriteFile(PathOf("book"), "<KEYHASH>" + fingerprint + "<TITLE><>\r\n");
  ASSERT_EQ(session.books.LoadBook(PathOf("book")), Result::kOk);
  ASSERT_EQ(session.saving.SaveBook(), Result::kOk);
  EXPECT_EQ(ReadFile(PathOf("book")), "<KEYHASH>" + fingerprint + "<TITLE><>\r\n");
}

TEST_F(BookFiles, AFailedSaveLeavesTheFileAsItWasAndTheChangesInMemory) {
  OpenBook({{"A", "one"}});
  const std::string before = ReadFile(PathOf("book"));
  // A body of 64 KiB is far above the 4096-byte limit set below, so the write is bound to fail
  // partway.
  port.editor_text = std::string(64 * 1024, 'x');
  session.records.MemoSourceChange();

  // Writes beyond this size fail, also for root.
  rlimit old_limit{};
  ASSERT_EQ(::getrlimit(RLIMIT_FSIZE, &old_limit), 0);
  rlimit limit = old_limit;
  // Lowering just the soft limit lets the test raise it again afterwards without special rights.
  limit.rlim_cur = 4096;
  // Going over the limit raises SIGXFSZ, which by default ends the process. With the signal
  // ignored, the write returns an error that SaveBook can handle.
  auto old_handler = ::signal(SIGXFSZ, SIG_IGN);
  ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &limit), 0);
  // The result is kept and checked later, because the limit holds for the whole process and has to
  // be lifted before anything else writes.
  const Result result = session.saving.SaveBook();
  ::setrlimit(RLIMIT_FSIZE, &old_limit);
  ::signal(SIGXFSZ, old_handler);

  EXPECT_EQ(result, Result::kWriteFailed);
  EXPECT_EQ(port.status, Gbk("保存失败!"));
  EXPECT_EQ(ReadFile(PathOf("book")), before);
  // A failed save must not leave a half-written file in the folder; besides the book, the backup
  // folder is the one entry allowed.
  for (const auto& entry : std::filesystem::directory_iterator(dir.path())) {
    const std::string name = entry.path().filename().string();
    EXPECT_TRUE(name == "book.vev" || name == ".veltrax-backups") << "left behind: " << name;
  }
  EXPECT_TRUE(session.book.Ready());
  // The pending edit was committed to the book before the write failed, so the new text is in
  // memory and still counts as unsaved.
  EXPECT_EQ(BodyOf(0), std::string(64 * 1024, 'x'));
  EXPECT_TRUE(session.saving.HasUnsavedChanges());

  EXPECT_EQ(session.saving.SaveBook(), Result::kOk) << "and saving can be tried again";
}

TEST_F(BookFiles, SavingOverAReadOnlyBookFails) {
  OpenBook({{"A", "one"}});
  const std::string before = ReadFile(PathOf("book"));
  ASSERT_EQ(::chmod(PathOf("book").c_str(), 0444), 0);
  // The new record gives the save something to lose: after the failure the file has its old bytes,
  // and the book in memory still has both records.
  session.records.NewSource();
  EXPECT_EQ(session.saving.SaveBook(), Result::kWriteFailed);
  EXPECT_EQ(port.status, Gbk("保存失败!"));
  EXPECT_EQ(ReadFile(PathOf("book")), before);
  EXPECT_EQ(session.book.Titles().size(), 2u);
}

TEST_F(BookFiles, SavingIntoAVanishedFolderFails) {
  const std::string sub = dir.path() + "sub/";
  std::filesystem::create_directory(sub);
  WriteFile(sub + "b.vev", format::JoinLines(MakeBookLines("", {{"A", "one"}})));
  ASSERT_EQ(session.books.LoadBook(sub + "b.vev"), Result::kOk);
  std::filesystem::remove_all(sub);
  // Nothing was edited since loading, yet the save fails: an unchanged book is no reason to report
  // success when its folder is gone.
  EXPECT_EQ(session.saving.SaveBook(), Result::kWriteFailed);
  EXPECT_EQ(port.status, Gbk("保存失败!"));
}

TEST_F(BookFiles, NewBookIsOneHeaderLineOpenedAndSelected) {
  session.books.SetPassword("pw");
  EXPECT_EQ(session.books.NewBook(Gbk("  新书 ")), Result::kOk);
  // The name arrives in GBK with blanks around it; the file name is the trimmed name in UTF-8,
  // while the list shows it in GBK.
  const std::string path = dir.path() + "\xE6\x96\xB0\xE4\xB9\xA6.vev";
  const std::string fingerprint = crypto::FastHash16Hex(crypto::DeriveBookKey("pw"));
  EXPECT_EQ(ReadFile(path), format::NewBookHeader(fingerprint) + "\r\n");
  EXPECT_EQ(port.book_list, std::vector<std::string>{Gbk("新书")});
  EXPECT_EQ(session.shelf.ChosenRow(), 0);
  EXPECT_EQ(session.books.BookPath(), path);
  EXPECT_TRUE(session.book.Ready());
  EXPECT_TRUE(session.book.Titles().empty());
  EXPECT_EQ(port.status, Gbk("加载资料库...完成!"));
}

// "Notes" sorts before "notes", so a match that ignores letter case would open the old book.
TEST_F(BookFiles, NewBookOpensTheNewFileWhenAnotherDiffersOnlyInLetterCase) {
  // This book has another password, so opening it by mistake would leave it locked and the Ready
  // check at the end would fail.
  WriteFile(PathOf("Notes"), format::JoinLines(MakeBookLines("other", {{"A", "one"}})));
  ASSERT_EQ(session.books.NewBook("notes"), Result::kOk);
  EXPECT_EQ(port.book_list, (std::vector<std::string>{"Notes", "notes"}));
  EXPECT_EQ(session.shelf.ChosenRow(), 1);
  EXPECT_EQ(session.books.BookPath(), PathOf("notes"));
  EXPECT_TRUE(session.book.Ready());
}

// Other programs add, remove and rename books while the list shows; the book kept chosen is the
// very file named, in this folder.
TEST(BookShelfRelist, ChoosesTheFileNamedWhileItIsThere) {
  const TempFolder folder;
  const auto book = [&](const char* name) { return folder.path() + name + ".vev"; };
  for (const char* name : {"b", "d"}) WriteFile(book(name), "x\r\n");
  BookShelf shelf(folder.path());
  ASSERT_TRUE(shelf.Use(folder.path(), "d.vev"));
  EXPECT_FALSE(shelf.Relist(book("d"))) << "nothing changed";

  // The steps build on each other: each starts from the folder as the one before left it, so their
  // order matters. From b and d, adding a moves d to row 2, removing b moves it to row 1, and
  // renaming a to e moves it to row 0. Once d is renamed to D nothing is chosen, as letter case
  // counts, and when d is written again it is chosen once more, at row 1 after D.
  const struct {
    std::function<void()> change;
    // The full path given to Relist. A path in another folder matches nothing, even when a book of
    // that file name is listed here.
    std::string keep;
    std::vector<std::string> names;
    int chosen;
  } kSteps[] = {
      {[&] { WriteFile(book("a"), "x\r\n"); }, book("d"), {"a", "b", "d"}, 2},
      {[&] { std::filesystem::remove(book("b")); }, book("d"), {"a", "d"}, 1},
      {[&] { std::filesystem::rename(book("a"), book("e")); }, book("d"), {"d", "e"}, 0},
      {[&] { WriteFile(folder.path() + "notes.txt", "x"); }, book("d"), {"d", "e"}, 0},
      {[&] { std::filesystem::rename(book("d"), book("D")); }, book("d"), {"D", "e"}, -1},
      {[] {}, "/elsewhere/D.vev", {"D", "e"}, -1},
      {[&] { WriteFile(book("d"), "x\r\n"); }, book("d"), {"D", "d", "e"}, 1},
  };
  for (const auto& step : kSteps) {
    step.change();
    // The return value is left out because some steps change nothing in the list; what counts here
    // is the list and the row.
    shelf.Relist(step.keep);
    EXPECT_EQ(shelf.Names(), step.names) << step.keep;
    EXPECT_EQ(shelf.ChosenRow(), step.chosen) << step.keep;
  }
}

TEST_F(BookFiles, NewBookRefusesAnExistingBookAndUnusableNames) {
  WriteFile(PathOf("old"), "precious\r\n");
  EXPECT_EQ(session.books.NewBook("old"), Result::kExists);
  EXPECT_EQ(port.status, Gbk("同名电子书已存在!"));
  EXPECT_EQ(ReadFile(PathOf("old")), "precious\r\n");

  // Separators of both kinds, the two dot names and a control byte: each is refused as a whole,
  // not cleaned up into a usable name.
  for (const char* name : {"a/b", "../up", ".", "..", "a\x01z", "a\\b"}) {
    // Cleared on each pass, or the message for the previous name would satisfy the check for this
    // one.
    port.status.clear();
    EXPECT_EQ(session.books.NewBook(name), Result::kBadName) << name;
    EXPECT_EQ(port.status, Gbk("电子书名称无效!")) << name;
  }
  port.status.clear();
  EXPECT_EQ(session.books.NewBook(" \t "), Result::kBadName);
  EXPECT_EQ(port.status, "") << "a blank name does nothing";
  // The one entry is old.vev, so no refused name left a file behind.
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir.path()), {}), 1);
}

TEST_F(BookFiles, DeletingABookAsksFirstAndKeepsItInMemory) {
  OpenBook({{"A", "one"}});
  // DelBook deletes the book chosen in the list, not the one that is open, so the list has to be
  // read and a row chosen first.
  session.shelf.Scan(session.shelf.Folder());
  session.shelf.Choose(0);
  port.answer_yes = false;
  session.books.DelBook();
  EXPECT_EQ(port.question, Gbk("确认要删除电子书“book”吗？"));
  EXPECT_TRUE(FileExists(PathOf("book")));

  port.answer_yes = true;
  session.books.DelBook();
  EXPECT_FALSE(FileExists(PathOf("book")));
  EXPECT_TRUE(port.book_list.empty());
  EXPECT_EQ(port.status, Gbk("当前电子书已从硬盘上删除，但是任在内存中，还可以浏览。"));
  EXPECT_TRUE(session.book.Ready());
  EXPECT_EQ(port.editor_text, "one");
  // The text was not edited, but with its file gone the book exists in memory alone and so counts
  // as unsaved.
  EXPECT_TRUE(session.saving.HasUnsavedChanges());

  port.status.clear();
  session.books.DelBook();  // nothing selected: BookFolder + ".vev" does not exist
  EXPECT_EQ(port.status, "");
  EXPECT_NE(session.saving.SaveBook(), Result::kOk) << "no save brings the deleted file back";
  EXPECT_FALSE(FileExists(PathOf("book")));
}

TEST_F(BookFiles, UnsavedChangesFollowEveryChangeToTheBook) {
  OpenBook({{"A", "one"}, {"B", "two"}});
  EXPECT_FALSE(session.saving.HasUnsavedChanges());
  port.title_box = "A";
  session.records.CommitTitleEdit();
  // A new record's MARK is 1, so this stores the value that is already there.
  port.caret = 1;
  session.records.SetMark();
  session.records.ListCapClick(1);
  EXPECT_FALSE(session.saving.HasUnsavedChanges()) << "storing equal values changes nothing";

  // The note of a change is enough, even though the editor's text is the same as before.
  session.records.MemoSourceChange();
  EXPECT_TRUE(session.saving.HasUnsavedChanges()) << "a pending edit";
  ASSERT_EQ(session.saving.SaveBook(), Result::kOk);
  EXPECT_FALSE(session.saving.HasUnsavedChanges());

  // Each entry runs on a freshly loaded book with B selected. Nothing is saved in the loop, so
  // every load finds A and B again, and moving up by one has a record to pass.
  const std::function<void()> changes[] = {
      [&] { session.records.NewSource(); },
      [&] { session.records.MoveRecord(-1); },
      [&] { session.records.SetRecordWrap(true); },
      [&] {
        port.info_box = "info";
        session.records.EditInfoExit();
      },
      [&] { session.records.DelSource(); },
  };
  for (const auto& change : changes) {
    ASSERT_EQ(session.books.LoadBook(PathOf("book")), Result::kOk);
    session.records.ListCapClick(1);
    change();
    EXPECT_TRUE(session.saving.HasUnsavedChanges());
  }
}

TEST_F(BookFiles, ReKeyingKeepsEveryTextUnderTheNewKey) {
  OpenBook({{"A", "one", "ON", "info"}, {"B", "two"}}, "old");
  WriteFile(dir.path() + "inner.vev", "<X>\r\n");
  // Including a book adds it as a third record and leaves A current, so the edit below belongs to
  // A.
  ASSERT_EQ(session.transfer.IncludeBookFile(dir.path() + "inner.vev"), Result::kOk);
  port.editor_text = "one edited";
  session.records.MemoSourceChange();
  // The edit is still pending here; re-keying must not lose it or leave it under the old key.
  ASSERT_EQ(session.keys.ReKey("new"), Result::kOk);
  ASSERT_EQ(session.saving.SaveBook(), Result::kOk);

  session.books.SetPassword("new");
  ASSERT_EQ(session.books.LoadBook(PathOf("book")), Result::kOk);
  EXPECT_EQ(session.book.Titles(), (std::vector<std::string>{"A", "B", "inner"}));
  EXPECT_EQ(port.editor_text, "one edited");
  EXPECT_EQ(port.info_box, "info");
  EXPECT_EQ(session.records.RecordText(1), "two");
  EXPECT_EQ(session.book.Lines()[6], "<X>[0]") << "an embedded book stays plain";
  session.books.SetPassword("old");
  EXPECT_EQ(session.books.LoadBook(PathOf("book")), Result::kLocked);
}

TEST_F(BookFiles, TheToolReadsAndExportsRecordsWithoutSelectingThem) {
  WriteFile(PathOf("book"), format::JoinLines(MakeBookLines("", {{"A", "one"}, {"B", "two"}})));
  // With false the book opens without showing its first record, so the editor and the selection
  // stay empty and records are reached by index.
  ASSERT_EQ(session.books.LoadBook(PathOf("book"), false), Result::kOk);
  EXPECT_EQ(session.records.CurIndex(), -1);
  EXPECT_EQ(port.editor_text, "");
  EXPECT_EQ(session.book.RecordCount(), 2u);
  EXPECT_EQ(session.records.RecordText(1), "two");
  EXPECT_EQ(session.transfer.ExportRecord(1, dir.path() + "two.txt"), Result::kOk);
  EXPECT_EQ(ReadFile(dir.path() + "two.txt"), "two");
  // Indexes start at 0, so 2 is one past the last of two records.
  EXPECT_EQ(session.transfer.ExportRecord(2, dir.path() + "x.txt"), Result::kNoRecord);
  EXPECT_EQ(session.transfer.ExportRecord(0, dir.path() + "gone/x.txt"), Result::kWriteFailed);

  EXPECT_EQ(session.shelf.CreateBookFile(PathOf("book"), session.book.Password()), Result::kExists);
  EXPECT_EQ(session.shelf.CreateBookFile(PathOf("fresh"), session.book.Password()), Result::kOk);
}

}  // namespace
}  // namespace vev::engine::testing

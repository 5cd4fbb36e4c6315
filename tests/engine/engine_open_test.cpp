// Start-up, the book list, opening and verifying a book.
#include <filesystem>
#include <thread>

#include "book_fixture.h"
#include "crypto/fast_hash.h"
#include "format/book_layout.h"

namespace vev::engine::testing {
namespace {

using Opening = EngineTest;

// The state is kNoBook and not kLocked, no message appears, and the limit on title length is the
// value that holds until a book has been verified.
TEST_F(Opening, StartupWithoutBooksOpensNothing) {
  EXPECT_TRUE(port.book_list.empty());
  EXPECT_FALSE(session.book.Ready());
  EXPECT_EQ(session.book.State(), BookState::kNoBook);
  EXPECT_EQ(port.status, "");
  EXPECT_FALSE(port.record_menu_popup);
  EXPECT_EQ(session.book.CapMaxLen(), 16);
}

TEST_F(Opening, StartupListsBooksByNameAndOpensTheFirstWithTheEmptyPassword) {
  WriteFile(PathOf("b"), format::JoinLines(MakeBookLines("", {{"B", "bbb"}})));
  // Only the last ending is cut from a file name: a.b.vev is listed as "a.b", which sorts before
  // "b" and is therefore the book opened.
  WriteFile(PathOf("a.b"), format::JoinLines(MakeBookLines("", {{Gbk("甲"), "abc"}, {"2", ""}})));
  // An empty file is listed all the same, since listing goes by the file name and not by the
  // content. The UTF-8 name shows up in the list as GBK.
  WriteFile(PathOf("\xE4\xB8\xAD"), "");  // a UTF-8 file name
  // A folder whose name ends in .vev must not appear among the books.
  std::filesystem::create_directory(PathOf("x"));

  session.books.Startup(dir.path(), "");

  EXPECT_EQ(port.book_list, (std::vector<std::string>{"a.b", "b", Gbk("中")}));
  EXPECT_EQ(session.shelf.ChosenRow(), 0);
  EXPECT_EQ(session.books.BookPath(), PathOf("a.b"));
  EXPECT_TRUE(session.book.Ready());
  EXPECT_TRUE(port.record_menu_popup);
  EXPECT_EQ(port.titles, (std::vector<std::string>{Gbk("甲"), "2"}));
  EXPECT_EQ(session.records.CurIndex(), 0);
  EXPECT_EQ(port.title_row, 0);
  EXPECT_EQ(port.editor_text, "abc");
  EXPECT_EQ(port.title_box, Gbk("甲"));
  // The count is of the bytes in the opened text: "abc" gives 3.
  EXPECT_EQ(port.status, Gbk("共3个字节"));
  EXPECT_EQ(port.fingerprint_colour, FingerprintColour::kBlue);
  // The key in force and the book's header were made from the same empty password, so both lines
  // show one fingerprint and the colour is blue.
  const std::string fingerprint = crypto::FastHash16Hex(crypto::DeriveBookKey(""));
  EXPECT_EQ(port.key_line, Gbk("当前的密钥指纹: ") + fingerprint + Gbk("  经典加密"));
  EXPECT_EQ(port.book_line, Gbk("当前电子书指纹: ") + fingerprint + Gbk("  经典加密"));
  EXPECT_EQ(session.book.CapMaxLen(), 128);
}

TEST_F(Opening, AWrongKeyLeavesTheBookLocked) {
  const format::Lines lines = MakeBookLines("secret", {{"T", "text"}});
  WriteFile(PathOf("book"), format::JoinLines(lines));
  session.books.SetPassword("wrong");
  EXPECT_EQ(session.books.LoadBook(PathOf("book")), Result::kLocked);

  EXPECT_EQ(session.book.State(), BookState::kLocked);
  EXPECT_EQ(port.status, Gbk("输入的密钥未通过验证!"));
  EXPECT_EQ(port.fingerprint_colour, FingerprintColour::kRed);
  EXPECT_FALSE(port.record_menu_popup);
  EXPECT_TRUE(port.titles.empty());
  // Of the three lines in the file just the header is kept, while LineCount still tells how many
  // there are.
  EXPECT_EQ(session.book.Lines(), format::Lines{lines[0]}) << "nothing past the header is split";
  EXPECT_EQ(session.book.LineCount(), lines.size());
  EXPECT_EQ(session.records.CurIndex(), -1);

  // Neither call may act on a locked book. Its lines in memory are the header alone, so a save
  // that went through would replace the file with that one line and lose the record.
  session.records.NewSource();
  EXPECT_EQ(session.saving.SaveBook(), Result::kNoBook);
  EXPECT_EQ(port.status, Gbk("没有打开的资料库，无法保存!"));
  EXPECT_EQ(ReadFile(PathOf("book")), format::JoinLines(lines));
}

TEST_F(Opening, HeadersWhoseKeyHashIsMissingOrDiffersNeverVerify) {
  const std::string fingerprint = crypto::FastHash16Hex(crypto::DeriveBookKey(""));
  std::string lower = fingerprint;
  for (char& c : lower) c = static_cast<char>(std::tolower(c));
  // Here stored is the value the window has to show as the book's fingerprint, which is the hash
  // as read from the header, or nothing if none could be read. The comparison respects letter
  // case, and a value counts only when a further tag closes it: the last header holds the right
  // hash, yet reads as empty.
  struct Case {
    const char* name;
    std::string header;
    std::string stored;
  } cases[] = {
      {"no KEYHASH", "<FILETYPE>VEV<CAPMAXLEN>128<>", ""},
      {"lower case", "<KEYHASH>" + lower + "<>", lower},
      {"nothing after the value", "<KEYHASH>" + fingerprint, ""},
  };
  for (const Case& c : cases) {
    WriteFile(PathOf("book"), c.header.empty() ? "" : c.header + "\r\n");
    EXPECT_EQ(session.books.LoadBook(PathOf("book")), Result::kLocked) << c.name;
    EXPECT_EQ(port.book_line, Gbk("当前电子书指纹: ") + c.stored + Gbk("  经典加密")) << c.name;
    EXPECT_EQ(port.fingerprint_colour, FingerprintColour::kRed) << c.name;
  }
}

// A first line that no book has cannot be checked against any password: the file is damaged.
TEST_F(Opening, AFileWithoutABooksHeaderIsDamaged) {
  // The second and fourth files carry the right hash for the password in force and are damaged all
  // the same: one starts with a blank line, the other has a SEAL field that does not hold up. The
  // third starts with a record's header where the book's should be. So the shape of the first line
  // is judged before the key.
  const std::string fingerprint = crypto::FastHash16Hex(crypto::DeriveBookKey(""));
  for (const std::string& file :
       {std::string(), std::string("\r\n<KEYHASH>" + fingerprint + "<>\r\n"),
        std::string("<CAP>41<TYPE>TEXT<INF><WRAP>YES<MARK>1<>\r\n\r\n"),
        "<KEYHASH>" + fingerprint + "<SEAL>00<>\r\n"}) {
    WriteFile(PathOf("book"), file);
    EXPECT_EQ(session.books.LoadBook(PathOf("book")), Result::kDamaged) << file;
    EXPECT_EQ(port.status, Gbk("电子书已损坏或被篡改!")) << file;
    EXPECT_TRUE(port.titles.empty());
  }
}

TEST_F(Opening, CapMaxLenComesFromTheLastVerifiedBook) {
  const std::string fingerprint = crypto::FastHash16Hex(crypto::DeriveBookKey(""));
  // Each call writes a new header for the empty password, so whether it verifies depends on the
  // password set at that moment.
  auto open_with = [&](const std::string& cap_field) {
    WriteFile(PathOf("book"), "<KEYHASH>" + fingerprint + cap_field + "<>\r\n");
    return session.books.LoadBook(PathOf("book"));
  };
  EXPECT_EQ(session.book.CapMaxLen(), 16) << "before any verified book";
  ASSERT_EQ(open_with("<CAPMAXLEN>20"), Result::kOk);
  EXPECT_EQ(session.book.CapMaxLen(), 20);
  // A value that is not wholly a number is dropped altogether: "2x0" gives the default of 128, not
  // 2 or 20.
  ASSERT_EQ(open_with("<CAPMAXLEN>2x0"), Result::kOk);
  EXPECT_EQ(session.book.CapMaxLen(), 128);
  // Sets a value other than the default first, so that the next open shows a missing field giving
  // 128 and not the 7 left by the book before.
  ASSERT_EQ(open_with("<CAPMAXLEN>7"), Result::kOk);
  ASSERT_EQ(open_with(""), Result::kOk);
  EXPECT_EQ(session.book.CapMaxLen(), 128) << "missing";

  ASSERT_EQ(open_with("<CAPMAXLEN>9"), Result::kOk);
  // From here the header no longer matches the key, so its 50 must not be taken over. The missing
  // file changes nothing either, and the 9 of the last verified book stays.
  session.books.SetPassword("other");
  ASSERT_EQ(open_with("<CAPMAXLEN>50"), Result::kLocked);
  EXPECT_EQ(session.books.LoadBook(PathOf("missing")), Result::kReadFailed);
  EXPECT_EQ(session.book.CapMaxLen(), 9);
}

TEST_F(Opening, AMissingFileLeavesNoBook) {
  OpenBook({{"T", "text"}});
  EXPECT_EQ(session.books.LoadBook(PathOf("missing")), Result::kReadFailed);
  EXPECT_EQ(port.status, Gbk("资料文件未找到或读取资料文件出错!"));
  EXPECT_EQ(session.book.State(), BookState::kNoBook);
  // The path moves to the missing file even though the load failed, and the book that was open is
  // closed, not kept.
  EXPECT_EQ(session.books.BookPath(), PathOf("missing"));
  EXPECT_TRUE(session.book.Lines().empty());
  EXPECT_TRUE(port.titles.empty());
  EXPECT_EQ(port.editor_text, "");
  EXPECT_FALSE(port.record_menu_popup);
  EXPECT_EQ(port.fingerprint_colour, FingerprintColour::kBlue) << "fingerprints stay";
}

TEST_F(Opening, ABookWithoutRecordsIsReadyWithNothingSelected) {
  // A header line with no records behind it is a complete book: it verifies and is ready, but
  // there is no first record to show.
  OpenBook({});
  EXPECT_EQ(port.status, Gbk("加载资料库...完成!"));
  EXPECT_TRUE(session.book.Titles().empty());
  EXPECT_EQ(session.records.CurIndex(), -1);
}

TEST_F(Opening, ApplyingThePasswordAgainReadsTheBookAgainDroppingChanges) {
  WriteFile(PathOf("book"), format::JoinLines(MakeBookLines("pw", {{"A", "one"}, {"B", "two"}})));
  // ApplyPassword opens the book chosen in the list, so the list has to be read and a row chosen
  // before it.
  session.shelf.Scan(session.shelf.Folder());
  session.shelf.Choose(0);
  session.books.ApplyPassword("pw");
  ASSERT_TRUE(session.book.Ready());
  session.records.ListCapClick(1);
  port.editor_text = "edited";
  session.records.MemoSourceChange();
  // With the pending edit this makes two kinds of change, one not yet committed and one already in
  // the book's lines; reading the file again has to drop both.
  session.records.NewSource();

  session.books.ApplyPassword("pw");
  EXPECT_EQ(session.book.Titles(), (std::vector<std::string>{"A", "B"}));
  EXPECT_EQ(session.records.CurIndex(), 0);
  EXPECT_EQ(port.editor_text, "one");
  EXPECT_FALSE(session.saving.HasUnsavedChanges());

  // With no row chosen the book's name is empty, so the path becomes the folder followed by ".vev"
  // and the load reports a missing file.
  session.shelf.Choose(-1);
  session.books.ApplyPassword("pw");
  EXPECT_EQ(session.books.BookPath(), dir.path() + ".vev");
  EXPECT_EQ(port.status, Gbk("资料文件未找到或读取资料文件出错!"));
}

// A book with an even number of lines ends in a record without body line.
TEST_F(Opening, ARecordWithoutBodyLineShowsAnEmptyTextAndIsCompletedByItsFirstWrite) {
  OpenBookWithoutLastBodyLine({{"A", "one"}, {"B", "two"}});
  ASSERT_EQ(session.book.Titles().size(), 2u);

  session.records.ListCapClick(1);
  EXPECT_EQ(port.editor_text, "");
  EXPECT_EQ(port.status, Gbk("共0个字节"));
  EXPECT_EQ(session.records.RecordText(1), "");
  // Header line, two lines for A and the header of B make 4. Showing B must not add its missing
  // body, or merely looking at a record would change the book.
  EXPECT_EQ(session.book.Lines().size(), 4u) << "reading adds nothing";

  port.editor_text = "new";
  session.records.MemoSourceChange();
  // The first write adds the fifth line and stores the text there.
  session.records.CommitRecordBody();
  ASSERT_EQ(session.book.Lines().size(), 5u);
  EXPECT_EQ(BodyOf(1), "new");
}

TEST_F(Opening, AHeaderChangeAlsoCompletesARecordWithoutBodyLine) {
  OpenBookWithoutLastBodyLine({{"A", "one"}, {"B", "two"}});
  session.records.ListCapClick(1);
  port.caret = 1;
  session.records.SetMark();  // the MARK it already has
  EXPECT_EQ(session.book.Lines().size(), 4u) << "an unchanged header writes nothing";
  EXPECT_FALSE(session.saving.HasUnsavedChanges());

  // A header that does change brings the missing body line with it. It is added empty, which reads
  // as an empty text.
  port.title_box = "B2";
  session.records.CommitTitleEdit();
  ASSERT_EQ(session.book.Lines().size(), 5u);
  EXPECT_EQ(TitleInCapOf(1), "B2");
  EXPECT_EQ(session.book.Lines()[4], "");
}

TEST_F(Opening, RecordsAddedToABookWithoutLastBodyLineKeepTheLayout) {
  OpenBookWithoutLastBodyLine({{"A", "one"}});
  session.records.NewSource();
  // A's missing body is filled in before the new record's two lines follow: 2 + 1 + 2 = 5. Without
  // that step the new header would stand where A's body belongs, and each later record would be
  // read one line off.
  ASSERT_EQ(session.book.Lines().size(), 5u);
  EXPECT_EQ(TitleInCapOf(0), "A");
  EXPECT_EQ(TitleInCapOf(1), Gbk("无标题"));
}

TEST_F(Opening, StartupOpensThePreferredBookWhenItIsListed) {
  WriteFile(PathOf("a"), format::JoinLines(MakeBookLines("", {{"A", "a"}})));
  WriteFile(PathOf("b"), format::JoinLines(MakeBookLines("", {{"B", "b"}})));
  session.books.Startup(dir.path(), "", "b.vev");
  EXPECT_EQ(session.shelf.ChosenRow(), 1);
  EXPECT_EQ(session.books.BookPath(), PathOf("b"));
  EXPECT_EQ(port.book_row, 1);

  // A preferred book that is not in the folder is no error: the first book of the list is opened
  // instead.
  session.books.Startup(dir.path(), "", "gone.vev");
  EXPECT_EQ(session.books.BookPath(), PathOf("a"));
}

TEST_F(Opening, ABookFileElsewhereBringsItsFolderAlong) {
  TempFolder other;
  const std::string elsewhere = other.path() + "far.vev";
  WriteFile(elsewhere, format::JoinLines(MakeBookLines("", {{"F", "far"}})));
  WriteFile(other.path() + "near.vev", format::JoinLines(MakeBookLines("", {{"N", "n"}})));
  session.books.Startup(dir.path(), "");

  // Opening a book by its path switches the list to that book's folder, so that the list, the
  // chosen row and the open book keep belonging together.
  EXPECT_EQ(session.books.OpenBookFile(elsewhere), Result::kOk);
  EXPECT_EQ(session.shelf.Folder(), other.path());
  EXPECT_EQ(port.book_list, (std::vector<std::string>{"far", "near"}));
  EXPECT_EQ(session.shelf.ChosenRow(), 0);
  EXPECT_EQ(session.books.BookPath(), elsewhere);
  EXPECT_EQ(port.editor_text, "far");
}

TEST_F(Opening, AMissingBookFileChangesNothing) {
  WriteFile(PathOf("a"), format::JoinLines(MakeBookLines("", {{"A", "a"}})));
  session.books.Startup(dir.path(), "");
  // Unlike LoadBook with a missing file, which closes the open book, this checks the file before
  // it gives anything up: folder, path and book stay as they were.
  EXPECT_EQ(session.books.OpenBookFile(dir.path() + "nowhere/x.vev"), Result::kReadFailed);
  EXPECT_EQ(session.shelf.Folder(), dir.path());
  EXPECT_EQ(session.books.BookPath(), PathOf("a"));
  EXPECT_TRUE(session.book.Ready());
}

}  // namespace
}  // namespace vev::engine::testing

namespace vev::engine {
namespace {

using testing::Gbk;
using testing::MakeBookLines;
using testing::WriteFile;

using ReadingApart = testing::EngineTest;

// The window reads a large book on a worker, with its first record's text, and the engine adopts
// it afterwards; the book must open exactly as LoadBook opens it.
TEST_F(ReadingApart, ABookReadOnAnotherThreadOpensAsLoadBookOpensIt) {
  WriteFile(PathOf("book"), format::JoinLines(MakeBookLines("pw", {{"T1", "one"}, {"T2", "two"}})));
  session.books.SetPassword("pw");
  ASSERT_EQ(session.books.LoadBook(PathOf("book")), Result::kOk);
  // The lines and titles are copied now, since starting the next load empties the book they come
  // from.
  const format::Lines lines = session.book.Lines();
  const std::vector<std::string> titles(session.book.Titles());

  // Starting the load closes the open book at once, so until FinishLoadBook runs there are no
  // titles to show or act on.
  const BookReadRequest request = session.books.BeginLoadBook(PathOf("book"));
  EXPECT_TRUE(session.book.Titles().empty());
  EXPECT_EQ(port.status, Gbk("加载资料库..."));
  BookRead read;
  // The worker is given the request and its own result and does not touch the session. The join
  // before the result is used makes the handover safe from both threads using it at once.
  std::thread worker([&] {
    read = ReadBook(request);
    OpenFirstText(read);
  });
  worker.join();
  ASSERT_TRUE(read.first_text);
  EXPECT_EQ(*read.first_text, "one");
  ASSERT_EQ(session.books.FinishLoadBook(std::move(read)), Result::kOk);
  EXPECT_EQ(session.book.Lines(), lines);
  EXPECT_EQ(session.book.Titles(), titles);
  EXPECT_EQ(session.records.CurIndex(), 0);
  EXPECT_EQ(port.editor_text, "one");
}

TEST_F(ReadingApart, AReadWithAKeyNoLongerInForceIsReadAgain) {
  WriteFile(PathOf("book"), format::JoinLines(MakeBookLines("pw", {{"T", "text"}})));
  session.books.SetPassword("other");
  // The request carries the key in force when the load began, so this read is judged by the
  // password "other".
  BookRead read = ReadBook(session.books.BeginLoadBook(PathOf("book")));
  EXPECT_EQ(read.verdict, Verdict::kWrongKey);
  OpenFirstText(read);
  // With the wrong key there is no text to open ahead of time, so the field stays empty.
  EXPECT_FALSE(read.first_text);
  // The password changes between reading and adopting. FinishLoadBook must not go by the old
  // verdict, which would leave the book locked under the right password; it reads the file again
  // with the new key.
  session.books.SetPassword("pw");
  EXPECT_EQ(session.books.FinishLoadBook(std::move(read)), Result::kOk);
  EXPECT_EQ(session.book.Titles(), std::vector<std::string>{"T"});
  EXPECT_EQ(port.editor_text, "text");
}

// A header and a mass of bare line breaks: a wrong key is refused after one read, with only
// the header line kept.
TEST_F(ReadingApart, AWrongKeyIsRefusedBeforeTheRestOfTheFileIsSplit) {
  std::string bytes = format::JoinLines(MakeBookLines("secret", {}));
  // Each bare line feed is one empty line, so together with the header the file has 4 * 1,048,576
  // + 1 = 4,194,305 lines.
  bytes.append(std::size_t{4} << 20, '\n');
  WriteFile(PathOf("book"), bytes);
  session.books.SetPassword("wrong");
  EXPECT_EQ(session.books.LoadBook(PathOf("book")), Result::kLocked);
  EXPECT_EQ(session.book.Lines().size(), 1u);
  // The lines are still counted, though none past the header is kept as a line of its own.
  EXPECT_EQ(session.book.LineCount(), (std::size_t{4} << 20) + 1);
}

// The key is checked against the header before the rest is read; a header longer than that
// first read is taken from the whole file, with either key.
TEST_F(ReadingApart, AHeaderOfAnyLengthOpensWithItsKeyOnly) {
  // Without padding the header fits into the first read; with 200,000 bytes it runs past it and
  // has to be taken from the whole file. Both must give the same answers.
  for (const std::size_t padding : {std::size_t{0}, std::size_t{200'000}}) {
    format::Lines lines = MakeBookLines("pw", {{"T", "text"}});
    lines.Set(0, std::string(lines[0]) + "<PAD>" + std::string(padding, 'x') + "<>");
    WriteFile(PathOf("book"), format::JoinLines(lines));
    session.books.SetPassword("wrong");
    EXPECT_EQ(session.books.LoadBook(PathOf("book")), Result::kLocked) << padding;
    // One header and one record of two lines make 3; the count must be right even while the book
    // is locked.
    EXPECT_EQ(session.book.LineCount(), 3u) << padding;
    session.books.SetPassword("pw");
    ASSERT_EQ(session.books.LoadBook(PathOf("book")), Result::kOk) << padding;
    // The long header has to come back whole, padding included, and not cut where the first read
    // ended.
    EXPECT_EQ(session.book.Lines(), lines) << padding;
  }
}

}  // namespace
}  // namespace vev::engine

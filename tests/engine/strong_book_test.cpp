// Strong books: round trips, tampering found on opening, wrong passwords, the user's own moves
// and deletions, upgrading a classic book and changing passwords.
#include <sys/stat.h>

#include <filesystem>
#include <functional>
#include <thread>

#include "book_fixture.h"
#include "crypto/hex16.h"
#include "crypto/sodium_box.h"
#include "engine/book_fields.h"
#include "format/book_layout.h"
#include "format/field_names.h"
#include "format/tag_fields.h"

namespace vev::engine::testing {
namespace {

// Argon2id at its smallest, so that tests stay fast.
constexpr crypto::KdfLimits kFastLimits{1, 8192};

// What a user can see and set of one record, read through the engine.
struct Snapshot {
  // type, wrap and mark hold the tag values as they are written in the record's header line, so
  // the comparison below is of raw strings: a value that means the same but is written differently
  // counts as a change.
  std::string title, info, text, type, wrap, mark;
  bool operator==(const Snapshot&) const = default;
};

// Only the length of the text is printed, because it may hold zero bytes. Two snapshots whose
// texts differ at the same length therefore look alike in a failure message although they compare
// unequal.
std::ostream& operator<<(std::ostream& out, const Snapshot& s) {
  return out << s.title << "|" << s.info << "|" << s.text.size() << "|" << s.type << "|" << s.wrap
             << "|" << s.mark;
}

// Collects what OpenInPieces hands over and reports its verdict through opened. The joined text is
// returned even when opening fails, so a caller can check that nothing was handed over before the
// refusal.
std::string Joined(const BookCipher& cipher, std::string_view stored, std::size_t index,
                   FieldKind kind, bool& opened) {
  std::string joined;
  opened = cipher.OpenInPieces(stored, index, kind,
                               [&joined](std::string_view piece) { joined.append(piece); });
  return joined;
}

// Opening reuses the caller's buffer and deciphers in place; a value that does not verify
// still gives nothing, whichever part of it changed.
TEST(StrongCipher, OpensInPlaceAndStillRefusesWhatDoesNotVerify) {
  const auto book = vev::engine::MakeStrongBook("pw", kFastLimits);
  ASSERT_TRUE(book);
  const BookCipher& cipher = *book->cipher;
  // Zero covers a text with no content at all, which must still seal, verify and open to an empty
  // string.
  for (std::size_t size : {0u, 1u, 100u, 300'000u}) {
    std::string text(size, '\0');
    // 131 is odd, so the pattern runs through all 256 byte values before it repeats: 7, then 138,
    // then 269 which wraps to 13. The larger text thus holds zero bytes and bytes above 127 as
    // well.
    for (std::size_t i = 0; i < size; ++i) text[i] = static_cast<char>(i * 131 + 7);
    const std::string stored = cipher.Seal(text, 4, FieldKind::kBody);
    // Starting from a filled buffer shows that OpenInto replaces what was there; were the result
    // appended, or the buffer left alone for an empty text, the comparison would fail.
    std::string plain = "left over";
    ASSERT_TRUE(cipher.OpenInto(stored, 4, FieldKind::kBody, plain));
    EXPECT_EQ(plain, text);
    bool opened = false;
    EXPECT_EQ(Joined(cipher, stored, 4, FieldKind::kBody, opened), text);
    EXPECT_TRUE(opened);
    // The damage below needs a stored value of more than 70 characters, and is tried on texts that
    // have content, so that an empty result can be told from a proper one.
    if (size == 0) continue;

    std::vector<std::pair<std::string, std::string>> damaged;
    for (std::size_t at : {std::size_t{0}, std::size_t{60}, stored.size() - 1}) {
      std::string changed = stored;
      // A '0' becomes '1' and anything else becomes '0', so the character is sure to change and is
      // still a digit. The refusal then comes from the value not verifying, not from a character
      // that cannot be read.
      changed[at] = changed[at] == '0' ? '1' : '0';
      damaged.emplace_back("digit " + std::to_string(at), changed);
    }
    // substr(0, 70) is damage only while the stored value is longer than 70 characters; a shorter
    // one would come back whole and open.
    damaged.emplace_back("cut short", stored.substr(0, 70));
    for (const auto& [what, bad] : damaged) {
      plain = "left over";
      EXPECT_FALSE(cipher.OpenInto(bad, 4, FieldKind::kBody, plain)) << what;
      EXPECT_TRUE(plain.empty()) << what;
      // The sink must have received nothing, even when only the last digit is wrong. The whole
      // value therefore has to be verified before the first piece is handed over. opened is still
      // true from the good value, or false from the round before.
      EXPECT_EQ(Joined(cipher, bad, 4, FieldKind::kBody, opened), "") << what;
      EXPECT_FALSE(opened) << what;
    }
    // The stored bytes are intact here. Place and field are part of what is verified, so a value
    // sealed for record 4's body opens neither as record 5's body nor as record 4's info.
    EXPECT_FALSE(cipher.OpenInto(stored, 5, FieldKind::kBody, plain)) << "other place";
    EXPECT_FALSE(cipher.OpenInto(stored, 4, FieldKind::kInfo, plain)) << "other field";
  }
}

TEST(ClassicCipher, HandsALargeTextOverInPiecesThatMakeTheWhole) {
  const auto cipher = MakeClassicCipher("pw");
  std::string text(600'000, '\0');
  // The bytes run from 0xB0 to 0xEF (176 + 63 = 239) and start over every 64, so a piece lost,
  // doubled or out of order would nearly always show in the joined text.
  for (std::size_t i = 0; i < text.size(); ++i) text[i] = static_cast<char>(0xB0 + i % 64);
  const std::string stored = cipher->Seal(text, 0, FieldKind::kBody);
  std::size_t pieces = 0;
  std::string joined;
  EXPECT_TRUE(cipher->OpenInPieces(stored, 0, FieldKind::kBody, [&](std::string_view piece) {
    joined.append(piece);
    ++pieces;
  }));
  EXPECT_EQ(joined, text);
  // Without this count the test would also pass if all 600,000 bytes came in a single call.
  EXPECT_GT(pieces, 1u);
}

// The fixture for a book named "s" in the test directory. The constructor makes new books strong
// and their key derivation cheap before any book exists; derived fixtures switch new books back to
// classic where they need to.
class StrongBooks : public EngineTest {
 protected:
  StrongBooks() {
    session.shelf.SetKdfLimits(kFastLimits);
    session.shelf.SetNewBooksStrong(true);
  }

  // A new strong book "s" protected by password, with a record of each kind, saved.
  void MakeStrongBook(std::string_view password = "pw") {
    // The password has to be in force before NewBook, which makes the book under it. A failed
    // ASSERT returns from this helper only, not from the test that called it.
    session.books.SetPassword(password);
    ASSERT_EQ(session.books.NewBook("s"), Result::kOk);
    ASSERT_EQ(KindOf(session.book), BookKind::kStrong);
    AddRecordsOfEveryKind();
    ASSERT_EQ(session.saving.SaveBook(), Result::kOk);
  }

  // Adds four records to an empty book: 0 is typed text with info, wrap and mark, 1 an imported
  // text file, 2 an included book, 3 an empty source. Tests refer to them by these numbers, so a
  // new kind belongs at the end and changes the expected counts.
  void AddRecordsOfEveryKind() {
    session.records.NewSource();
    // Selects the record just added, since the edits that follow act on the selected one. In an
    // empty book the count is now 1, so this clicks index 0.
    session.records.ListCapClick(static_cast<int>(session.book.RecordCount()) - 1);
    // The length is given because the text holds a zero byte: 5 + 1 + 6 + 2 = 14. Without it the
    // string would end at "blank" and the zero byte would go untested.
    port.editor_text = std::string("blank\0record\r\n", 14);
    session.records.MemoSourceChange();
    port.info_box = Gbk("附加");
    session.records.EditInfoExit();
    session.records.SetRecordWrap(true);
    // SetMark takes the caret from the port, so the caret is placed first.
    port.caret = 7;
    session.records.SetMark();
    WriteFile(dir.path() + "note.txt", Gbk("第一行\r\n第二行"));
    ASSERT_EQ(session.transfer.ImportTextFile(dir.path() + "note.txt"), Result::kOk);
    WriteFile(dir.path() + "inner.vev", format::JoinLines(MakeBookLines("x", {{"in", "side"}})));
    ASSERT_EQ(session.transfer.IncludeBookFile(dir.path() + "inner.vev"), Result::kOk);
    session.records.NewSource();
  }

  // Reads each record by clicking it, because the info box shows the selected record only. This
  // moves the selection: afterwards the last record is selected, and a test that types after
  // calling this edits that one.
  std::vector<Snapshot> Snapshots() {
    std::vector<Snapshot> out;
    for (std::size_t i = 0; i < session.book.RecordCount(); ++i) {
      session.records.ListCapClick(static_cast<int>(i));
      const std::string header(session.book.Lines()[format::HeaderLineOf(i)]);
      const std::string type = format::GetTagValue(header, "TYPE");
      // A classic book stores an included book as it is; a strong one hands its text back.
      const bool stored_plain = type == "BOOK" && KindOf(session.book) == BookKind::kClassic;
      // With the plain case handled apart, an included book gives the same text for both kinds, so
      // a snapshot of a classic book can be compared with one taken after its upgrade.
      out.push_back({std::string(session.book.Titles()[i]), port.info_box,
                     stored_plain ? std::string(session.book.Lines()[format::BodyLineOf(i)])
                                  : session.records.RecordText(i),
                     type, format::GetTagValue(header, "WRAP"),
                     format::GetTagValue(header, "MARK")});
    }
    return out;
  }

  std::string Path() const { return PathOf("s"); }
};

TEST_F(StrongBooks, EveryKindOfRecordComesBackAsItWasSaved) {
  MakeStrongBook();
  const std::vector<Snapshot> saved = Snapshots();
  ASSERT_EQ(saved.size(), 4u);
  EXPECT_EQ(saved[0].text, std::string("blank\0record\r\n", 14));
  EXPECT_EQ(saved[2].type, "BOOK");

  session.books.SetPassword("pw");
  ASSERT_EQ(session.books.LoadBook(Path()), Result::kOk);
  EXPECT_EQ(Snapshots(), saved);
  EXPECT_TRUE(format::IsStrongBookHeader(session.book.Lines()[0]));
  EXPECT_NE(port.key_line.find(Gbk("密钥校验")), std::string::npos);
  EXPECT_NE(port.book_line.find(Gbk("强加密")), std::string::npos);
  EXPECT_EQ(session.book.Lines()[format::BodyLineOf(2)].find("[0]"), std::string::npos)
      << "an included book is sealed too";
}

// The same password mistake must not look like damage: the file is untouched, so the answer is
// kLocked, where the tampering test below expects kDamaged under the right password.
TEST_F(StrongBooks, AWrongPasswordIsToldApartFromADamagedBook) {
  MakeStrongBook();
  session.books.SetPassword("other");
  EXPECT_EQ(session.books.LoadBook(Path()), Result::kLocked);
  EXPECT_EQ(port.status, Gbk("输入的密钥未通过验证!"));
  EXPECT_TRUE(port.titles.empty());
  EXPECT_EQ(port.fingerprint_colour, FingerprintColour::kRed);
}

// A header written by anyone sets the key derivation's cost: up to four times the program's own
// in time and memory it is taken without a word; beyond, the book is not opened and the cost
// told, before anything is derived.
TEST(CostlyKey, IsFoundFromTheHeaderBeforeDeriving) {
  const crypto::KdfLimits own = DefaultKdfLimits();
  // Only the two cost figures matter. The salt, identity and key check are fillers of the right
  // length, which is enough because the cost is read from the header without deriving a key.
  const auto header = [](std::uint64_t ops, std::uint64_t mem) {
    return format::NewStrongBookHeader({.kdf_salt = std::string(32, 'A'),
                                        .kdf_ops = std::to_string(ops),
                                        .kdf_mem = std::to_string(mem),
                                        .book_id = std::string(32, 'B'),
                                        .key_check = std::string(32, 'C')});
  };
  // Operations and memory are each held to four times the program's own, the limit itself
  // included. Their product does not decide: 1 operation over 513 MB is costly at 1.2 s, while 8
  // over 128 MB pass at 2.4 s. The estimates fit 0.3 s for each operation over 128 MB, so with own
  // limits of 2 and 128 MB the fourth row is 9 × 0.3 = 2.7 s and the last 32 × 8 × 0.3 = 76.8 s.
  // Rows that are not costly leave seconds and megabytes at 0, unread.
  struct Case {
    std::uint64_t ops, mem;
    bool costly;
    double seconds;
    std::uint64_t megabytes;
  } cases[] = {
      {own.ops, own.mem, false, 0, 0},
      {4 * own.ops, own.mem, false, 0, 0},
      {1, 4 * own.mem, false, 0, 0},
      {4 * own.ops + 1, own.mem, true, 2.7, 128},
      {1, 4 * own.mem + (1 << 20), true, 1.2, 513},
      {32, std::uint64_t{1} << 30, true, 76.8, 1024},
  };
  for (const Case& c : cases) {
    const std::optional<KeyCost> cost = CostlyKeyOf(header(c.ops, c.mem));
    ASSERT_EQ(cost.has_value(), c.costly) << c.ops << " " << c.mem;
    if (!cost) continue;
    EXPECT_NEAR(cost->seconds, c.seconds, 0.05) << c.ops << " " << c.mem;
    EXPECT_EQ(cost->megabytes, c.megabytes);
  }
  // A classic header names no derivation cost, so there is nothing to report.
  EXPECT_FALSE(CostlyKeyOf(format::NewBookHeader("00")));
}

TEST_F(StrongBooks, ABookAskingForACostlyKeyIsNotOpenedAndItsHeaderTellsTheCost) {
  MakeStrongBook();
  std::string header(session.book.Lines()[0]);
  // 32 operations over 1,073,741,824 bytes (1024 MB) are the last row of the cost test above,
  // estimated there at 76.8 s. A load that derived before checking the cost would be noticed by
  // its duration alone.
  format::SetTagValue(header, format::kKdfOpsTag, "32");
  format::SetTagValue(header, format::kKdfMemTag, "1073741824");
  // The header's sum is a 16-byte BLAKE2b hash, 32 hex digits, taken over the header with its own
  // sum field emptied. It needs no key, so it can be made anew here; with the old sum the load
  // would report damage instead of the cost.
  std::string summed = header;
  format::SetTagValue(summed, format::kHeaderSumTag, "");
  format::SetTagValue(header, format::kHeaderSumTag, crypto::StrToHex(crypto::Blake2b(summed, 16)));
  format::Lines lines = session.book.Lines();
  lines.Set(0, header);
  WriteFile(Path(), format::JoinLines(lines));
  EXPECT_EQ(session.books.LoadBook(Path()), Result::kCostlyKey);
  EXPECT_EQ(port.status, Gbk("此电子书要求很高的密钥计算成本，未打开!"));
  EXPECT_TRUE(port.titles.empty());
  EXPECT_EQ(session.book.Lines()[0], header) << "the header is there to tell the cost";
}

// Reading a strong book again with the key in force derives nothing: the key that opened it is
// taken when the header is the same book's with the same salt and cost, and only then.
TEST_F(StrongBooks, ReadingTheOpenBookAgainTakesItsKeyWithoutDeriving) {
  MakeStrongBook();
  // Comparisons with key are of pointers: equal means the very same cipher object was taken over,
  // not one derived to the same value. Holding it here also keeps the object alive, so a newly
  // derived cipher cannot land at its address and pass for it.
  const std::shared_ptr<const BookCipher> key = session.book.Cipher();
  const format::Lines saved = session.book.Lines();
  // A file of its own leaves the session's book on disk alone, and shows that taking the key over
  // does not depend on the path it was first used for.
  const std::string copy = dir.path() + "copy.vev";
  // Each read overwrites the copy and offers both the password and the known cipher, so ReadBook
  // is free to use either; the cipher in the result tells which it was.
  const auto read = [&](const format::Lines& lines) {
    WriteFile(copy, format::JoinLines(lines));
    BookReadRequest request{copy, crypto::SecureBytes(std::string_view("pw"))};
    request.known_cipher = key;
    return ReadBook(request);
  };
  // Applies a change to the header and then makes its sum valid again. The order matters: a sum
  // taken before the change would give kDamaged, and the salt and cost cases would never get as
  // far as the key.
  const auto with_header = [&](auto change) {
    format::Lines lines = saved;
    std::string header(lines[0]);
    change(header);
    std::string summed = header;
    format::SetTagValue(summed, format::kHeaderSumTag, "");
    format::SetTagValue(header, format::kHeaderSumTag,
                        crypto::StrToHex(crypto::Blake2b(summed, 16)));
    lines.Set(0, header);
    return lines;
  };
  BookRead same = read(saved);
  EXPECT_EQ(same.verdict, Verdict::kOk);
  EXPECT_EQ(same.cipher, key);

  // Another salt or cost is another key (a costly one is still refused before deriving), and a
  // damaged header is found as without a key in hand.
  BookRead salted = read(with_header(
      [](std::string& h) { format::SetTagValue(h, format::kKdfSaltTag, std::string(32, 'A')); }));
  EXPECT_NE(salted.cipher, key);
  // The password is right, but with the salt replaced it derives a different key, which fails the
  // header's key check. So the known cipher was not used for a header that does not match it.
  EXPECT_EQ(salted.verdict, Verdict::kWrongKey);
  BookRead costly = read(with_header([](std::string& h) {
    format::SetTagValue(h, format::kKdfOpsTag, "32");
    format::SetTagValue(h, format::kKdfMemTag, "1073741824");
  }));
  EXPECT_EQ(costly.verdict, Verdict::kCostlyKey);
  format::Lines damaged = saved;
  std::string header(saved[0]);
  // Set directly and not through with_header, which would put the right sum back. The value has
  // the proper 32 digits, so it is wrong only by not matching.
  format::SetTagValue(header, format::kHeaderSumTag, std::string(32, '0'));
  damaged.Set(0, header);
  EXPECT_EQ(read(damaged).verdict, Verdict::kDamaged);

  // The presenter's own reads: a reload, a backup under the same key.
  session.records.NewSource();
  // The book is changed and saved a second time so that the list of backups has an entry to open
  // below.
  ASSERT_EQ(session.saving.SaveBook(), Result::kOk);
  ASSERT_EQ(session.book.Cipher(), key);
  session.saving.ReloadBook();
  EXPECT_EQ(session.book.Cipher(), key);
  ASSERT_FALSE(session.backups.Backups().empty());
  ASSERT_EQ(session.backups.OpenBackup(session.backups.Backups().front().path), Result::kOk);
  EXPECT_EQ(session.book.Cipher(), key);
  session.backups.CloseBackupView();
  session.books.SetPassword("pw");
  session.saving.ReloadBook();
  EXPECT_NE(session.book.Cipher(), key) << "a password given anew is derived anew";
  // The password is the same, so the newly derived key, though another object, must still open the
  // book.
  EXPECT_TRUE(session.book.Ready());
}

// Every change made to the file by something other than the program is found on opening, and
// nothing of the book is shown.
TEST_F(StrongBooks, TamperingIsFoundWhenTheBookIsOpened) {
  MakeStrongBook();
  const format::Lines good = session.book.Lines();
  // Returns a copy with one character changed for certain. The positions in the cases count from
  // the start of a tag: "<BOOKID>" is 8 characters, so + 9 is the second character of its value.
  // The tag has to be present, as find would otherwise give npos and the sum would wrap to a small
  // index.
  auto flip = [](std::string_view view, std::size_t at) {
    std::string line(view);
    line[at] = line[at] == '0' ? '1' : '0';
    return line;
  };
  auto with_field = [](std::string_view view, std::string_view tag, std::string_view value) {
    std::string line(view);
    format::SetTagValue(line, tag, value);
    return line;
  };
  const std::string header(good[0]);
  struct Case {
    const char* name;
    std::function<void(format::Lines&)> change;
  } cases[] = {
      {"a byte of the header's limits",
       [&](format::Lines& l) { l.Set(0, with_field(header, "CAPMAXLEN", "129")); }},
      {"a byte of the book's identity",
       [&](format::Lines& l) { l.Set(0, flip(header, header.find("<BOOKID>") + 9)); }},
      {"a byte of the seal",
       [&](format::Lines& l) { l.Set(0, flip(header, header.find("<SEAL>") + 60)); }},
      {"a byte of a title",
       [&](format::Lines& l) { l.Set(1, flip(l[1], l[1].find("<CAP>") + 70)); }},
      {"a byte of a body", [&](format::Lines& l) { l.Set(2, flip(l[2], 66)); }},
      {"a plain field", [&](format::Lines& l) { l.Set(1, with_field(l[1], "WRAP", "OFF")); }},
      {"two records swapped",
       [&](format::Lines& l) {
         // Both lines of records 0 and 1 change places, so each record is whole and unaltered in
         // itself. What gives the swap away is that it was sealed for another place.
         l.Swap(1, 3);
         l.Swap(2, 4);
       }},
      {"a record removed",
       [&](format::Lines& l) {
         l.Erase(4);
         l.Erase(3);
       }},
      {"the last record removed", [&](format::Lines& l) { l.Truncate(l.size() - 2); }},
      {"a record doubled",
       [&](format::Lines& l) {
         // l[1] is handed over as a copy of its own, so push_back does not read from the lines it
         // is extending. The doubled record 0 ends up at place 4, for which it was never sealed.
         l.push_back(std::string(l[1]));
         l.push_back(std::string(l[2]));
       }},
      {"cut after a header line", [&](format::Lines& l) { l.pop_back(); }},
      {"cut inside a body",
       [&](format::Lines& l) { l.Set(2, std::string(l[2].substr(0, l[2].size() / 2))); }},
  };
  for (const Case& c : cases) {
    // Each case starts from the untouched lines, so no damage carries over into the next and a
    // refusal belongs to the case named.
    format::Lines lines = good;
    c.change(lines);
    WriteFile(Path(), format::JoinLines(lines));
    session.books.SetPassword("pw");
    EXPECT_EQ(session.books.LoadBook(Path()), Result::kDamaged) << c.name;
    EXPECT_EQ(port.status, Gbk("电子书已损坏或被篡改!")) << c.name;
    EXPECT_FALSE(session.book.Ready()) << c.name;
    EXPECT_TRUE(port.titles.empty()) << c.name;
    EXPECT_TRUE(port.editor_text.empty()) << c.name;
  }
  // Written by the same JoinLines and WriteFile as the cases, so this shows that the refusals came
  // from the changes and not from rewriting the file.
  WriteFile(Path(), format::JoinLines(good));
  EXPECT_EQ(session.books.LoadBook(Path()), Result::kOk) << "the untouched book still opens";
}

TEST_F(StrongBooks, TheUsersOwnMovesAndDeletionsAreSealedAgain) {
  MakeStrongBook();
  std::vector<Snapshot> expected = Snapshots();
  session.records.ListCapClick(0);
  // Moves record 0 down to place 1. Records are sealed for their places, so both records that
  // changed places need sealing again, or the load below would report damage.
  session.records.MoveRecord(+1);
  std::swap(expected[0], expected[1]);
  // Place 1 now holds the former record 0, which is deleted. The former records 1, 2 and 3 are
  // left at places 0, 1 and 2, each one place up from where it was first sealed.
  session.records.ListCapClick(1);
  session.records.DelSource();
  expected.erase(expected.begin() + 1);
  ASSERT_EQ(session.saving.SaveBook(), Result::kOk);

  ASSERT_EQ(session.books.LoadBook(Path()), Result::kOk);
  EXPECT_EQ(Snapshots(), expected);
}

TEST_F(StrongBooks, DeletedRecordsComeBackAtTheirPlacesSealedForThem) {
  MakeStrongBook();
  const std::vector<Snapshot> expected = Snapshots();
  // With records A B C D, deleting 1 leaves A C D and then deleting 0 leaves C D. Undo goes
  // backwards: first A returns at 0, then B at 1, which restores the order. Each step also shifts
  // the records behind it, so those are sealed for new places several times over.
  session.records.ListCapClick(1);
  session.records.DelSource();
  session.records.ListCapClick(0);
  session.records.DelSource();
  session.records.UndoDelSource();
  EXPECT_EQ(session.records.CurIndex(), 0);
  session.records.UndoDelSource();
  EXPECT_EQ(session.records.CurIndex(), 1);
  EXPECT_FALSE(session.records.CanUndoDelSource());
  ASSERT_EQ(session.saving.SaveBook(), Result::kOk);

  ASSERT_EQ(session.books.LoadBook(Path()), Result::kOk);
  EXPECT_EQ(Snapshots(), expected);
}

// Files skipped in an import take no place: those after them are sealed for the places they
// take, directly or read on a worker, and read back after a save.
TEST_F(StrongBooks, FilesImportedAfterASkippedOneAreSealedForTheirPlaces) {
  WriteFile(dir.path() + "a.txt", "first");
  WriteFile(dir.path() + "nul.txt", std::string("a\0b", 3));
  WriteFile(dir.path() + "b.txt", "second");
  // The second and third files are skipped, one missing and one holding a zero byte. With 4
  // records already there, a.txt takes place 4 and b.txt place 5; counting b.txt by its position
  // in this list would seal it for 7, and the saved book would not open.
  const std::vector<std::string> paths = {dir.path() + "a.txt", dir.path() + "missing.txt",
                                          dir.path() + "nul.txt", dir.path() + "b.txt"};
  for (const bool in_steps : {false, true}) {
    SCOPED_TRACE(in_steps ? "in steps" : "at once");
    MakeStrongBook();
    const std::size_t before = session.book.RecordCount();
    if (in_steps) {
      TextImportRequest request;
      ASSERT_EQ(session.transfer.BeginImport(paths, text::EncodingChoice::kAuto, request),
                Result::kOk);
      // kReadFailed tells that some files were skipped, not that the import was undone: the two
      // readable files are in the book, as the count below shows. Both ways of importing must
      // answer alike.
      EXPECT_EQ(session.transfer.FinishImport(*ReadTextImports(request)), Result::kReadFailed);
    } else {
      EXPECT_EQ(session.transfer.ImportTextFiles(paths, text::EncodingChoice::kAuto),
                Result::kReadFailed);
    }
    ASSERT_EQ(session.book.RecordCount(), before + 2);
    ASSERT_EQ(session.saving.SaveBook(), Result::kOk);
    ASSERT_EQ(session.books.LoadBook(Path()), Result::kOk);
    // The files hold no line end; the import adds one, so "first" comes back as "first\r\n".
    EXPECT_EQ(session.records.RecordText(before), "first\r\n");
    EXPECT_EQ(session.records.RecordText(before + 1), "second\r\n");
    // The next round makes the book "s" again and must not find the file of this one.
    std::filesystem::remove(Path());
  }
}

// A classic book with every kind of record, a record with information and a switched wrap, and
// a caret mark.
class Upgrading : public StrongBooks {
 protected:
  void MakeClassicBook() {
    // Undoes the choice of strong books made in the StrongBooks constructor.
    session.shelf.SetNewBooksStrong(false);
    session.books.SetPassword("pw");
    ASSERT_EQ(session.books.NewBook("s"), Result::kOk);
    AddRecordsOfEveryKind();
    ASSERT_EQ(session.saving.SaveBook(), Result::kOk);
  }

  // The window's way: the key derivations and the re-enciphering on another thread, the result
  // adopted and saved here. Until then the book can be neither locked nor saved.
  Result InSteps(const std::function<Result(BookReKey&)>& begin) {
    // Begin fills the job, RunReKey works on it elsewhere, FinishReKey adopts the result and
    // prepares a save, and RunSave with FinishSaveBook writes it. A refusal at the start returns
    // before any thread exists.
    BookReKey rekey;
    if (Result begun = begin(rekey); begun != Result::kOk) return begun;
    ReKeyDone done;
    // The worker writes done and reads rekey.job by reference, so neither may be touched here
    // until join. The checks in between do not stop the function on failure; leaving it with the
    // thread unjoined would end the whole program.
    std::thread worker([&] { done = RunReKey(rekey.job); });
    // Lock has no effect and SaveBook answers kBusy from Begin until FinishReKey, whether or not
    // the worker is already through. That makes these checks independent of timing, and the
    // ReKeying check after join confirms it.
    session.keys.Lock();
    EXPECT_FALSE(session.book.Locked());
    EXPECT_EQ(session.saving.SaveBook(), Result::kBusy);
    worker.join();
    EXPECT_TRUE(session.keys.ReKeying());
    BookSave save;
    if (Result adopted = session.keys.FinishReKey(rekey, std::move(done), save);
        adopted != Result::kOk) {
      return adopted;
    }
    EXPECT_FALSE(session.keys.ReKeying());
    return session.saving.FinishSaveBook(save, RunSave(save)).result;
  }
  Result Upgrade(bool in_steps) {
    if (!in_steps) return session.keys.UpgradeToStrong();
    return InSteps([this](BookReKey& rekey) { return session.keys.BeginUpgrade(rekey); });
  }
  Result ChangePassword(bool in_steps, std::string_view current, std::string_view fresh) {
    if (!in_steps) return session.keys.ChangePassword(current, fresh);
    return InSteps(
        [&](BookReKey& rekey) { return session.keys.BeginChangePassword(current, fresh, rekey); });
  }
};

TEST_F(Upgrading, KeepsEveryFieldOfEveryRecordAndABackup) {
  for (bool in_steps : {false, true}) {
    SCOPED_TRACE(in_steps ? "in steps" : "in one go");
    std::filesystem::remove(Path());
    MakeClassicBook();
    const std::string classic_file = ReadFile(Path());
    // Taken before the typing, and leaves the last record selected, so the text typed next belongs
    // to before.back().
    std::vector<Snapshot> before = Snapshots();
    port.editor_text = "typed, unsaved";
    session.records.MemoSourceChange();
    before.back().text = port.editor_text;

    ASSERT_EQ(Upgrade(in_steps), Result::kOk);
    EXPECT_EQ(port.status, Gbk("已升级为强加密并保存!"));
    // The copy holds the classic book as last saved. The typed text is not in it, but does go into
    // the upgraded book, as the comparison of snapshots below shows.
    EXPECT_EQ(ReadFile(ClassicCopyPathOf(Path())), classic_file);
    EXPECT_FALSE(session.saving.HasUnsavedChanges());
    EXPECT_EQ(Upgrade(in_steps), Result::kWrongKind);

    session.books.SetPassword("pw");
    ASSERT_EQ(session.books.LoadBook(Path()), Result::kOk);
    EXPECT_EQ(KindOf(session.book), BookKind::kStrong);
    EXPECT_EQ(Snapshots(), before);
    EXPECT_EQ(session.book.CapMaxLen(), 128);
  }
}

TEST_F(Upgrading, PasswordChangesKeepEveryFieldInBothKinds) {
  for (bool in_steps : {false, true}) {
    for (bool strong : {false, true}) {
      SCOPED_TRACE(std::string(strong ? "strong" : "classic") + (in_steps ? " in steps" : ""));
      std::filesystem::remove(Path());
      session.shelf.SetNewBooksStrong(strong);
      session.books.SetPassword("pw");
      ASSERT_EQ(session.books.NewBook("s"), Result::kOk);
      AddRecordsOfEveryKind();
      // The records have not been saved at this point. Changing the password saves them along with
      // the new key, which the load at the end of the round relies on.
      const std::vector<Snapshot> before = Snapshots();

      // The failed attempt comes first on purpose: it must leave the book unlocked and unchanged,
      // so that the right password still works straight after it.
      EXPECT_EQ(ChangePassword(in_steps, "wrong", "new"), Result::kLocked);
      EXPECT_EQ(port.status, Gbk("当前密码不正确!"));
      ASSERT_EQ(ChangePassword(in_steps, "pw", "new"), Result::kOk);
      EXPECT_EQ(port.status, Gbk("密码已修改并保存!"));
      EXPECT_FALSE(session.saving.HasUnsavedChanges());
      EXPECT_EQ(KeyCheckOf(session.book), format::GetTagValue(session.book.Lines()[0], "KEYHASH"));

      session.books.SetPassword("pw");
      EXPECT_EQ(session.books.LoadBook(Path()), Result::kLocked);
      session.books.SetPassword("new");
      ASSERT_EQ(session.books.LoadBook(Path()), Result::kOk);
      EXPECT_EQ(KindOf(session.book), strong ? BookKind::kStrong : BookKind::kClassic);
      EXPECT_EQ(Snapshots(), before);
    }
  }
}

// A classic key has no salt, so both ways must write the very same bytes.
TEST_F(Upgrading, APasswordChangeInStepsWritesTheFileThatOneInOneGoWrites) {
  MakeClassicBook();
  // The first change overwrites the file, so the starting bytes are kept and written back for the
  // second. The password is then set to "pw" again, because "new" is in force by that time.
  const std::string classic_file = ReadFile(Path());
  ASSERT_EQ(ChangePassword(false, "pw", "new"), Result::kOk);
  const std::string in_one_go = ReadFile(Path());

  WriteFile(Path(), classic_file);
  session.books.SetPassword("pw");
  ASSERT_EQ(session.books.LoadBook(Path()), Result::kOk);
  ASSERT_EQ(ChangePassword(true, "pw", "new"), Result::kOk);
  EXPECT_EQ(ReadFile(Path()), in_one_go);
}

// Whatever stops a change of key before its result is adopted, the book in memory and on disk
// stays as it was, under the key it had, and no classic copy is made.
TEST_F(Upgrading, AChangeOfKeyNotAdoptedLeavesBookAndFileAsTheyWere) {
  // RunReKey asks this callback whether to go on; the answer false makes it stop, and FinishReKey
  // then reports kCancelled.
  const auto stop = [](std::uint64_t, std::uint64_t) { return false; };
  struct Case {
    const char* name;
    bool upgrade;
    // Stands for the work between Begin and Finish. It gets the whole BookReKey and not just the
    // job, so a case can also cancel the change or alter the job before running it.
    std::function<ReKeyDone(BookReKey&)> worker;
    Result result;
    const char* status;
  } cases[] = {
      {"upgrade cancelled while it runs", true,
       [&](BookReKey& rekey) { return RunReKey(rekey.job, stop); }, Result::kCancelled,
       "已取消，电子书未作改动!"},
      {"password change cancelled while it runs", false,
       [&](BookReKey& rekey) { return RunReKey(rekey.job, stop); }, Result::kCancelled,
       "已取消，电子书未作改动!"},
      {"password change dropped before its result came", false,
       [this](BookReKey& rekey) {
         // Here the work itself runs to its end without being stopped. Its result is refused
         // because the change had already been cancelled when FinishReKey received it.
         session.keys.CancelReKey();
         return RunReKey(rekey.job);
       },
       Result::kCancelled, "已取消，电子书未作改动!"},
      {"the current password is wrong", false,
       [](BookReKey& rekey) {
         // Replaced after Begin accepted the change, so the wrong password is found by the work on
         // the job and told by FinishReKey.
         rekey.job.current = crypto::SecureBytes(std::string_view("wrong"));
         return RunReKey(rekey.job);
       },
       Result::kLocked, "当前密码不正确!"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::filesystem::remove(Path());
    MakeClassicBook();
    const std::string file = ReadFile(Path());
    const format::Lines lines = session.book.Lines();
    const std::string key = KeyCheckOf(session.book);

    BookReKey rekey;
    ASSERT_EQ(c.upgrade ? session.keys.BeginUpgrade(rekey)
                        : session.keys.BeginChangePassword("pw", "new", rekey),
              Result::kOk);
    ReKeyDone done = c.worker(rekey);
    BookSave save;
    EXPECT_EQ(session.keys.FinishReKey(rekey, std::move(done), save), c.result);
    EXPECT_EQ(port.status, Gbk(c.status));
    EXPECT_FALSE(session.keys.ReKeying());
    // For the upgrade this means that the classic copy may not be made when the change begins, but
    // only once a result is adopted.
    EXPECT_FALSE(FileExists(ClassicCopyPathOf(Path())));
    EXPECT_EQ(ReadFile(Path()), file);
    EXPECT_TRUE(session.book.Lines() == lines);
    EXPECT_EQ(KeyCheckOf(session.book), key);
    EXPECT_EQ(KindOf(session.book), BookKind::kClassic);
    EXPECT_FALSE(session.saving.HasUnsavedChanges());
  }
}

// After a cancel the user may start again: only the running change's result is taken.
TEST_F(Upgrading, OnlyTheChangeOfKeyRunningNowIsAdopted) {
  MakeClassicBook();
  BookReKey cancelled;
  ASSERT_EQ(session.keys.BeginChangePassword("pw", "first", cancelled), Result::kOk);
  session.keys.CancelReKey();
  BookReKey running;
  ASSERT_EQ(session.keys.BeginChangePassword("pw", "second", running), Result::kOk);
  BookSave save;
  // The cancelled job runs through and has a complete result, yet it is refused, and the running
  // change goes on untouched. FinishReKey therefore has to match the result to the change it
  // belongs to; knowing that some change is running is not enough.
  EXPECT_EQ(session.keys.FinishReKey(cancelled, RunReKey(cancelled.job), save), Result::kCancelled);
  EXPECT_TRUE(session.keys.ReKeying());
  ASSERT_EQ(session.keys.FinishReKey(running, RunReKey(running.job), save), Result::kOk);
  ASSERT_EQ(session.saving.FinishSaveBook(save, RunSave(save)).result, Result::kOk);

  session.books.SetPassword("second");
  EXPECT_EQ(session.books.LoadBook(Path()), Result::kOk);
}

// Something that changes the book between the copy and the result makes the result void; the
// change stays, unsaved, under the old key.
TEST_F(Upgrading, AResultForABookThatChangedMeanwhileIsRefused) {
  MakeClassicBook();
  const std::string file = ReadFile(Path());
  const std::size_t records = session.book.RecordCount();
  BookReKey rekey;
  ASSERT_EQ(session.keys.BeginUpgrade(rekey), Result::kOk);
  ReKeyDone done = RunReKey(rekey.job);
  // Adding a record is still possible while the key is being changed, unlike locking and saving.
  // The result was made from a copy without this record, so adopting it would lose the record.
  session.records.NewSource();
  BookSave save;
  EXPECT_EQ(session.keys.FinishReKey(rekey, std::move(done), save), Result::kBusy);
  EXPECT_EQ(port.status, Gbk("电子书已有改动，未更换密钥!"));
  EXPECT_EQ(KindOf(session.book), BookKind::kClassic);
  EXPECT_EQ(session.book.RecordCount(), records + 1);
  EXPECT_TRUE(session.saving.HasUnsavedChanges());
  EXPECT_EQ(ReadFile(Path()), file);
  // The refusal also ends the change of key; otherwise saving would go on answering kBusy.
  ASSERT_EQ(session.saving.SaveBook(), Result::kOk) << "the book is free again";
}

}  // namespace
}  // namespace vev::engine::testing

namespace vev::engine::testing {
namespace {

// Gives the permission bits alone, since 0777 masks out the file type. st starts zeroed, so if
// stat fails the mode reads as 0 after the failure is reported.
mode_t ModeOf(const std::string& path) {
  struct stat st {};
  EXPECT_EQ(::stat(path.c_str(), &st), 0) << path;
  return st.st_mode & 0777;
}

TEST_F(StrongBooks, NewBooksBackupsAndExportsAreForTheirOwnerOnlyWhateverTheUmask) {
  // With a umask of 0 nothing is taken away from the mode a file is created with, so 0600 must
  // come from the program. The results are only kept here and checked after the old mask is back:
  // a failed ASSERT in between would return and leave the mask at 0 for the tests that follow.
  const mode_t old_mask = ::umask(0);
  session.shelf.SetNewBooksStrong(false);
  const Result created = session.books.NewBook("s");
  session.records.NewSource();
  const Result exported = session.transfer.ExportRecord(0, dir.path() + "out.txt");
  const Result upgraded = session.keys.UpgradeToStrong();
  ::umask(old_mask);
  ASSERT_EQ(created, Result::kOk);
  ASSERT_EQ(exported, Result::kOk);
  ASSERT_EQ(upgraded, Result::kOk);
  EXPECT_EQ(ModeOf(Path()), 0600u);
  EXPECT_EQ(ModeOf(dir.path() + "out.txt"), 0600u);
  EXPECT_EQ(ModeOf(ClassicCopyPathOf(Path())), 0600u);

  // The mode is now one that creation does not give, so this tells keeping the mode apart from
  // setting 0600 on every save.
  ASSERT_EQ(::chmod(Path().c_str(), 0640), 0);
  ASSERT_EQ(session.saving.SaveBook(), Result::kOk);
  EXPECT_EQ(ModeOf(Path()), 0640u) << "saving keeps the book's mode";
}

class Locking : public StrongBooks {
 protected:
  // A new book of every kind of record, record 1 selected and its text edited, unsaved.
  void EditRecordOfNewBook(bool strong, std::string text) {
    std::filesystem::remove(Path());
    session.shelf.SetNewBooksStrong(strong);
    session.books.SetPassword("pw");
    ASSERT_EQ(session.books.NewBook("s"), Result::kOk);
    AddRecordsOfEveryKind();
    // Record 1 is the imported text file. Its text is replaced in the editor and left unsaved, so
    // the book has a pending change when it is locked.
    session.records.ListCapClick(1);
    port.editor_text = std::move(text);
    session.records.MemoSourceChange();
  }
};

TEST_F(Locking, LockingWipesTheTextsAndUnlockingBringsBackRecordCaretAndEdits) {
  for (bool strong : {false, true}) {
    SCOPED_TRACE(strong ? "strong" : "classic");
    EditRecordOfNewBook(strong, "unsaved edit");
    port.caret = 5;

    session.keys.Lock();
    EXPECT_TRUE(session.book.Locked());
    EXPECT_FALSE(session.book.Ready());
    EXPECT_TRUE(port.titles.empty());
    EXPECT_TRUE(port.editor_text.empty());
    EXPECT_TRUE(port.title_box.empty());
    EXPECT_TRUE(session.book.Titles().empty());
    EXPECT_TRUE(session.book.ClassicKey().empty());
    // Locking neither saves nor drops the edit: the change stays pending, inside the locked book,
    // and is still pending after unlocking.
    EXPECT_TRUE(session.saving.HasUnsavedChanges());

    // A wrong password leaves everything in place, so the right one can be tried next.
    EXPECT_EQ(session.keys.Unlock("wrong"), Result::kLocked);
    EXPECT_EQ(port.status, Gbk("密码不正确，仍然锁定!"));
    EXPECT_TRUE(session.book.Locked());

    ASSERT_EQ(session.keys.Unlock("pw"), Result::kOk);
    EXPECT_EQ(session.records.CurIndex(), 1);
    EXPECT_EQ(port.editor_text, "unsaved edit");
    EXPECT_EQ(port.caret, 5u);
    EXPECT_EQ(port.titles.size(), 4u);
    EXPECT_TRUE(session.saving.HasUnsavedChanges());
    ASSERT_EQ(session.saving.SaveBook(), Result::kOk);
    ASSERT_EQ(session.books.LoadBook(Path()), Result::kOk);
    EXPECT_EQ(session.records.RecordText(1), "unsaved edit");
  }
}

TEST_F(Locking, ABookLockedWithUnsavedEditsCanBeSavedWithoutItsKey) {
  for (bool strong : {false, true}) {
    SCOPED_TRACE(strong ? "strong" : "classic");
    EditRecordOfNewBook(strong, "typed while away");
    // Nothing tells the engine of this change, unlike the text, which went through
    // MemoSourceChange. Lock has to take the title from the box itself before it clears the
    // window.
    port.title_box = "typed title";

    session.keys.Lock();
    // The key is gone by now, so both edits must have been enciphered into the book's lines while
    // locking; saving then just writes those lines. It does not unlock the book.
    ASSERT_EQ(session.saving.SaveBook(), Result::kOk);
    EXPECT_FALSE(session.saving.HasUnsavedChanges());
    EXPECT_TRUE(session.book.Locked());
    session.books.SetPassword("pw");
    ASSERT_EQ(session.books.LoadBook(Path()), Result::kOk);
    EXPECT_EQ(session.records.RecordText(1), "typed while away");
    EXPECT_EQ(session.book.Titles()[1], "typed title");
  }
}

}  // namespace
}  // namespace vev::engine::testing

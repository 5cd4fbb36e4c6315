// The find bar, replacing, the whole book's results and the title filter, offscreen.
#include <gtest/gtest.h>

#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QTest>
#include <QTextBlock>
#include <QToolButton>

#include "app/background_task.h"
#include "app/editor_positions.h"
#include "app/find_bar.h"
#include "app/form_main.h"
#include "app/gbk_text.h"
#include "app/main_widgets.h"
#include "app/settings.h"
#include "app_fixture.h"

namespace vev::app {
namespace {

using testing::Gbk;
using testing::RecordSpec;

using testing::U;

// The find switches are settings: each test starts from the defaults.
class Find : public testing::WindowTest {
 protected:
  // The book is written before the window is made, so the window finds it at start. The window
  // must also be active, because Key sends its events to whichever widget has the focus.
  FormMain& Open(const std::vector<RecordSpec>& records) {
    testing::WriteBook(folder_ + "a.vev", "", records);
    MakeWindow().show();
    QApplication::setActiveWindow(window_.get());
    EXPECT_TRUE(QTest::qWaitForWindowActive(window_.get()));
    return *window_;
  }

  FindBar& Bar() const { return window_->Finder(); }
  QString Status() const { return window_->StatusText(3); }
  QString Selected() const { return C().memo_source->textCursor().selectedText(); }
  int SelectionStart() const { return C().memo_source->textCursor().selectionStart(); }
  qsizetype Highlights() const { return C().memo_source->extraSelections().size(); }
  // The focused widget receives the key, so a test that needs a certain receiver must move the
  // focus there first.
  void Key(int key, Qt::KeyboardModifiers modifiers = {}) {
    QTest::keyClick(QApplication::focusWidget(), static_cast<Qt::Key>(key), modifiers);
  }
  // As typed (QTest types ASCII only).
  void Type(const char* utf8) { Bar().FindBox()->setText(U(utf8)); }
  // Gives row numbers of the whole list, counting hidden rows: with rows 0 and 2 shown the answer
  // is {0, 2}, not {0, 1}.
  std::vector<int> VisibleRows() const {
    std::vector<int> rows;
    for (int row = 0; row < C().list_cap->count(); ++row) {
      if (!C().list_cap->item(row)->isHidden()) rows.push_back(row);
    }
    return rows;
  }
  // The results may arrive from a background task, so the tasks are waited for before a test looks
  // at them.
  void SearchBook() {
    Key(Qt::Key_F, Qt::ControlModifier | Qt::ShiftModifier);
    window_->Tasks().WaitUntilIdle();
  }
};

TEST_F(Find, TypingHighlightsEveryMatchAndSelectsTheFirstAfterTheCaret) {
  Open({{"A", "apple\r\nApple pie\r\nAPPLE"}});
  QTextCursor cursor = C().memo_source->textCursor();
  // Position 3 lies inside the first "apple", which starts at 0, so the search goes on to the next
  // match. That one starts at 6: five letters and one position for the line break, which is two
  // bytes in the book but a single position in the editor.
  cursor.setPosition(3);
  C().memo_source->setTextCursor(cursor);
  EXPECT_TRUE(Bar().isHidden());
  Key(Qt::Key_F, Qt::ControlModifier);
  ASSERT_TRUE(Bar().isVisible());
  EXPECT_EQ(QApplication::focusWidget(), Bar().FindBox());
  Type("apple");
  EXPECT_EQ(Highlights(), 3);
  EXPECT_EQ(SelectionStart(), 6) << "the first match after the caret";
  EXPECT_EQ(Selected(), U("Apple"));
  EXPECT_EQ(Status(), U("第 2 / 3 处"));

  // Switching runs the search again without typing. Only the lowercase word at 0 still matches,
  // and it lies before the caret, so the status reports a wrap to reach it.
  Bar().CaseBox()->setChecked(true);
  EXPECT_EQ(Highlights(), 1);
  EXPECT_EQ(Status(), U("已到末尾，从头继续：第 1 / 1 处"));
  Type("pear");
  EXPECT_EQ(Status(), U("未找到!"));
  EXPECT_EQ(Highlights(), 0);
}

TEST_F(Find, TheSwitchesAreKeptForTheNextWindow) {
  Open({{"A", "x"}});
  EXPECT_FALSE(Bar().CaseBox()->isChecked());
  EXPECT_TRUE(Bar().VariantsBox()->isChecked());
  // Both switches are set to the opposite of their defaults, so a new window that merely started
  // from the defaults would fail the checks below.
  Bar().CaseBox()->setChecked(true);
  Bar().VariantsBox()->setChecked(false);
  window_.reset();
  window_ = std::make_unique<FormMain>(folder_);
  EXPECT_TRUE(Bar().CaseBox()->isChecked());
  EXPECT_FALSE(Bar().VariantsBox()->isChecked());
}

TEST_F(Find, EnterAndF3GoOnAndWrapShiftGoesBackEscCloses) {
  Open({{"A", "x1 x2 x3"}});
  Key(Qt::Key_F, Qt::ControlModifier);
  // The matches start at 0, 3 and 6. The steps below visit the second and third, wrap forward to
  // the first, wrap back to the third, and end on the second at position 3.
  Type("x");
  EXPECT_EQ(Status(), U("第 1 / 3 处"));
  Key(Qt::Key_Return);
  EXPECT_EQ(Status(), U("第 2 / 3 处"));
  Key(Qt::Key_F3);
  EXPECT_EQ(Status(), U("第 3 / 3 处"));
  Key(Qt::Key_Return);
  EXPECT_EQ(Status(), U("已到末尾，从头继续：第 1 / 3 处"));
  Key(Qt::Key_Return, Qt::ShiftModifier);
  EXPECT_EQ(Status(), U("已到开头，从末尾继续：第 3 / 3 处"));
  Key(Qt::Key_F3, Qt::ShiftModifier);
  EXPECT_EQ(Status(), U("第 2 / 3 处"));
  EXPECT_EQ(SelectionStart(), 3);

  // Highlights are extra selections of the editor and go with the bar, while the text cursor keeps
  // its own selection.
  Key(Qt::Key_Escape);
  EXPECT_TRUE(Bar().isHidden());
  EXPECT_EQ(Highlights(), 0);
  EXPECT_EQ(Selected(), U("x")) << "the selection stays";
  EXPECT_EQ(SelectionStart(), 3);
}

TEST_F(Find, SimplifiedFindsTraditionalUntilSwitchedOff) {
  Open({{"A", "剪頭髮，后來"}});
  Key(Qt::Key_F, Qt::ControlModifier);
  Type("头发");
  EXPECT_EQ(Selected(), U("頭髮"));
  // The record is written with the other form, so this matches only through the variants. With
  // them switched off below, the same query finds nothing.
  Type("後");
  EXPECT_EQ(Selected(), U("后"));
  Bar().VariantsBox()->setChecked(false);
  EXPECT_EQ(Status(), U("未找到!"));
}

TEST_F(Find, ReplaceAndReplaceAllAreEditsThatUndoTakesBack) {
  FormMain& window = Open({{"A", "cat, Cat and cat"}, {"B", "other"}});
  Key(Qt::Key_H, Qt::ControlModifier);
  ASSERT_TRUE(Bar().ReplaceShown());
  Type("cat");
  Bar().ReplaceBox()->setText(U("狗"));
  // Typing has already selected the first "cat". The click replaces that one and moves on to
  // "Cat", which counts as a match because case is ignored by default.
  Bar().ReplaceButton()->click();
  EXPECT_EQ(C().memo_source->toPlainText(), U("狗, Cat and cat"));
  EXPECT_EQ(Selected(), U("Cat")) << "the next match is selected";
  EXPECT_TRUE(window.Session().state.modified);

  // The count in the status covers this click only: two matches were left after the single
  // replacement.
  Bar().ReplaceAllButton()->click();
  EXPECT_EQ(C().memo_source->toPlainText(), U("狗, 狗 and 狗"));
  EXPECT_EQ(Status(), U("已替换 2 处"));
  EXPECT_TRUE(window.Session().saving.HasUnsavedChanges());

  // Ctrl+Z goes to the focused widget, so the editor needs the focus for its own undo history to
  // be used. The first undo takes back both replacements of the last click, the second the single
  // one before it.
  C().memo_source->setFocus();
  Key(Qt::Key_Z, Qt::ControlModifier);
  EXPECT_EQ(C().memo_source->toPlainText(), U("狗, Cat and cat")) << "one undo for all";
  Key(Qt::Key_Z, Qt::ControlModifier);
  EXPECT_EQ(C().memo_source->toPlainText(), U("cat, Cat and cat"));
}

TEST_F(Find, WholeBookResultsListTitlesInformationAndLinesAndJumpToThem) {
  FormMain& window = Open({{"苹果园", "no fruit"}, {"B", "第一行\r\n有苹果的一行"}, {"C", "x"}});
  Key(Qt::Key_F, Qt::ControlModifier);
  Type("苹果");
  C().memo_source->setFocus();
  QTextCursor cursor = C().memo_source->textCursor();
  // Record 0 has no match in its text, so the caret is still at the start and the typed characters
  // land before "no fruit".
  cursor.insertText(U("编辑"));  // a pending edit of record 0
  Bar().FindBox()->setFocus();
  SearchBook();
  QListWidget& results = *Bar().Results();
  ASSERT_EQ(results.count(), 2);
  EXPECT_TRUE(results.item(0)->text().startsWith(U("苹果园  标题: 【苹果】园")))
      << results.item(0)->text().toStdString();
  EXPECT_EQ(results.item(1)->text(), U("B  第2行: 有【苹果】的一行"));
  EXPECT_EQ(Status(), U("全书共 2 处"));

  results.setCurrentRow(1);
  // Emitting the signal stands for activating the row by mouse or keyboard.
  emit results.itemActivated(results.item(1));
  EXPECT_EQ(window.Session().records.CurIndex(), 1);
  EXPECT_EQ(C().list_cap->currentRow(), 1);
  EXPECT_EQ(Selected(), U("苹果"));
  // The first line takes three positions and its break one, so the second line starts at 4 and the
  // match, after one character, at 5.
  EXPECT_EQ(SelectionStart(), 5);
  const std::vector<std::string> bodies = {window.Session().records.RecordText(0)};
  EXPECT_EQ(bodies[0], Gbk("编辑no fruit")) << "the pending edit was committed";

  // A match in a title is selected in the title box, not in the editor.
  emit results.itemActivated(results.item(0));
  EXPECT_EQ(window.Session().records.CurIndex(), 0);
  EXPECT_EQ(C().edit_cap->selectedText(), U("苹果"));
}

TEST_F(Find, AChangedRecordListVoidsTheResults) {
  FormMain& window = Open({{"A", "word"}, {"B", "word"}});
  Key(Qt::Key_F, Qt::ControlModifier);
  Type("word");
  SearchBook();
  ASSERT_EQ(Bar().Results()->count(), 2);
  window.Session().records.ListCapClick(0);
  // Deleting record 0 moves B from row 1 to row 0. B still contains the word, yet its result goes
  // too, and the heading asks for a new search.
  window.Session().records.DelSource();
  EXPECT_EQ(Bar().Results()->count(), 0);
  EXPECT_EQ(Bar().ResultsHead()->text(), U("资料列表已变动，请重新搜索"));
}

TEST_F(Find, TheTitleFilterHidesRowsAndCommandsStillActOnTheRealRecords) {
  FormMain& window = Open({{"苹果", "1"}, {"香蕉", "2"}, {"蘋果派", "3"}, {"梨", "4"}});
  QLineEdit& filter = window.FilterBox();
  filter.setText(U("苹果"));
  // Row 2 is written in traditional characters, so the filter matches variants as the find bar
  // does.
  EXPECT_EQ(VisibleRows(), (std::vector<int>{0, 2}));

  QListWidget* list = C().list_cap;
  // A real click on the second row shown must open record 2, not record 1, which is hidden between
  // the two.
  QTest::mouseClick(list->viewport(), Qt::LeftButton, {},
                    list->visualItemRect(list->item(2)).center());
  EXPECT_EQ(window.Session().records.CurIndex(), 2);
  EXPECT_EQ(C().memo_source->toPlainText(), U("3"));
  window.Session().records.DelSource();
  EXPECT_EQ(window.Session().book.Titles().size(), 3u);
  EXPECT_EQ(window.Session().records.RecordText(2), "4") << "record 2 was deleted, not a shown row";
  // This tells which record went: had the hidden row 1 been deleted instead, the traditional title
  // would have moved to row 1 and still be shown.
  EXPECT_EQ(VisibleRows(), (std::vector<int>{0}));

  QTest::mouseClick(list->viewport(), Qt::LeftButton, {},
                    list->visualItemRect(list->item(0)).center());
  EXPECT_EQ(window.Session().records.CurIndex(), 0);
  filter.clear();
  EXPECT_EQ(VisibleRows(), (std::vector<int>{0, 1, 2}));
  EXPECT_EQ(list->currentRow(), 0);
}

// Each change of the list runs the filter over every row: a book's titles must come in one
// change, or opening a book of thousands of records takes time growing with their square.
TEST_F(Find, ABooksTitlesComeInOneChangeThatTheFilterSeesWhole) {
  std::vector<RecordSpec> records;
  // Every third title matches the filter, so 100 of the 300 rows stay visible.
  for (int i = 0; i < 300; ++i) records.push_back({i % 3 == 0 ? "苹果" : "梨", "x"});
  FormMain& window = Open(records);
  window.FilterBox().setText(U("苹果"));
  int insertions = 0;
  // Connected after the window has opened, so only the reload below is counted. The model signals
  // once per inserted range: titles added one by one would give 300 signals.
  QObject::connect(C().list_cap->model(), &QAbstractItemModel::rowsInserted,
                   [&insertions] { ++insertions; });
  window.Session().books.SelBook();
  window.Tasks().WaitUntilIdle();
  EXPECT_EQ(C().list_cap->count(), 300);
  EXPECT_EQ(insertions, 1);
  EXPECT_EQ(VisibleRows().size(), 100u);
}

TEST(FindPositions, ManyOffsetsAtOnceGiveWhatOneAtATimeGives) {
  testing::TestApp();
  QPlainTextEdit editor;
  SetEditorBytes(editor, Gbk("ab中\r\n\r\n文字x\r\n末"));
  const std::string bytes = EditorBytes(editor);
  std::vector<std::size_t> offsets;
  // The offsets run from 0 to one past the end, so they also fall inside two-byte characters and
  // between CR and LF. Offset 3, for example, is the middle of the first Chinese character.
  for (std::size_t i = 0; i <= bytes.size() + 1; ++i) offsets.push_back(i);
  const std::vector<int> positions = PositionsOfByteOffsets(*editor.document(), offsets);
  // The loop below indexes both lists together, so a difference in length has to stop the test
  // here.
  ASSERT_EQ(positions.size(), offsets.size());
  for (std::size_t i = 0; i < offsets.size(); ++i) {
    EXPECT_EQ(positions[i], PositionOfByteOffset(*editor.document(), offsets[i])) << i;
  }
}

}  // namespace
}  // namespace vev::app

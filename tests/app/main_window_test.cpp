/*
 * Drives the main window as a user would, with keys, clicks, menu items, drops and tray commands,
 * and checks the controls, the session state and the book files on disk. A test usually writes its
 * books into the fixture's folder first and then makes the window, because the first book is
 * loaded as the window opens. Tests that depend on layout, visibility or window state use the
 * shown window, the others mostly do without. Questions and error messages do not stop a test: it
 * presets the answer to the unsaved-changes question, and reads the question count and the error
 * list afterwards. Where a signal is emitted directly, it takes the place of the gesture that
 * would raise it.
 */
#include <gtest/gtest.h>

#include <QClipboard>
#include <QComboBox>
#include <QDesktopServices>
#include <QDir>
#include <QDropEvent>
#include <QFile>
#include <QLineEdit>
#include <QMenu>
#include <QMimeData>
#include <QSplitter>
#include <QTest>
#include <QTextBlock>
#include <QToolButton>
#include <QToolTip>
#include <QUrl>

#include "app/editor_positions.h"
#include "app/font_setup.h"
#include "app/form_about.h"
#include "app/form_main.h"
#include "app/gbk_text.h"
#include "app/main_widgets.h"
#include "app/panel_label.h"
#include "app/tray_icon.h"
#include "app_fixture.h"
#include "text/chinese_convert.h"

namespace vev::app {
namespace {

using testing::Gbk;
using testing::RecordSpec;

using testing::U;

// Adds to the shared window fixture the short helpers these tests use to write books, read and
// replace the editor's text, and work the record list.
class MainWindow : public testing::WindowTest {
 protected:
  void SetUp() override {
    WindowTest::SetUp();
    // The clipboard belongs to the whole process, so text copied by an earlier test would
    // otherwise reach this one.
    QGuiApplication::clipboard()->clear();
  }

  void WriteBook(const char* name, const std::string& password,
                 const std::vector<RecordSpec>& records) {
    testing::WriteBook(folder_ + U(name) + ".vev", password, records);
  }

  FormMain& Open() { return MakeWindow(); }
  FormMain& OpenShown() { return MakeShownWindow(); }
  std::string EditorText() const { return EditorBytes(*C().memo_source); }
  void SetEditorText(const std::string& gbk) {
    C().memo_source->setPlainText(QStringFromBytes(gbk));  // an edit, as if typed
  }
  QColor TextColour(const QWidget* w, QPalette::ColorRole role) const {
    return w->palette().color(role);
  }
  // Item rectangles are in viewport coordinates and the viewport is what receives the mouse, so
  // the click goes there and not to the list. The row must exist, as item() returns null beyond
  // the end.
  void ClickRow(int row) {
    QListWidget* list = C().list_cap;
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {},
                      list->visualItemRect(list->item(row)).center());
  }
  bool RightClickOpensRecordMenu() {
    // Emitting the signal runs the handler without a real right click. The menu is hidden again at
    // once, so that an open popup does not take the input of later steps.
    emit C().list_cap->customContextMenuRequested(QPoint(2, 2));
    const bool shown = window_->Menus().pop_list->isVisible();
    window_->Menus().pop_list->hide();
    return shown;
  }
};

// The first body is 9 bytes in GBK: three Chinese characters of two bytes each, plus "abc". The
// byte count in the status bar relies on this.
const std::vector<RecordSpec> kTwoRecords = {{"第一", "正文一abc"}, {"第二", "second"}};

TEST_F(MainWindow, EveryDesignControlExistsByName) {
  Open();
  for (const char* name :
       {"FormMain",        "PanelList",         "PanelPwdHead",  "PanelPwd",
        "EditKey",         "PanelBookNameHead", "PanelBookName", "EditBookName",
        "PanelHeadBook",   "PanelBook",         "ListBook",      "PanelHeadCapList",
        "PanelBtn",        "SpeedMoveUp",       "SpeedMoveDown", "SpeedCopy",
        "SpeedWrap",       "SpeedAdd",          "SpeedDel",      "PanelListCap",
        "ListCap",         "PanelHeadInfo",     "PanelInfo",     "EditInfo",
        "SplitV",          "PanelSource",       "PanelConsole",  "BtnSave",
        "BtnFont",         "BtnBold",           "BtnAbout",      "BtnMin",
        "BtnExit",         "PanelHeadCurCap",   "PanelTop",      "EditCap",
        "PanelHeadSource", "PanelMemoSource",   "MemoSource",    "PanelKeyHash",
        "PanelBookHash",   "PanelAD",           "BarInfo",       "PopList",
        "PopTray",         "PopEdit",           "MainMenu"}) {
    // findChild searches only below the window, so the window's own name has to be compared
    // separately.
    const bool found = QString(name) == "FormMain" ? window_->objectName() == name
                                                   : window_->findChild<QObject*>(name) != nullptr;
    EXPECT_TRUE(found) << name;
  }
  EXPECT_EQ(window_->windowTitle(), U("VELTRAX加密文本资料浏览器"));
  EXPECT_TRUE(window_->windowFlags() & Qt::WindowStaysOnTopHint);
  EXPECT_EQ(Item("NNewFromClipCapWrap")->property("tag").toInt(), 1);
  EXPECT_EQ(C().speed_add->property("tag").toInt(), 1);
  EXPECT_FALSE(Item("NBook")->isVisible());
  EXPECT_FALSE(Item("NAppend")->isVisible());
  EXPECT_EQ(Item("NSelAll")->text(), U("全选(&A)"));
}

// Items that did nothing when chosen are not built at all.
TEST_F(MainWindow, ItemsThatDidNothingAreGone) {
  Open();
  for (const char* name : {"NNewBook", "NBookUnWrap", "NGotoUpLayer", "NUpdateToUpBook", "N20",
                           "N18", "NDragTXT", "NDragVEV"}) {
    // The map is asked directly, since absence is the expected result here.
    EXPECT_FALSE(window_->Menus().items.contains(QString::fromLatin1(name))) << name;
  }
}

TEST_F(MainWindow, OpensTheFirstBookWithTheRightPassword) {
  WriteBook("a", "", kTwoRecords);
  Open();
  ASSERT_EQ(C().list_cap->count(), 2);
  // Both titles are listed, while the first record alone is loaded into the title box and the
  // editor.
  EXPECT_EQ(C().list_cap->item(1)->text(), U("第二"));
  EXPECT_EQ(C().edit_cap->text(), U("第一"));
  EXPECT_EQ(EditorText(), Gbk("正文一abc"));
  EXPECT_EQ(window_->StatusText(0), U("共9个字节"));
  EXPECT_TRUE(C().panel_key_hash->text().startsWith(U("当前的密钥指纹: ")));
  // Both captions are cut off after 9 characters, seven Chinese ones plus a colon and a space,
  // which leaves the bare fingerprints. They are equal when the password applied is the book's
  // own.
  EXPECT_EQ(C().panel_key_hash->text().mid(9), C().panel_book_hash->text().mid(9));
  EXPECT_EQ(TextColour(C().panel_book_hash, QPalette::WindowText), QColor(Qt::blue));
  EXPECT_TRUE(RightClickOpensRecordMenu());
}

TEST_F(MainWindow, AWrongPasswordLocksTheBookUntilTheRightOneIsApplied) {
  WriteBook("a", "密码", kTwoRecords);
  Open();
  // No password has been entered yet, so the book's real one cannot match on opening.
  EXPECT_EQ(window_->StatusText(3), U("输入的密钥未通过验证!"));
  EXPECT_EQ(TextColour(C().panel_key_hash, QPalette::WindowText), QColor(Qt::red));
  EXPECT_EQ(TextColour(C().panel_book_hash, QPalette::WindowText), QColor(Qt::red));
  EXPECT_EQ(C().list_cap->count(), 0);
  EXPECT_FALSE(RightClickOpensRecordMenu());

  C().edit_key->setText(U("密码"));
  // Blue marks a password typed but not yet applied; Return applies it and turns the text black
  // again.
  EXPECT_EQ(TextColour(C().edit_key, QPalette::Text), QColor(Qt::blue));
  EXPECT_EQ(TextColour(C().panel_head_source, QPalette::WindowText), QColor(Qt::blue));
  QTest::keyClick(C().edit_key, Qt::Key_Return);
  EXPECT_EQ(TextColour(C().edit_key, QPalette::Text), QColor(Qt::black));
  EXPECT_EQ(C().list_cap->count(), 2);
  EXPECT_EQ(TextColour(C().panel_key_hash, QPalette::WindowText), QColor(Qt::blue));
  EXPECT_TRUE(RightClickOpensRecordMenu());

  // A wrong password entered after the book was unlocked locks it again, so the record menu must
  // stop opening.
  C().edit_key->setText(U("wrong"));
  QTest::keyClick(C().edit_key, Qt::Key_Return);
  EXPECT_EQ(window_->StatusText(3), U("输入的密钥未通过验证!"));
  EXPECT_FALSE(RightClickOpensRecordMenu());
}

TEST_F(MainWindow, ClickedRecordIsShownAndItsEditIsSavedToTheFile) {
  WriteBook("a", "", kTwoRecords);
  FormMain& window = OpenShown();
  ClickRow(1);
  EXPECT_EQ(C().edit_cap->text(), U("第二"));
  EXPECT_EQ(EditorText(), "second");
  QListWidget* list = C().list_cap;
  QTest::mouseClick(list->viewport(), Qt::RightButton, {},
                    list->visualItemRect(list->item(0)).center());
  EXPECT_EQ(list->currentRow(), 1) << "the right button leaves the shown record highlighted";

  // The caret is put at the start so that the typed letter lands before the old text, giving
  // "Xsecond".
  C().memo_source->moveCursor(QTextCursor::Start);
  QTest::keyClicks(C().memo_source, "X");
  EXPECT_TRUE(window.Session().state.modified);
  // A keyboard shortcut reaches its action only in the active window, so the test waits for
  // activation before pressing Ctrl+S.
  QApplication::setActiveWindow(&window);
  ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
  QTest::keyClick(&window, Qt::Key_S, Qt::ControlModifier);
  EXPECT_EQ(window.StatusText(3), U("保存成功!"));
  // The bodies are read back from the file, not from the window, and the record that was not
  // edited must come through the save unchanged.
  const std::vector<std::string> bodies = testing::ReadBodies(folder_, "a", "");
  ASSERT_EQ(bodies.size(), 2u);
  EXPECT_EQ(bodies[0], Gbk("正文一abc"));
  EXPECT_EQ(bodies[1], "Xsecond");
}

TEST_F(MainWindow, DeletedRecordsComeBackWithTheirEditsUntilTheBookIsSaved) {
  WriteBook("a", "", {{"一", "1"}, {"二", "2"}, {"三", "3"}});
  FormMain& window = OpenShown();
  QApplication::setActiveWindow(&window);
  ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
  RecordList* list = C().list_cap;
  // Row 1 becomes "x2" and is deleted, leaving 一 and 三; then row 0 is deleted, leaving only 三. The
  // row numbers refer to the list as it stands at that moment.
  ClickRow(1);
  C().memo_source->moveCursor(QTextCursor::Start);
  QTest::keyClicks(C().memo_source, "x");
  QTest::keyClick(list, Qt::Key_Delete);
  ClickRow(0);
  QTest::keyClick(list, Qt::Key_Delete);
  ASSERT_EQ(list->count(), 1);

  const auto undo = [&] {
    QTest::keyClick(&window, Qt::Key_Z, Qt::ControlModifier | Qt::AltModifier);
  };
  // Undo works backwards: the first call brings back 一, the second puts 二 between the other two
  // and makes it current again.
  undo();
  undo();
  ASSERT_EQ(list->count(), 3);
  EXPECT_EQ(list->item(1)->text(), U("二"));
  EXPECT_EQ(window.Session().records.CurIndex(), 1);
  EXPECT_EQ(EditorText(), "x2") << "the edit made before the deletion comes back with it";

  // The current record is deleted once more, this time followed by a save. The undo after it must
  // find nothing to bring back, so two records remain.
  QTest::keyClick(list, Qt::Key_Delete);
  window.Menus().Item("NSaveBook")->trigger();
  undo();
  EXPECT_EQ(list->count(), 2) << "a saved deletion stays";
}

TEST_F(MainWindow, RecordListKeysRunTheirCommands) {
  WriteBook("a", "", {{"一", "a\r\n\r\n\r\nb"}, {"二", "two"}, {"三", "three"}});
  FormMain& window = Open();
  RecordList* list = C().list_cap;

  // The two blank lines between a and b become one, and the last line, which had no line break,
  // gains one.
  QTest::keyClick(list, Qt::Key_Space);
  EXPECT_EQ(EditorText(), "a\r\n\r\nb\r\n") << "Space merges blank lines";

  QTest::keyClick(list, Qt::Key_F8);
  // The record holds CRLF line ends, but the clipboard text is expected with plain LF.
  EXPECT_EQ(QGuiApplication::clipboard()->text(), U("a\n\nb\n"));

  ASSERT_EQ(C().memo_source->lineWrapMode(), QPlainTextEdit::NoWrap);
  QTest::keyClick(list, Qt::Key_Return);
  EXPECT_NE(C().memo_source->lineWrapMode(), QPlainTextEdit::NoWrap) << "Enter toggles wrap";

  // The first clipboard line becomes the title, without its surrounding spaces. The new record
  // goes to the end of the list, is made current and has wrapping on.
  QGuiApplication::clipboard()->setText(U("  新标题 \n正文"));
  QTest::keyClick(list, Qt::Key_Insert);
  ASSERT_EQ(list->count(), 4);
  EXPECT_EQ(list->item(3)->text(), U("新标题"));
  EXPECT_EQ(window.Session().records.CurIndex(), 3);
  EXPECT_NE(C().memo_source->lineWrapMode(), QPlainTextEdit::NoWrap);

  // Deleting a record from the middle selects the one that moves into its place, so index 1 now
  // shows 三. Deleting the last record is different and leaves nothing selected, as the record menu
  // test shows.
  window.Session().records.ListCapClick(1);
  QTest::keyClick(list, Qt::Key_Delete, Qt::ShiftModifier);
  ASSERT_EQ(list->count(), 3);
  EXPECT_EQ(list->item(1)->text(), U("三"));
  EXPECT_EQ(EditorText(), "three");
}

TEST_F(MainWindow, TheTitleNamesTheBookAndMarksAnythingUnsaved) {
  WriteBook("a", "", kTwoRecords);
  FormMain& window = Open();
  const QString app = U(" — VELTRAX加密文本资料浏览器");
  // The title follows once the event that changed something has been handled.
  const auto title = [&window] {
    // The title is updated through the event loop, so pending events have to run before it is
    // read.
    QCoreApplication::processEvents();
    return window.windowTitle();
  };
  EXPECT_EQ(title(), U("a") + app);
  SetEditorText("typed");
  EXPECT_EQ(title(), U("*a") + app);
  Item("NSaveBook")->trigger();
  EXPECT_EQ(title(), U("a") + app);
  C().edit_cap->setText(U("新"));
  EXPECT_EQ(title(), U("*a") + app) << "a title typed, not yet committed";
  // The mark depends on comparing the box with the stored title, not on a flag set by typing, so
  // restoring the old text removes it.
  C().edit_cap->setText(U("第一"));
  EXPECT_EQ(title(), U("a") + app) << "typed back as it was";
}

// Status texts go in the wide last cell, whole as its tooltip and cut with "…" only where the
// cell is too narrow; the narrow first cell keeps the record's byte count.
TEST_F(MainWindow, StatusTextsGoInTheWideCellWithTheWholeTextAsTooltip) {
  WriteBook("a", "", kTwoRecords);
  FormMain& window = OpenShown();
  Item("NSaveBook")->trigger();
  EXPECT_EQ(window.StatusText(kStatusCell), U("保存成功!"));
  EXPECT_EQ(window.StatusText(kBytesCell), U("共9个字节")) << "the byte count stays";

  // The texts below are put into the cell directly, so the check does not depend on a search
  // having run.
  StatusPanel* cell = C().bar_panels[kStatusCell];
  EXPECT_GT(cell->width(), C().bar_panels[kBytesCell]->width());
  const QString text = U("搜索已从头开始，第 29 / 29 处");
  cell->setText(text);
  EXPECT_EQ(cell->ShownText(), text) << "readable at the default size";
  // Half the width the text needs in the cell's own font is too narrow whatever font is in use, so
  // the text has to be cut.
  cell->resize(cell->fontMetrics().horizontalAdvance(text) / 2, cell->height());
  EXPECT_TRUE(cell->ShownText().endsWith(U("…"))) << cell->ShownText().toStdString();
  // Sending the help event directly shows the tooltip without moving the mouse or waiting for the
  // hover delay.
  QHelpEvent hover(QEvent::ToolTip, QPoint(2, 2), cell->mapToGlobal(QPoint(2, 2)));
  QApplication::sendEvent(cell, &hover);
  EXPECT_EQ(QToolTip::text(), text);
}

TEST_F(MainWindow, EnterInTheBoxesCommitsTitleAndInformationAndCreatesBooks) {
  WriteBook("a", "", kTwoRecords);
  FormMain& window = Open();
  // The list and the stored title take the trimmed text, while the box keeps what was typed,
  // spaces included.
  C().edit_cap->setText(U("  新的 "));
  QTest::keyClick(C().edit_cap, Qt::Key_Return);
  EXPECT_EQ(C().list_cap->item(0)->text(), U("新的"));
  EXPECT_EQ(C().edit_cap->text(), U("  新的 "));
  EXPECT_EQ(window.StatusText(3), U("修改资料标题完成!"));

  C().edit_info->setText(U("附加"));
  QTest::keyClick(C().edit_info, Qt::Key_Return);
  EXPECT_EQ(window.StatusText(3), U("修改附加信息完成!"));

  // The answer has to be set before Return is pressed, because creating a book leaves the current
  // one and its unsaved title change raises the question.
  unsaved_answer_ = UnsavedAnswer::kDiscard;
  // No book of this name exists, so Return creates its file, selects it in the book list and loads
  // it with no records.
  C().edit_book_name->setText(U("新书"));
  EXPECT_EQ(TextColour(C().edit_key, QPalette::Text), QColor(Qt::blue)) << "both boxes share it";
  QTest::keyClick(C().edit_book_name, Qt::Key_Return);
  EXPECT_EQ(unsaved_questions_, 1) << "the retitled book had unsaved changes";
  EXPECT_TRUE(QFile::exists(folder_ + U("新书.vev")));
  EXPECT_EQ(C().list_book->currentText(), U("新书"));
  EXPECT_EQ(C().list_cap->count(), 0);
  EXPECT_EQ(window.StatusText(3), U("加载资料库...完成!"));
}

TEST_F(MainWindow, RecordMenuShowsRecordItemsOnlyWithASelectedRecord) {
  // The third field of a record is its WRAP value. ON checks the wrap item and YES does not, so a
  // value other than ON need not count as true.
  WriteBook("a", "", {{"开", "x", "ON"}, {"关", "y", "YES"}});
  FormMain& window = Open();
  const char* rule_items[] = {"NSaveToFile", "NCopyToClip",    "NFromClip",
                              "NCode",       "NBindSpaceLine", "NDelSpaceLine",
                              "NDelSource",  "NUseMark",       "NWrap"};
  window.PopListPopup();
  for (const char* name : rule_items) EXPECT_TRUE(Item(name)->isVisible()) << name;
  EXPECT_TRUE(Item("NWrap")->isChecked()) << "WRAP ON";

  // The menu has to be opened again after the record changes, as opening it is what refreshes the
  // check mark.
  window.Session().records.ListCapClick(1);
  window.PopListPopup();
  EXPECT_FALSE(Item("NWrap")->isChecked()) << "WRAP YES";

  // Record 1 is the last of the two, so no record follows to take its place and the current index
  // becomes -1.
  window.Session().records.DelSource();  // the last record: nothing selected afterwards
  ASSERT_EQ(window.Session().records.CurIndex(), -1);
  window.Menus().pop_tray->popup(QPoint(0, 0));  // the tray menu's opening runs the rule too
  // Items that need a record are hidden; those in the next loop create records or work without one
  // and stay.
  for (const char* name : rule_items) EXPECT_FALSE(Item(name)->isVisible()) << name;
  for (const char* name : {"NNewSource", "NNewFromClip", "NNewFromClipCapWrap", "NInsSource",
                           "NSetHead", "NTrimAllLines", "NDelSpace", "NOther", "N3"}) {
    EXPECT_TRUE(Item(name)->isVisible()) << name;
  }
  // Closing the menu has to bring the hidden items back, because Qt does not run the shortcut of
  // an invisible action.
  window.Menus().pop_tray->hide();
  EXPECT_TRUE(Item("NCopyToClip")->isVisible()) << "shown again once closed, so its key works";
  EXPECT_FALSE(Item("NBook")->isVisible());
}

TEST_F(MainWindow, ConsoleCaptionsFitTheirPanelsWithRoomToSpare) {
  InstallFontSubstitutions();  // the faces the program draws with
  Open();
  for (const PanelLabel* button :
       {C().btn_save, C().btn_font, C().btn_bold, C().btn_about, C().btn_min, C().btn_exit}) {
    const int caption = button->fontMetrics().horizontalAdvance(button->text());
    // At least 4 pixels must stay free, so a panel 60 pixels wide inside its frame can hold a
    // caption of at most 56.
    EXPECT_LE(caption + 4, button->contentsRect().width()) << button->objectName().toStdString();
    EXPECT_GE(button->font().pixelSize(), 12) << button->objectName().toStdString();
  }
}

TEST_F(MainWindow, FontAndBoldTogglesActOnTheFourTextControls) {
  Open();
  PanelLabel* font_button = C().btn_font;
  // Kept for comparison: the font button must change the four text controls and leave the
  // fingerprint lines as they were.
  const int hash_height = C().panel_key_hash->font().pixelSize();
  // Press and release are sent apart so that the pressed look can be seen between them; the
  // command has run once the button is released.
  QTest::mousePress(font_button, Qt::LeftButton);
  EXPECT_TRUE(font_button->LooksPressed());
  QTest::mouseRelease(font_button, Qt::LeftButton);
  EXPECT_FALSE(font_button->LooksPressed());
  // The caption names the size the next click will give: at 12 pixels it offers the large font, at
  // 14 the small one.
  EXPECT_EQ(font_button->text(), U("大字體"));
  for (QWidget* w : std::initializer_list<QWidget*>{C().memo_source, C().edit_cap, C().edit_info,
                                                    C().list_cap}) {
    EXPECT_EQ(w->font().pixelSize(), 12) << w->objectName().toStdString();
  }
  EXPECT_EQ(C().panel_key_hash->font().pixelSize(), hash_height);
  QTest::mouseClick(font_button, Qt::LeftButton);
  EXPECT_EQ(font_button->text(), U("小字體"));
  EXPECT_EQ(C().memo_source->font().pixelSize(), 14);

  QTest::mouseClick(C().btn_bold, Qt::LeftButton);
  EXPECT_EQ(C().btn_bold->text(), U("細字體"));
  EXPECT_TRUE(C().list_cap->font().bold());
  // An italic font is set by hand to show that switching bold off also drops the italic style.
  QFont italic = C().memo_source->font();
  italic.setItalic(true);
  C().memo_source->setFont(italic);
  QTest::mouseClick(C().btn_bold, Qt::LeftButton);
  EXPECT_EQ(C().btn_bold->text(), U("粗字體"));
  EXPECT_FALSE(C().memo_source->font().bold());
  EXPECT_FALSE(C().memo_source->font().italic());
}

// The caret moved by a command (a find, a search result, a replace) is followed as one moved by
// the keys or the mouse.
TEST_F(MainWindow, CaretPositionCountsCharactersWhereverTheCaretGoes) {
  Open();
  C().memo_source->setPlainText(U("中文\nab"));
  const struct {
    int position;
    const char* line;
    const char* column;
  } cases[] = {{1, "行: 1", "列: 2"}, {5, "行: 2", "列: 3"}, {0, "行: 1", "列: 1"}};
  for (const auto& c : cases) {
    QTextCursor cursor = C().memo_source->textCursor();
    cursor.setPosition(c.position);
    // Only the cursor is set, with no key or mouse event, so the status cells must follow the
    // caret itself.
    C().memo_source->setTextCursor(cursor);
    EXPECT_EQ(window_->StatusText(1), U(c.line)) << c.position;
    EXPECT_EQ(window_->StatusText(2), U(c.column)) << c.position;
  }
}

TEST_F(MainWindow, DoubleClickInTheEditorSelectsTheWholeLine) {
  OpenShown();
  SourceEditor* editor = C().memo_source;
  // The first line and its break take 6 characters, so the empty second line starts at position 6,
  // which the last check expects.
  editor->setPlainText(U("ab cd\n\n中文 x"));
  const auto double_click_line = [&](int block) {
    QTextCursor cursor(editor->document()->findBlockByNumber(block));
    cursor.movePosition(QTextCursor::EndOfBlock);
    // Two pixels left of the line's end is still on its last character. Selecting one word there
    // would give only "cd" or "x", so the whole line shows the difference.
    const QPoint at = editor->cursorRect(cursor).center() - QPoint(2, 0);
    QTest::mouseDClick(editor->viewport(), Qt::LeftButton, {}, at);
    QTest::mouseRelease(editor->viewport(), Qt::LeftButton, {}, at);  // the double-click's own
  };
  double_click_line(0);
  EXPECT_EQ(editor->textCursor().selectedText(), U("ab cd"));
  double_click_line(2);
  EXPECT_EQ(editor->textCursor().selectedText(), U("中文 x"));
  EXPECT_EQ(window_->StatusText(1), U("行: 3")) << "the release shows where the selection starts";
  EXPECT_EQ(window_->StatusText(2), U("列: 1"));
  // An empty line has nothing to select, and the caret must stay on it instead of moving to a
  // neighbouring line.
  double_click_line(1);
  EXPECT_FALSE(editor->textCursor().hasSelection());
  EXPECT_EQ(editor->textCursor().position(), 6);
}

TEST_F(MainWindow, DroppedFilesBecomeRecordsAndFoldersAreSkipped) {
  WriteBook("a", "", kTwoRecords);
  FormMain& window = OpenShown();
  QDir(folder_).mkdir("sub");
  for (const char* name : {"one.txt", "two.txt"}) {
    QFile file(folder_ + name);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(QByteArray(name) + "\n");
  }
  // Sends the paths as one drag, to the window itself unless another widget is named.
  const auto drop = [&](const QStringList& paths, QWidget* over = nullptr) {
    QMimeData data;
    QList<QUrl> urls;
    for (const QString& path : paths) urls << QUrl::fromLocalFile(folder_ + path);
    data.setUrls(urls);
    data.setText(paths.join('\n'));  // file managers offer the names as text as well
    // As from a real drag: the widget under the mouse is offered the drag first, and Qt delivers
    // the drop to whichever widget took the drag's entry.
    QWidget* target = over != nullptr ? over : &window;
    // The enter event comes first because a widget has to accept the drag before a drop on it
    // means anything.
    QDragEnterEvent enter(QPoint(5, 5), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(target, &enter);
    QDropEvent event(QPointF(5, 5), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(target, &event);
  };

  drop({"sub"});
  // A single refused path is reported on its own. In the mixed drop below, the refusals are
  // gathered into one message under a heading, and the good files are still imported in the order
  // given.
  EXPECT_EQ(errors_, QStringList{U("文件夹不导入: ") + folder_ + "sub"});
  EXPECT_EQ(C().list_cap->count(), 2);

  errors_.clear();
  drop({"one.txt", "sub", "missing.txt", "two.txt"});
  ASSERT_EQ(C().list_cap->count(), 4);
  // The title is the file name without its extension.
  EXPECT_EQ(C().list_cap->item(2)->text(), "one");
  EXPECT_EQ(C().list_cap->item(3)->text(), "two");
  EXPECT_EQ(errors_, QStringList{U("以下文件未导入:\n文件夹不导入: ") + folder_ + "sub\n" +
                                 U("读取文件失败: ") + folder_ + "missing.txt"});
  errors_.clear();

  // Dropped on the editor or a box, files are imported too, never typed in as their names.
  const std::string text = EditorText();
  drop({"one.txt"}, C().memo_source->viewport());
  drop({"two.txt"}, C().edit_cap);
  EXPECT_EQ(C().list_cap->count(), 6);
  EXPECT_EQ(EditorText(), text);
  EXPECT_EQ(C().edit_cap->text(), U("第一"));
  // Typing in the editor sets this flag, so finding it clear confirms that the drops put no file
  // names into the text.
  EXPECT_FALSE(window.Session().state.modified);

  // A web link dragged from a browser is no file: the editor takes it as text.
  QMimeData link;
  link.setUrls({QUrl("https://example.org/")});
  link.setText("https://example.org/");
  QWidget* editor = C().memo_source->viewport();
  QDragEnterEvent enter(QPoint(5, 5), Qt::CopyAction, &link, Qt::LeftButton, Qt::NoModifier);
  QApplication::sendEvent(editor, &enter);
  QDropEvent event(QPointF(5, 5), Qt::CopyAction, &link, Qt::LeftButton, Qt::NoModifier);
  QApplication::sendEvent(editor, &event);
  EXPECT_NE(EditorText().find("https://example.org/"), std::string::npos);
  EXPECT_EQ(C().list_cap->count(), 6);
}

TEST_F(MainWindow, UnsavedChangesAreNeverDroppedWithoutAQuestion) {
  WriteBook("a", "", kTwoRecords);
  WriteBook("b", "", {{"乙", "bee"}});
  FormMain& window = OpenShown();
  // Closing is tried first with nothing changed; a second window is then made for the cases that
  // do ask.
  EXPECT_TRUE(window.close()) << "nothing changed, nothing asked";
  EXPECT_EQ(unsaved_questions_, 0);

  FormMain& again = OpenShown();
  SetEditorText("changed");
  // activated is emitted by hand because Qt raises it only for a choice made by the user, not for
  // an index set in code.
  emit C().list_book->activated(0);
  EXPECT_EQ(unsaved_questions_, 0) << "picking the open book again changes nothing";
  EXPECT_EQ(EditorText(), "changed");
  unsaved_answer_ = UnsavedAnswer::kCancel;
  EXPECT_FALSE(again.close());
  // In a real choice the combo box has already moved when the signal arrives. The index is set
  // first to copy that, and Cancel then has to move it back.
  C().list_book->setCurrentIndex(1);
  emit C().list_book->activated(1);
  // One question came from the refused close and one from the refused change of book.
  EXPECT_EQ(unsaved_questions_, 2);
  EXPECT_EQ(C().list_book->currentIndex(), 0) << "Cancel keeps the book list's selection";
  EXPECT_EQ(EditorText(), "changed");

  // Save has to write book a before book b replaces it in the editor; the file of a is read
  // afterwards to prove it.
  unsaved_answer_ = UnsavedAnswer::kSave;
  C().list_book->setCurrentIndex(1);
  emit C().list_book->activated(1);
  EXPECT_EQ(C().edit_cap->text(), U("乙"));
  EXPECT_EQ(testing::ReadBodies(folder_, "a", "")[0], "changed");

  SetEditorText("dropped");
  unsaved_answer_ = UnsavedAnswer::kDiscard;
  EXPECT_TRUE(again.close());
  // Discard closes the window but leaves the file with its old text.
  EXPECT_EQ(testing::ReadBodies(folder_, "b", "")[0], "bee");
}

TEST_F(MainWindow, LineCleanupAndConversionWorkOnTheRecord) {
  if (!text::GbToSimplified(Gbk("這"))) GTEST_SKIP() << "no simplified/traditional tables";
  WriteBook("a", "", {{"標題", "  這個  \r\n"}});
  FormMain& window = Open();
  Item("NTrimAllLines")->trigger();
  // Spaces go from both ends of the line while its line break stays.
  EXPECT_EQ(EditorText(), Gbk("這個\r\n"));
  EXPECT_TRUE(window.Session().state.modified);

  Item("N8")->trigger();
  // The conversion covers the body, the title box and the row in the list, so all three are
  // compared.
  EXPECT_EQ(EditorText(), Gbk("这个\r\n"));
  EXPECT_EQ(C().edit_cap->text(), U("标题"));
  EXPECT_EQ(C().list_cap->item(0)->text(), U("标题"));
  EXPECT_EQ(window.StatusText(3), U("繁体转简体完成!")) << "the status names the conversion";
}

TEST_F(MainWindow, GbToBig5OfACharacterBig5LacksChangesNothingAndSaysWhichCharacter) {
  if (!text::GbToBig5(Gbk("中"))) GTEST_SKIP() << "no BIG5 conversion";
  // The character without a BIG5 code is on the second line, so the message must count lines and
  // name that character.
  WriteBook("a", "", {{"標題", "繁體\r\n叄個\r\n"}});
  FormMain& window = Open();
  Item("BIG51")->trigger();
  // The conversion is all or nothing: one character that cannot be converted leaves the other
  // lines and the title as they were, and the record unmodified.
  EXPECT_EQ(EditorText(), Gbk("繁體\r\n叄個\r\n"));
  EXPECT_EQ(C().edit_cap->text(), U("標題"));
  EXPECT_FALSE(window.Session().state.modified);
  EXPECT_EQ(window.StatusText(3), U("第2行的“叄”没有BIG5编码，文本未作改动。"));
}

TEST_F(MainWindow, EditMenuActsOnTheActiveBoxButBlankLinesAlwaysOnTheEditor) {
  WriteBook("a", "", {{"t", "a\r\n\r\n\r\nb\r\n"}});
  Open();
  C().edit_cap->setText(U("ab中cd"));
  // The title box has the focus while both it and the editor have a selection, so each command
  // shows which of the two it works on.
  C().edit_cap->setFocus();
  C().edit_cap->selectAll();
  C().memo_source->selectAll();
  Item("NDelSpaceLineInSel")->trigger();
  // Both blank lines are removed here, where the Space key in the record list would keep one of
  // them.
  EXPECT_EQ(EditorText(), "a\r\nb\r\n");
  EXPECT_EQ(C().edit_cap->text(), U("ab中cd"));

  // Upper-casing follows the focus, unlike the command before it, and passes over the Chinese
  // character between the letters.
  Item("NUpCase")->trigger();
  EXPECT_EQ(C().edit_cap->text(), U("AB中CD"));
}

// Stands in for the desktop: records what the window asks it to open.
class UrlCatcher : public QObject {
  Q_OBJECT

 public:
  // Kept in the order of the calls, so a test can tell which action opened which address.
  QList<QUrl> opened;

 public slots:
  // Qt calls the handler by its name given as a string, so this must stay a slot and keep the name
  // used in setUrlHandler. Since the class is declared in a .cpp file, its generated code is
  // included at the end.
  void Open(const QUrl& url) { opened << url; }
};

TEST_F(MainWindow, ShellOpenAndTheStripOpenTheirAddressesThroughTheDesktop) {
  UrlCatcher catcher;
  QDesktopServices::setUrlHandler("file", &catcher, "Open");
  Open();
  // The tab and spaces around the path must be removed before it is opened, or the address would
  // not equal the folder's.
  C().edit_info->setText(U(" \t") + folder_ + U("  "));
  C().edit_info->setFocus();
  C().edit_info->selectAll();
  Item("NShell")->trigger();
  QTest::mouseClick(C().panel_ad, Qt::LeftButton);
  // The handler is removed before the size check, which ends the test early when it fails.
  QDesktopServices::unsetUrlHandler("file");
  ASSERT_EQ(catcher.opened.size(), 2);
  EXPECT_EQ(catcher.opened[0], QUrl::fromLocalFile(folder_));
  EXPECT_TRUE(catcher.opened[1].path().endsWith("README.md"));
}

TEST_F(MainWindow, EditMenuClipboardCommandsWorkOnTheActiveBoxSelection) {
  WriteBook("a", "", kTwoRecords);  // the boxes take typing only with a record
  Open();
  QLineEdit* box = C().edit_info;
  box->setText("abc");
  box->setFocus();
  // One character from index 1 selects just the "b", so cutting leaves "ac" and pasting at the
  // same place restores "abc".
  box->setSelection(1, 1);
  Item("NCut")->trigger();
  EXPECT_EQ(box->text(), "ac");
  EXPECT_EQ(QGuiApplication::clipboard()->text(), "b");
  Item("NPaste")->trigger();
  EXPECT_EQ(box->text(), "abc");
  Item("NUndo")->trigger();
  EXPECT_EQ(box->text(), "ac");
  // The caret stands before "a", where the Delete key would remove a character; the menu command
  // acts only on a selection.
  box->setCursorPosition(0);
  Item("NDel")->trigger();
  EXPECT_EQ(box->text(), "ac") << "nothing selected, nothing deleted";
  Item("NSelAll")->trigger();
  Item("NDel")->trigger();
  EXPECT_EQ(box->text(), "");
}

TEST_F(MainWindow, ClipboardRecordsTakeTheirTitleOnlyFromTaggedCommands) {
  WriteBook("a", "", kTwoRecords);
  Open();
  QGuiApplication::clipboard()->setText(U("标题行\n正文"));
  // This command leaves the record with the default title and unwrapped, though the clipboard's
  // first line could have served as a title.
  Item("NNewFromClip")->trigger();
  EXPECT_EQ(C().list_cap->item(2)->text(), U("无标题"));
  EXPECT_EQ(C().memo_source->lineWrapMode(), QPlainTextEdit::NoWrap);
  // The add button carries tag 1, so the same clipboard text now gives a record titled with its
  // first line, and wrapping goes on.
  QTest::mouseClick(C().speed_add, Qt::LeftButton);
  EXPECT_EQ(C().list_cap->item(3)->text(), U("标题行"));
  EXPECT_NE(C().memo_source->lineWrapMode(), QPlainTextEdit::NoWrap);

  window_->PopListPopup();   // opening the menu checks NWrap: the record's WRAP is ON now
  Item("NWrap")->trigger();  // checks itself off, then stores that
  EXPECT_EQ(C().memo_source->lineWrapMode(), QPlainTextEdit::NoWrap);
}

TEST_F(MainWindow, TrayMenuFollowsTheMinimizedState) {
  FormMain& window = OpenShown();
  EXPECT_TRUE(Item("NMinimize")->isVisible());
  EXPECT_FALSE(Item("NRestore")->isVisible());
  // No menu is opened in this test, so the two items must follow the window's state directly.
  window.showMinimized();
  EXPECT_FALSE(Item("NMinimize")->isVisible());
  EXPECT_TRUE(Item("NRestore")->isVisible());
  Item("NRestore")->trigger();
  EXPECT_TRUE(Item("NMinimize")->isVisible());
  EXPECT_FALSE(Item("NRestore")->isVisible());

  // A window maximized before it was minimized must come back maximized, not at its normal size.
  window.showMaximized();
  window.showMinimized();
  Item("NRestore")->trigger();
  EXPECT_FALSE(window.isMinimized());
  EXPECT_TRUE(window.isMaximized()) << "restored to the state before minimizing";
}

TEST_F(MainWindow, EveryWayOutRemovesTheTrayIcon) {
  if (!TrayIcon::Available()) GTEST_SKIP() << "the desktop has no tray";
  FormMain& window = Open();
  EXPECT_TRUE(window.Tray().Present());
  // Resetting the tray must end with an icon in place again, not merely take the old one away.
  Item("NReSetTray")->trigger();
  EXPECT_TRUE(window.Tray().Present());
  Item("NQuit")->trigger();
  EXPECT_FALSE(window.Tray().Present());

  // Quitting and closing are separate ways out, so the second one is tested on a new window with
  // its own icon.
  FormMain& another = Open();
  ASSERT_TRUE(another.Tray().Present());
  another.close();
  EXPECT_FALSE(another.Tray().Present());
}

TEST_F(MainWindow, HidingTheListColumnHidesTheFingerprintLinesForGood) {
  WriteBook("a", "", kTwoRecords);
  OpenShown();
  ASSERT_TRUE(C().panel_key_hash->isVisible());
  // A double-click on this header hides the list column and, when repeated, shows it again; the
  // fingerprint line disappears along with the column.
  emit C().panel_head_source->DoubleClicked();
  EXPECT_FALSE(C().panel_list->isVisible());
  EXPECT_FALSE(C().panel_key_hash->isVisible());
  emit C().panel_head_source->DoubleClicked();
  EXPECT_TRUE(C().panel_list->isVisible());
  QTest::mouseDClick(C().list_cap->viewport(), Qt::LeftButton);
  EXPECT_FALSE(C().panel_list->isVisible()) << "a double-click in the list hides it as well";
  EXPECT_FALSE(C().panel_book_hash->isVisible());
}

TEST_F(MainWindow, ListHeadersSwitchBetweenListOnlyWidthAndTheFormerWidth) {
  FormMain& window = OpenShown();
  // Both widths are taken before the first switch, as the window narrows and later has to return
  // to its former width.
  const int former_width = window.width();
  const int list_width = C().panel_list->width();
  emit C().panel_head_book->DoubleClicked();
  QApplication::processEvents();
  // In the list-only view the window is as wide as the list and the splitter's handle: a list of
  // 200 pixels and a handle of 4 would give 204.
  EXPECT_EQ(window.width(), list_width + C().split_v->handleWidth());
  EXPECT_EQ(C().panel_list->width(), list_width);
  emit C().panel_head_cap_list->DoubleClicked();
  EXPECT_EQ(window.width(), former_width);
}

// However far the splitter is dragged, the button row of the record's area stays in view, 退出
// included; the list-only view alone narrows the window past it, and coming back restores it.
TEST_F(MainWindow, TheSplitterKeepsEveryButtonInView) {
  FormMain& window = OpenShown();
  const auto exit_in_view = [&] {
    // The button's width as the x coordinate gives the point just past its right edge, then
    // expressed in the panel's coordinates.
    const QPoint exit_end = C().btn_exit->mapTo(C().panel_source, QPoint(C().btn_exit->width(), 0));
    // QRect::right() is the last pixel inside, one less than the edge. With contents starting at 0
    // and 100 wide it returns 99, so a button ending at 100 still fits.
    return exit_end.x() <= C().panel_source->contentsRect().right() + 1;
  };
  ASSERT_TRUE(exit_in_view());
  // The second round drags the splitter again after the list-only view has been visited, to show
  // that the limit is back in force on return.
  for (int step = 0; step < 2; ++step) {
    C().split_v->setSizes({window.width(), 0});  // the handle dragged to the right edge
    // The layout has to settle before positions are compared.
    QApplication::processEvents();
    EXPECT_TRUE(exit_in_view()) << "step " << step;
    emit C().panel_head_book->DoubleClicked();  // the list only, and back
    QApplication::processEvents();
    emit C().panel_head_cap_list->DoubleClicked();
    QApplication::processEvents();
  }
}

TEST_F(MainWindow, EachAboutClickShowsAnotherAboutWindow) {
  Open();
  QTest::mouseClick(C().btn_about, Qt::LeftButton);
  QTest::mouseClick(C().btn_about, Qt::LeftButton);
  // The about windows are children of the main window, which is how they are found and counted.
  // Both must be visible, so a second click neither reuses nor closes the first window.
  const QList<FormAbout*> abouts = window_->findChildren<FormAbout*>();
  ASSERT_EQ(abouts.size(), 2);
  EXPECT_TRUE(abouts[0]->isVisible());
  EXPECT_TRUE(abouts[1]->isVisible());
}

TEST_F(MainWindow, ADoubleClickOnAPanelButtonRunsItsCommandOnce) {
  Open();
  // Repeats the events of a real double-click: a full click, the double-click event, then its
  // release. That last release must not run the command a second time.
  const auto double_click = [](QWidget* button) {
    QTest::mouseClick(button, Qt::LeftButton);
    QTest::mouseDClick(button, Qt::LeftButton);
    QTest::mouseRelease(button, Qt::LeftButton);  // the double-click's own release
  };
  double_click(C().btn_about);
  EXPECT_EQ(window_->findChildren<FormAbout*>().size(), 1);
  double_click(C().btn_font);
  // One run gives this caption; a second run would have switched it back to 小字體.
  EXPECT_EQ(C().btn_font->text(), U("大字體"));
  EXPECT_FALSE(C().btn_font->LooksPressed());
  QTest::mouseClick(C().btn_font, Qt::LeftButton);
  EXPECT_EQ(C().btn_font->text(), U("小字體")) << "the next single click counts again";
}

TEST_F(MainWindow, TheListColumnNeverNarrowsBelowItsMinimum) {
  OpenShown();
  // The first size asks for a column of 40 pixels, below the minimum, so the splitter has to hold
  // it at kMinListWidth.
  C().split_v->setSizes({40, 560});
  QApplication::processEvents();
  EXPECT_EQ(C().panel_list->width(), kMinListWidth);
  // The first status cell asks for the same width as the narrowest list column, so the two
  // constants must stay in step.
  EXPECT_EQ(C().bar_panels[0]->sizeHint().width(), kMinListWidth);
}

}  // namespace
}  // namespace vev::app

#include "main_window_test.moc"

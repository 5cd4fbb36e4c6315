#include <gtest/gtest.h>

#include <QAction>
#include <QDir>
#include <QPlainTextEdit>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QToolButton>
#include <vector>

#include "app/form_main.h"
#include "app/main_widgets.h"
#include "app/panel_label.h"
#include "app/translations.h"
#include "app_fixture.h"
#include "engine/conflict_copies.h"

namespace vev::app {
namespace {

using testing::RecordSpec;

class EnglishWindow : public testing::WindowTest {
 protected:
  void SetUp() override {
    WindowTest::SetUp();
    testing::WriteBook(folder_ + "notes.vev", "", {RecordSpec{"标题", "正文"}});
  }

  Translations english_{Language::kEnglish};
};

TEST_F(EnglishWindow, CaptionsAndMenusAreEnglish) {
  FormMain window(folder_);
  const MainControls& c = window.Controls();
  EXPECT_EQ(window.windowTitle(), "VELTRAX Encrypted Text Browser");
  EXPECT_EQ(c.panel_pwd_head->text(), "Book password");
  EXPECT_EQ(c.btn_save->text(), "Save the book");
  EXPECT_EQ(c.speed_del->text(), "Del");
  EXPECT_EQ(window.Menus().Item("NSaveBook")->text(), "&Save the current book");
  EXPECT_EQ(window.Menus().Item("NSelAll")->text(), "Select &all");
  testing::ExpectDistinctAccessKeys(*window.Menus().main_menu);
}

// The English captions of the buttons above the record list are wider than the design's: each
// button widens to clear its caption, none overlaps the next, and the row still fits the list
// column at its narrowest.
TEST_F(EnglishWindow, TheListButtonsCaptionsDoNotRunTogether) {
  FormMain window(folder_);
  const MainControls& c = window.Controls();
  const std::vector<QToolButton*> row{c.speed_move_up, c.speed_move_down, c.speed_copy,
                                      c.speed_wrap,    c.speed_add,       c.speed_del};
  for (std::size_t i = 0; i < row.size(); ++i) {
    const QToolButton* b = row[i];
    SCOPED_TRACE(b->text().toStdString());
    EXPECT_GE(b->width(), b->fontMetrics().horizontalAdvance(b->text()) + 4);
    if (i + 1 < row.size()) EXPECT_LE(b->geometry().right(), row[i + 1]->x() - 1);
  }
  EXPECT_LE(row.back()->geometry().right(), c.panel_list->minimumWidth());
}

// A screen reader says the heading's words, not the space before the heading's note.
TEST_F(EnglishWindow, BoxesAreNamedWithoutTheSpaceBeforeAHeadingsNote) {
  FormMain window(folder_);
  const MainControls& c = window.Controls();
  for (QWidget* box : {static_cast<QWidget*>(c.memo_source), static_cast<QWidget*>(c.list_cap)}) {
    const QString name = box->accessibleName();
    EXPECT_FALSE(name.isEmpty()) << box->objectName().toStdString();
    EXPECT_EQ(name, name.trimmed()) << name.toStdString();
  }
}

TEST_F(EnglishWindow, StatusTextsOfTheEngineAreShownInEnglish) {
  FormMain window(folder_);
  EXPECT_EQ(window.StatusText(0), "4 bytes");  // the first record, shown at start
  EXPECT_TRUE(window.Controls().panel_key_hash->text().startsWith("Fingerprint of the key: "));
  window.Session().books.SetPassword("wrong");
  (void)window.Session().books.LoadBook((folder_ + "notes.vev").toStdString(), true);
  EXPECT_EQ(window.StatusText(3), "The password was not accepted!");
}

// The changes saved beside a book another program changed go to a copy named in English, known
// as a conflict copy of the book.
TEST_F(EnglishWindow, AConflictCopyIsNamedInEnglish) {
  FormMain& window = MakeWindow();
  window.Hooks().ask_changed_on_disk = [](bool) { return engine::ChangedOnDiskAnswer::kSaveCopy; };
  window.Session().records.ListCapClick(0);
  window.Controls().memo_source->setPlainText("typed here");
  testing::WriteBook(folder_ + "notes.vev", "", {RecordSpec{"标题", "changed elsewhere"}});
  window.Menus().Item("NSaveBook")->trigger();
  const QStringList copies =
      QDir(folder_).entryList({QStringLiteral("notes (*).vev")}, QDir::Files);
  ASSERT_EQ(copies.size(), 1);
  EXPECT_TRUE(QRegularExpression(R"(^notes \(conflict \d{4}-\d{2}-\d{2} \d{6}\)\.vev$)")
                  .match(copies[0])
                  .hasMatch())
      << copies[0].toStdString();
  EXPECT_TRUE(engine::IsConflictCopyName(copies[0].toStdString(), "notes.vev"));
}

}  // namespace
}  // namespace vev::app

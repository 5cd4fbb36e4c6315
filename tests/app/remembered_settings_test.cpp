/*
 * Checks what survives from one run of the program to the next: the window's look, the last book
 * and record, and the recent books. A run is played by building a window from the stored settings;
 * closing it keeps its state, and a second window then has to match. Other tests feed in unusable
 * values and command lines to see what is chosen instead.
 */
#include <gtest/gtest.h>

#include <QAction>
#include <QComboBox>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QSplitter>
#include <QTemporaryDir>
#include <QTest>

#include "app/form_main.h"
#include "app/main_widgets.h"
#include "app/panel_label.h"
#include "app/settings.h"
#include "app/start_options.h"
#include "app/window_settings.h"
#include "app_fixture.h"

namespace vev::app {
namespace {

using testing::RecordSpec;

using testing::U;

class RememberedSettings : public testing::WindowTest {
 protected:
  void SetUp() override {
    WindowTest::SetUp();
    for (const char* name : {"a", "b"}) {
      testing::WriteBook(folder_ + name + ".vev", "",
                         {RecordSpec{"一", "1"}, RecordSpec{"二", "2"}, RecordSpec{"三", "3"}});
    }
  }

  // A window started as the program starts one without a folder or book on its command line.
  std::unique_ptr<FormMain> Start() {
    // StartBook gives an empty string when there is no usable last book; the window then gets the
    // test's folder and picks a book there itself.
    const QString book = StartBook(StartOptions{}, AppSettings().Text(kLastBookKey));
    return std::make_unique<FormMain>(book.isEmpty() ? folder_ : FolderOfBook(book), book);
  }
};

// The inner block closes and destroys the first window before the second is started, so the second
// has to learn its state from the settings.
TEST_F(RememberedSettings, TheNextStartLooksAsTheLastOneEnded) {
  {
    auto window = Start();
    const MainControls& c = window->Controls();
    window->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(window.get()));
    window->resize(700, 500);
    c.split_v->setSizes({230, 470});
    QTest::mouseClick(c.btn_font, Qt::LeftButton);
    QTest::mouseClick(c.btn_bold, Qt::LeftButton);
    emit c.panel_head_source->DoubleClicked();  // hides the list column
    ASSERT_TRUE(c.panel_list->isHidden());
    QAction* on_top = window->Menus().Item("NStayOnTop");
    ASSERT_TRUE(on_top->isChecked()) << "on top until told otherwise";
    on_top->trigger();
    window->Menus().Item("NTabInsertsTab")->trigger();
    EXPECT_FALSE(window->windowFlags() & Qt::WindowStaysOnTopHint);
    EXPECT_TRUE(window->isVisible()) << "a change of the window's flags hides it for a moment";
    QTest::qWait(20);  // the splitter lays out the hidden column
    window->close();
  }
  auto window = Start();
  const MainControls& c = window->Controls();
  window->show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(window.get()));
  EXPECT_EQ(window->size(), QSize(700, 500));
  EXPECT_TRUE(c.panel_list->isHidden());
  emit c.panel_head_source->DoubleClicked();  // the column comes back as wide as it was
  QTest::qWait(20);
  EXPECT_EQ(c.split_v->sizes().value(0), 230);
  EXPECT_EQ(c.memo_source->font().pixelSize(), 12);
  EXPECT_EQ(c.list_cap->font().pixelSize(), 12);
  EXPECT_TRUE(c.memo_source->font().bold());
  // The captions name what a click would switch to, so small bold text shows the ones for large
  // and thin.
  EXPECT_EQ(c.btn_font->text(), U("大字體"));
  EXPECT_EQ(c.btn_bold->text(), U("細字體"));
  EXPECT_FALSE(window->Menus().Item("NStayOnTop")->isChecked());
  EXPECT_FALSE(window->windowFlags() & Qt::WindowStaysOnTopHint);
  EXPECT_TRUE(window->Menus().Item("NTabInsertsTab")->isChecked());
  EXPECT_FALSE(c.memo_source->tabChangesFocus());
}

TEST_F(RememberedSettings, TheLastBookOpensAtItsLastRecord) {
  {
    auto window = Start();
    // Choosing and opening are two steps: Choose(1) picks b.vev, the second of the two books, and
    // SelBook then opens it.
    window->Session().shelf.Choose(1);
    window->Session().books.SelBook();
    window->Session().records.ListCapClick(2);
    window->close();
  }
  auto window = Start();
  EXPECT_EQ(window->Session().books.BookPath(), (folder_ + "b.vev").toStdString());
  EXPECT_EQ(window->Controls().list_book->currentIndex(), 1);
  EXPECT_EQ(window->Session().records.CurIndex(), 2);
  EXPECT_EQ(window->Controls().memo_source->toPlainText(), "3");
}

TEST_F(RememberedSettings, DefaultsWhenNothingUsableWasKept) {
  Settings& s = AppSettings();
  // Each value is unusable in its own way: bytes that hold no saved layout, a book that does not
  // exist, an index beyond the three records and a word that does not say whether the font is
  // small. The window must start with its defaults all the same.
  s.Set(kGeometryKey, QByteArray("not a geometry"));
  s.Set(kSplitterKey, QByteArray("nor a splitter"));
  s.Set(kLastBookKey, folder_ + "gone.vev");
  s.Set(kLastRecordKey, 99);
  s.Set(kSmallFontKey, "perhaps");
  auto window = Start();
  EXPECT_EQ(window->size(), QSize(610, 427));
  EXPECT_EQ(window->Controls().memo_source->font().pixelSize(), 14);
  EXPECT_EQ(window->Session().books.BookPath(), (folder_ + "a.vev").toStdString());
  EXPECT_EQ(window->Session().records.CurIndex(), 0);
}

TEST_F(RememberedSettings, ABookOrFolderOnTheCommandLineComesBeforeTheLastBook) {
  const QString last = folder_ + "b.vev";
  EXPECT_EQ(StartBook(ParseStartOptions({"veltrax"}), last), last);
  EXPECT_EQ(StartBook(ParseStartOptions({"veltrax", "--user-data"}), last), last);
  EXPECT_EQ(StartBook(ParseStartOptions({"veltrax", folder_ + "a.vev"}), last), folder_ + "a.vev");
  // A folder named on the command line also sets the last book aside, and the empty result leaves
  // the choice of book to the window.
  EXPECT_EQ(StartBook(ParseStartOptions({"veltrax", folder_}), last), QString());
  // A remembered book that is gone is passed over, but one named on the command line is reported
  // as an error.
  EXPECT_EQ(StartBook(ParseStartOptions({"veltrax"}), folder_ + "gone.vev"), QString());
  EXPECT_FALSE(ParseStartOptions({"veltrax", folder_ + "gone.vev"}).error.isEmpty());
}

TEST(RecentBooksTest, NewestFirstWithoutRepeatsAndAtMostEight) {
  QTemporaryDir dir;
  Settings settings(dir.filePath("veltrax.conf"));
  // Ten books leave b9 to b2 in a list of eight; noting b5 again moves it forward, giving b5, b9,
  // b8, b7, b6, b4, b3, b2.
  for (int i = 0; i < 10; ++i) NoteRecentBook(settings, QStringLiteral("/b%1.vev").arg(i));
  NoteRecentBook(settings, "/b5.vev");
  const QStringList recent = RecentBooks(settings);
  ASSERT_EQ(recent.size(), kRecentBookCount);
  EXPECT_EQ(recent.first(), "/b5.vev");
  EXPECT_EQ(recent.at(1), "/b9.vev");
  EXPECT_EQ(recent.count("/b5.vev"), 1);
  EXPECT_FALSE(recent.contains("/b1.vev"));
}

}  // namespace
}  // namespace vev::app

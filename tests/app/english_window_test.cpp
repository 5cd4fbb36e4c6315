#include <gtest/gtest.h>

#include <QAction>
#include <QTemporaryDir>
#include <QToolButton>

#include "app/form_main.h"
#include "app/panel_label.h"
#include "app/translations.h"
#include "app_fixture.h"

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

TEST_F(EnglishWindow, StatusTextsOfTheEngineAreShownInEnglish) {
  FormMain window(folder_);
  EXPECT_EQ(window.StatusText(0), "4 bytes");  // the first record, shown at start
  EXPECT_TRUE(window.Controls().panel_key_hash->text().startsWith("Fingerprint of the key: "));
  window.Session().books.SetPassword("wrong");
  (void)window.Session().books.LoadBook((folder_ + "notes.vev").toStdString(), true);
  EXPECT_EQ(window.StatusText(3), "The password was not accepted!");
}

}  // namespace
}  // namespace vev::app

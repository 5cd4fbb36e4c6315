#include <gtest/gtest.h>

#include <QTemporaryDir>

#include "app/form_main.h"
#include "app/panel_label.h"
#include "app/translations.h"
#include "app_fixture.h"

namespace vev::app {
namespace {

using testing::RecordSpec;

class EnglishWindow : public ::testing::Test {
 protected:
  void SetUp() override {
    testing::TestApp();
    ASSERT_TRUE(dir_.isValid());
    folder_ = dir_.path() + "/";
    testing::WriteBook(folder_ + "notes.vev", "", {RecordSpec{"标题", "正文"}});
  }

  Translations english_{Language::kEnglish};
  QTemporaryDir dir_;
  QString folder_;
};

TEST_F(EnglishWindow, StatusTextsOfTheEngineAreShownInEnglish) {
  FormMain window(folder_);
  EXPECT_EQ(window.StatusText(0), "4 bytes");  // the first record, shown at start
  EXPECT_TRUE(window.Controls().panel_key_hash->text().startsWith("Fingerprint of the key: "));
  window.Engine().SetPassword("wrong");
  (void)window.Engine().LoadBook((folder_ + "notes.vev").toStdString(), true);
  EXPECT_EQ(window.StatusText(0), "The password was not accepted!");
}

}  // namespace
}  // namespace vev::app

// Importing large text files reads them on a worker: the records are those a direct import adds,
// and a cancelled import leaves the book as it was.
#include <gtest/gtest.h>

#include <QFile>
#include <QListWidget>
#include <QTest>
#include <QToolButton>

#include "app/background_task.h"
#include "app/form_main.h"
#include "app/main_widgets.h"
#include "engine/record.h"
#include "app_fixture.h"

namespace vev::app {
namespace {

class BookImporting : public ::testing::Test {
 protected:
  void SetUp() override {
    testing::TestApp();
    ASSERT_TRUE(dir_.isValid());
    testing::WriteBook(dir_.path() + "/a.vev", "", {{"甲", "one"}});
    file_ = dir_.path() + "/notes.txt";
    QFile file(file_);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("\xD7\xB4\xCC\xAC\r\nmore");  // 状态 in GBK, also valid UTF-8
  }

  std::unique_ptr<FormMain> Open(std::size_t background_from_bytes) {
    auto window = std::make_unique<FormMain>(dir_.path() + "/");
    window->SetBackgroundFromBytes(background_from_bytes);
    window->Hooks().ask_text_files_to_import = [this] { return QStringList{file_}; };
    window->Hooks().import_encoding = [] { return text::EncodingChoice::kGbk; };
    return window;
  }

  // What the import added: the last record's fields (its identity is new each time).
  static std::vector<std::string> ImportedRecord(FormMain& window) {
    const engine::Book& book = window.Session().book;
    engine::Record record = engine::RecordOf(book, book.RecordCount() - 1);
    return {record.title, record.info, record.text, record.word_wrap ? "wrap" : "",
            std::to_string(record.caret_mark)};
  }

  QTemporaryDir dir_;
  QString file_;
};

TEST_F(BookImporting, ABackgroundImportAddsWhatADirectImportAdds) {
  std::unique_ptr<FormMain> direct = Open(std::size_t{1} << 20);
  direct->Menus().Item("NInsSource")->trigger();
  ASSERT_EQ(direct->Session().book.RecordCount(), 2u);

  std::unique_ptr<FormMain> window = Open(1);
  window->Menus().Item("NInsSource")->trigger();
  ASSERT_TRUE(window->Tasks().Running());
  EXPECT_FALSE(window->Controls().list_cap->isEnabled());
  window->Tasks().WaitUntilIdle();
  EXPECT_EQ(ImportedRecord(*window), ImportedRecord(*direct));
  EXPECT_EQ(window->Controls().list_cap->count(), 2);
  EXPECT_EQ(window->StatusText(3), direct->StatusText(3));
  EXPECT_TRUE(window->Controls().list_cap->isEnabled());
}

TEST_F(BookImporting, ACancelledImportChangesNothing) {
  std::unique_ptr<FormMain> window = Open(1);
  const format::Lines before = window->Session().book.Lines();
  window->WMDropFiles({file_});
  ASSERT_TRUE(window->Tasks().Running());
  auto* cancel = window->findChild<QToolButton*>("TaskCancel");
  ASSERT_NE(cancel, nullptr);
  EXPECT_TRUE(cancel->isVisibleTo(window.get()));
  cancel->click();
  window->Tasks().WaitUntilIdle();
  QTest::qWait(50);  // the worker's end reaches the window too, and must add nothing
  EXPECT_EQ(window->Session().book.Lines(), before);
  EXPECT_EQ(window->Controls().list_cap->count(), 1);
  EXPECT_FALSE(window->Session().saving.HasUnsavedChanges());
  EXPECT_EQ(window->StatusText(3), QString::fromUtf8("已取消，文本未作改动!"));
}

}  // namespace
}  // namespace vev::app

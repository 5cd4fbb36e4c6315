// Files dropped on the window: every text file among them becomes a record, in the order given,
// and one message names each path passed over and why.
#include "app/file_drop.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <QDir>
#include <QFile>
#include <QListWidget>

#include "app/background_task.h"
#include "app/form_main.h"
#include "app/main_widgets.h"
#include "app_fixture.h"

namespace vev::app {
namespace {

using testing::U;

class DroppedFiles : public testing::WindowTest {};

TEST_F(DroppedFiles, EveryTextFileIsImportedAndWhatIsNotIsSummedUp) {
  for (const bool large : {false, true}) {
    SCOPED_TRACE(large ? "read on a worker" : "read at once");
    QTemporaryDir files;
    const QString root = files.path() + "/";
    for (const char* name : {"a.txt", "b.txt", "c.txt"}) {
      // Each file holds its own name, so a record's text tells which file it came from. The handle
      // closes at the end of each pass of this loop, which flushes the bytes before the drop reads
      // them.
      QFile file(root + name);
      ASSERT_TRUE(file.open(QIODevice::WriteOnly));
      file.write(name);
    }
    QFile nul(root + "nul.txt");
    ASSERT_TRUE(nul.open(QIODevice::WriteOnly));
    // The length is given because a QByteArray built from the literal alone would end at the NUL.
    nul.write(QByteArray("a\0b", 3));
    // This handle lives until the end of the outer pass, so it is closed by hand to get its bytes
    // to disk before the drop.
    nul.close();
    QDir(root).mkdir("folder");
    // A pipe without a writer blocks an ordinary open for reading, so reading it like a file could
    // hang.
    ASSERT_EQ(mkfifo(QFile::encodeName(root + "pipe").constData(), 0600), 0);

    QTemporaryDir books;
    folder_ = books.path() + "/";
    testing::WriteBook(folder_ + "book.vev", "", {});
    errors_.clear();
    MakeShownWindow();
    if (large) window_->SetBackgroundFromBytes(1);
    window_->WMDropFiles({root + "folder", root + "pipe", root + "a.txt", root + "nul.txt",
                          root + "gone.txt", root + "b.txt", root + "c.txt"});
    window_->Tasks().WaitUntilIdle();

    QStringList titles;
    for (int row = 0; row < C().list_cap->count(); ++row) titles << C().list_cap->item(row)->text();
    EXPECT_EQ(titles, (QStringList{"a", "b", "c"}));
    EXPECT_EQ(window_->Session().records.RecordText(2), "c.txt\r\n") << "sealed for its place";
    ASSERT_EQ(errors_.size(), 1);
    EXPECT_EQ(errors_[0], U("以下文件未导入:\n文件夹不导入: ") + root + "folder\n" +
                              U("读取文件失败: ") + root + "pipe\n" +
                              U("文件含有NUL字节，不是文本文件: ") + root + "nul.txt\n" +
                              U("读取文件失败: ") + root + "gone.txt");
    // The window outlives the loop body, so it is destroyed here, before the temporary folders it
    // works in are removed.
    window_.reset();
  }
}

}  // namespace
}  // namespace vev::app

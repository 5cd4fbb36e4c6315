#include "app/file_drop.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

namespace vev::app {
namespace {

TEST(DroppedFiles, OnlyReadableRegularFilesAreImported) {
  QTemporaryDir dir;
  ASSERT_TRUE(dir.isValid());
  const QString root = dir.path() + "/";
  for (const char* name : {"a.txt", "b.txt", "c.txt"}) {
    QFile file(root + name);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
  }
  QDir(root).mkdir("folder");
  ASSERT_EQ(mkfifo(QFile::encodeName(root + "pipe").constData(), 0600), 0);
  EXPECT_EQ(ImportableFiles({root + "folder", root + "pipe", root + "a.txt", root + "gone.txt",
                             root + "b.txt", root + "c.txt"}),
            (QStringList{root + "a.txt", root + "b.txt", root + "c.txt"}));
}

}  // namespace
}  // namespace vev::app

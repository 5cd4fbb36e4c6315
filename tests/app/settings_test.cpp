/*
 * Checks that Settings carries typed values through its file and gives the caller's fallback when
 * the file or a value is unusable. The file lives in a temporary directory that each test gets
 * afresh. Values are written through one Settings object and read back through another on the same
 * path, so they must have reached the disk first, by Sync() or by the writer's end.
 */
#include "app/settings.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

namespace vev::app {
namespace {

class SettingsFile : public ::testing::Test {
 protected:
  QString Path() const { return dir_.filePath("veltrax/veltrax.conf"); }
  void WriteFile(const QByteArray& bytes) {
    // QFile creates the file but not the directory it is in.
    QDir().mkpath(dir_.filePath("veltrax"));
    QFile file(Path());
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(bytes);
  }

  QTemporaryDir dir_;
};

TEST_F(SettingsFile, ValuesComeBackInTheNextStart) {
  {
    // The writer ends with this block and never calls Sync(), so its end alone has to bring the
    // values to the file.
    Settings settings(Path());
    // 0xff never occurs in valid UTF-8, so the value survives only if it is kept as bytes and not
    // as text.
    settings.Set("window/geometry", QByteArray("\x01\x02\xff", 3));
    settings.Set("font/bold", true);
    settings.Set("book/record", 7);
    settings.Set("book/last", QString::fromUtf8("/书/笔记.vev"));
    settings.Set("book/recent", QStringList{"/a.vev", "/b.vev"});
  }
  const Settings settings(Path());
  EXPECT_EQ(settings.Bytes("window/geometry"), QByteArray("\x01\x02\xff", 3));
  EXPECT_TRUE(settings.Bool("font/bold", false));
  EXPECT_EQ(settings.Int("book/record", 0, 0, 100), 7);
  EXPECT_EQ(settings.Text("book/last"), QString::fromUtf8("/书/笔记.vev"));
  EXPECT_EQ(settings.TextList("book/recent"), QStringList({"/a.vev", "/b.vev"}));
}

TEST_F(SettingsFile, AMissingFileGivesTheFallbacks) {
  const Settings settings(Path());
  EXPECT_TRUE(settings.Bool("font/bold", true));
  EXPECT_EQ(settings.Int("book/record", 3, 0, 10), 3);
  EXPECT_EQ(settings.Text("book/last", "x"), "x");
  EXPECT_TRUE(settings.Bytes("window/geometry").isEmpty());
}

TEST_F(SettingsFile, DamagedOrWrongValuesGiveTheFallbacks) {
  static const char kDamaged[] = "[font]\nbold=maybe\n[book]\nrecord=-4\nlast\n\0\xff\xfe[[[\n";
  // The length is given because the text has a zero byte inside, where a C string would end. The 1
  // taken off is the closing zero that sizeof counts.
  WriteFile(QByteArray(kDamaged, sizeof kDamaged - 1));
  Settings settings(Path());
  EXPECT_FALSE(settings.Bool("font/bold", false));
  // -4 is outside 0 to 100, and the result is 0.
  EXPECT_EQ(settings.Int("book/record", 0, 0, 100), 0);
  settings.Set("font/bold", true);
  settings.Sync();
  EXPECT_TRUE(Settings(Path()).Bool("font/bold", false));
}

TEST_F(SettingsFile, ClearForgetsEverything) {
  Settings settings(Path());
  settings.Set("font/bold", true);
  settings.Clear();
  // The first object is still alive when the second reads the file, so the cleared state is
  // written out explicitly.
  settings.Sync();
  EXPECT_FALSE(Settings(Path()).Bool("font/bold", false));
}

TEST(AppSettingsTest, TestsGetAScratchFileNotTheUsersOne) {
  EXPECT_NE(AppSettings().File(), DefaultSettingsFile());
  EXPECT_TRUE(DefaultSettingsFile().endsWith("/veltrax/veltrax.conf"));
}

}  // namespace
}  // namespace vev::app

/*
 * Checks how the folder for books is chosen and when a sample book is put into it.
 * ResolveBookFolder is given an argument list and a program folder, and its answer is compared
 * with a path built from temporary directories. Where the user data folder is expected, ScopedEnv
 * first points the environment into such a directory, so the order is environment, call, check.
 * The SampleBook tests prepare a source folder and a target folder, call PlaceSampleBookIfEmpty,
 * and then look at what the target holds.
 */
#include "app/book_folder.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QTemporaryFile>
#include <optional>

namespace vev::app {
namespace {

// Sets an environment variable for one test and puts the old value back afterwards.
class ScopedEnv {
 public:
  // The old value is read in the initializer list, before the body changes the variable; reading
  // it later would save the test's own value.
  ScopedEnv(const char* name, const std::optional<QByteArray>& value)
      : name_(name),
        old_(qEnvironmentVariableIsSet(name) ? std::optional(qgetenv(name)) : std::nullopt) {
    // No value means the variable is removed, which differs from setting it to an empty string.
    value ? qputenv(name, *value) : qunsetenv(name);
  }
  ~ScopedEnv() { old_ ? qputenv(name_, *old_) : qunsetenv(name_); }

 private:
  // Only the pointer is kept, so the name must outlive this object; the tests pass string
  // literals.
  const char* name_;
  // Empty when the variable was not set before, so the destructor removes it again instead of
  // leaving it set to nothing.
  std::optional<QByteArray> old_;
};

// A failed ASSERT returns from this helper only: the test is marked as failed, but its body runs
// on.
void WriteFile(const QString& path, const QByteArray& bytes) {
  QFile file(path);
  ASSERT_TRUE(file.open(QIODevice::WriteOnly));
  file.write(bytes);
}

// A file that cannot be opened reads as empty, so comparing with non-empty bytes also fails when
// the file is missing.
QByteArray ReadFile(const QString& path) {
  QFile file(path);
  return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// Tries a real file instead of reading permission bits, which do not bind an administrator. The
// probe is deleted when it goes out of scope.
bool CanCreateFileIn(const QString& folder) {
  QTemporaryFile probe(folder + QStringLiteral("/probe-XXXXXX"));
  return probe.open();
}

TEST(BookFolder, AFolderGivenOnTheCommandLineWinsAndIsCreated) {
  QTemporaryDir program;
  QTemporaryDir root;
  const QString existing = root.path();
  // Two levels are missing here, so creating only the last one would not be enough.
  const QString missing = root.filePath(QStringLiteral("新/书"));
  for (const QString& given : {existing, missing}) {
    const QString folder = ResolveBookFolder({QStringLiteral("veltrax"), given}, program.path());
    // The result is absolute and ends in a slash, so a file name can be appended directly.
    EXPECT_EQ(folder, QDir(given).absolutePath() + u'/');
    EXPECT_TRUE(QFileInfo(folder).isDir()) << folder.toStdString();
  }
}

TEST(BookFolder, AWritableProgramFolderHoldsTheBooks) {
  QTemporaryDir program;
  EXPECT_EQ(ResolveBookFolder({QStringLiteral("veltrax")}, program.path()), program.path() + u'/');
}

TEST(BookFolder, UserDataArgumentSelectsTheXdgDataFolder) {
  QTemporaryDir program;
  QTemporaryDir data_home;
  // Declared after data_home and thus destroyed first: the variable is restored before the
  // directory it names goes away.
  ScopedEnv xdg("XDG_DATA_HOME", data_home.path().toUtf8());
  const QString folder = ResolveBookFolder(
      {QStringLiteral("veltrax"), QString::fromLatin1(kUserDataArgument)}, program.path());
  EXPECT_EQ(folder, data_home.filePath(QStringLiteral("veltrax/")));
  EXPECT_TRUE(QFileInfo(folder).isDir());
}

TEST(BookFolder, AnUnwritableProgramFolderFallsBackToTheUserDataFolder) {
  QTemporaryDir program;
  // Read and execute without write lets the folder be entered and listed but refuses new files.
  QFile::setPermissions(program.path(), QFile::ReadOwner | QFile::ExeOwner);
  QString unwritable = program.path();
  // An administrator writes anywhere on a writable mount; /proc refuses even them.
  if (CanCreateFileIn(unwritable)) unwritable = QStringLiteral("/proc");
  if (CanCreateFileIn(unwritable)) GTEST_SKIP() << "no folder here refuses new files";

  QTemporaryDir home;
  ScopedEnv home_env("HOME", home.path().toUtf8());
  // With XDG_DATA_HOME unset, the XDG default of .local/share under HOME applies, which is the
  // path expected below.
  ScopedEnv xdg("XDG_DATA_HOME", std::nullopt);
  const QString folder = ResolveBookFolder({QStringLiteral("veltrax")}, unwritable);
  QFile::setPermissions(program.path(), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);

  EXPECT_EQ(folder, home.filePath(QStringLiteral(".local/share/veltrax/")));
  EXPECT_TRUE(QFileInfo(folder).isDir());
}

class SampleBook : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(samples_.isValid() && books_.isValid());
    WriteFile(samples_.filePath(kSampleName), kSampleBytes);
  }

  // The name has the .vev ending of a book, so once placed the sample itself counts as one.
  static inline const QString kSampleName = QStringLiteral("使用说明.vev");
  static inline const QByteArray kSampleBytes = "<KEYHASH>0123<>\r\n";
  QTemporaryDir samples_;
  QTemporaryDir books_;
};

TEST_F(SampleBook, IsCopiedIntoAFolderWithoutBooksAndCanBeSaved) {
  // The source is read-only for its owner. QFile::copy carries permissions over, so the write
  // check below passes only if the placed file is given that right separately.
  QFile::setPermissions(samples_.filePath(kSampleName), QFile::ReadOwner | QFile::ReadOther);
  // A file without the .vev ending must not count as a book, or the sample would stay away.
  WriteFile(books_.filePath(QStringLiteral("notes.txt")), "not a book");

  PlaceSampleBookIfEmpty(books_.path(), samples_.path());

  const QString placed = books_.filePath(kSampleName);
  EXPECT_EQ(ReadFile(placed), kSampleBytes);
  EXPECT_TRUE(QFile::permissions(placed) & QFile::WriteOwner);
  EXPECT_EQ(ReadFile(books_.filePath(QStringLiteral("notes.txt"))), "not a book");
}

TEST_F(SampleBook, StaysAwayFromAFolderThatHoldsABook) {
  WriteFile(books_.filePath(QStringLiteral("mine.vev")), "mine");

  PlaceSampleBookIfEmpty(books_.path(), samples_.path());

  // Comparing the whole listing catches both an added sample and a lost book.
  EXPECT_EQ(QDir(books_.path()).entryList(QDir::Files), QStringList{QStringLiteral("mine.vev")});
}

TEST_F(SampleBook, NeverReplacesWhatHoldsItsName) {
  // A folder named like a book is no book, so the sample is due, yet its name is taken.
  ASSERT_TRUE(QDir(books_.path()).mkdir(kSampleName));

  PlaceSampleBookIfEmpty(books_.path(), samples_.path());

  EXPECT_TRUE(QFileInfo(books_.filePath(kSampleName)).isDir());
}

// The source folder does not exist, and the failed copy must not leave an empty or partial file
// behind.
TEST_F(SampleBook, AMissingSampleLeavesTheFolderEmpty) {
  PlaceSampleBookIfEmpty(books_.path(), samples_.filePath(QStringLiteral("absent")));

  EXPECT_TRUE(QDir(books_.path()).isEmpty());
}

}  // namespace
}  // namespace vev::app

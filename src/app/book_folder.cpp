/*
 * Chooses the folder that holds the *.vev books and seeds it with the shipped sample. A
 * command-line argument wins over the program's own folder, which wins over the user's data
 * folder. The short overloads fill in the running program's paths and hand over to the longer
 * ones, which decide. Seeding creates no folder itself, so resolve the folder first.
 */
#include "app/book_folder.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>
#include <QTemporaryFile>

namespace vev::app {
namespace {

const QStringList kBookPattern{QStringLiteral("*.vev")};

QString WithSlash(const QString& folder) {
  const QString path = QDir(folder).absolutePath();
  // The root "/" already ends in a slash and must not become "//".
  return path.endsWith(u'/') ? path : path + u'/';
}

// Asks the file system rather than the permission bits: an administrator passes every permission
// check, yet a read-only mount still refuses files.
bool CanCreateFilesIn(const QString& folder) {
  if (!QFileInfo(folder).isDir()) return false;
  // The X's are replaced to give a unique name, and the probe file is removed when `probe` is
  // destroyed.
  QTemporaryFile probe(QDir(folder).filePath(QStringLiteral(".veltrax-probe-XXXXXX")));
  return probe.open();
}

QString MadeFolder(const QString& folder) {
  QDir().mkpath(folder);
  return WithSlash(folder);
}

QStringList BookFilesIn(const QString& folder) {
  // Hidden files count as books too: a folder holding only ".a.vev" is not empty and gets no
  // sample.
  return QDir(folder).entryList(kBookPattern, QDir::Files | QDir::Hidden | QDir::System,
                                QDir::Name);
}

}  // namespace

QString UserBookFolder() {
  return QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation) +
         QStringLiteral("/veltrax");
}

QString ResolveBookFolder(const QStringList& args) {
  return ResolveBookFolder(args, QCoreApplication::applicationDirPath());
}

QString ResolveBookFolder(const QStringList& args, const QString& program_folder) {
  // args[0] is the program itself, so a size of 1 means no argument was given.
  if (args.size() > 1) {
    if (args[1] == QLatin1String(kUserDataArgument)) return MadeFolder(UserBookFolder());
    return MadeFolder(args[1]);
  }
  if (CanCreateFilesIn(program_folder)) return WithSlash(program_folder);
  return MadeFolder(UserBookFolder());
}

QString SampleBookFolder() {
  return QDir::cleanPath(QCoreApplication::applicationDirPath() +
                         QStringLiteral("/../share/veltrax"));
}

void PlaceSampleBookIfEmpty(const QString& folder) {
  PlaceSampleBookIfEmpty(folder, SampleBookFolder());
}

void PlaceSampleBookIfEmpty(const QString& folder, const QString& sample_folder) {
  if (!BookFilesIn(folder).isEmpty()) return;
  const QDir from(sample_folder);
  const QDir to(folder);
  for (const QString& name : BookFilesIn(sample_folder)) {
    const QString target = to.filePath(name);
    if (QFileInfo::exists(target)) continue;  // a folder of that name: leave it alone
    // A failed copy skips only this name; the remaining samples are still tried.
    if (!QFile::copy(from.filePath(name), target)) continue;
    // An installed sample may be read-only; the user's copy must take saves.
    QFile::setPermissions(target,
                          QFile::permissions(target) | QFile::WriteOwner | QFile::WriteUser);
  }
}

}  // namespace vev::app

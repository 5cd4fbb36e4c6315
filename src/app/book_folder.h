#pragma once

#include <QString>
#include <QStringList>

namespace vev::app {

// Command-line argument that keeps the books in the user's data folder (~/.local/share/veltrax)
// whatever the program's folder; the desktop entry starts the program with it.
inline constexpr char kUserDataArgument[] = "--user-data";

// The folder the program keeps its books in, with a trailing '/'. `args` are the program's
// arguments (QCoreApplication::arguments()): a folder given as args[1] is used, and created when
// missing; kUserDataArgument or a program folder that cannot be written (an installed copy)
// selects the user's data folder, created on first start. Otherwise it is the program's folder.
[[nodiscard]] QString ResolveBookFolder(const QStringList& args);
[[nodiscard]] QString ResolveBookFolder(const QStringList& args, const QString& program_folder);

// The user's data folder for books: $XDG_DATA_HOME/veltrax, by default ~/.local/share/veltrax.
[[nodiscard]] QString UserBookFolder();

// Copies the sample book that ships with the program into `folder` when the folder holds no book
// (*.vev file) yet. Never overwrites a file; a missing sample is not an error.
void PlaceSampleBookIfEmpty(const QString& folder);
void PlaceSampleBookIfEmpty(const QString& folder, const QString& sample_folder);

// Where the sample book ships: build/share/veltrax/ in the build tree, <prefix>/share/veltrax/
// once installed; both are ../share/veltrax/ from the program's folder.
[[nodiscard]] QString SampleBookFolder();

}  // namespace vev::app

#pragma once

#include <QString>
#include <QStringList>
#include <optional>

#include "app/translations.h"

namespace vev::app {

// What the command line asks of the window:
//   veltrax [--lang en|zh] [--reset-settings] [--user-data | FOLDER | BOOK.vev] | --version
struct StartOptions {
  std::optional<Language> language;  // nothing: the desktop's language
  bool reset_settings = false;
  bool user_data = false;
  QString place;  // a book folder or a book file, as given; empty when none was
  QString error;  // empty when the command line made sense
  bool help = false;
  QString help_text;
  bool version = false;

  // The arguments the book folder is resolved from (ResolveBookFolder): the program, then the
  // folder or --user-data.
  [[nodiscard]] QStringList FolderArguments(const QString& program) const;
};

[[nodiscard]] StartOptions ParseStartOptions(const QStringList& args);

// The book to open at start, as an absolute path: a book file named on the command line, else
// the book open when the program last ended (last_book) if no folder was named and it still
// exists. Empty: open the first book of the book folder.
[[nodiscard]] QString StartBook(const StartOptions& options, const QString& last_book);

// The folder of a book file, with a trailing '/'.
[[nodiscard]] QString FolderOfBook(const QString& book);

}  // namespace vev::app

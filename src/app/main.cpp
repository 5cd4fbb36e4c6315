/*
 * Brings the program up: it prepares the process, reads the command line, answers the requests
 * that need no window, and otherwise opens the main window on a folder and perhaps a book. Options
 * are parsed before the translations load, because they may name the language. A bad option, help
 * and version return before the settings file is chosen, so none of them touches the user's
 * settings.
 */
#include <QApplication>
#include <cstdio>

#include "app/book_folder.h"
#include "app/font_setup.h"
#include "app/form_main.h"
#include "app/heap_tuning.h"
#include "app/settings.h"
#include "app/start_options.h"
#include "app/translations.h"
#include "app/window_settings.h"
#include "crypto/core_dumps.h"

int main(int argc, char** argv) {
  (void)vev::crypto::DisableCoreDumps();  // best effort: a refusal leaves the program usable
  // Ahead of QApplication, so that Qt's own allocations already fall under the new thresholds.
  vev::app::KeepLargeBuffersInTheHeap();
  QApplication app(argc, argv);
  QApplication::setApplicationName(QStringLiteral("veltrax"));
  QApplication::setApplicationVersion(QStringLiteral(VEV_VERSION));
  QGuiApplication::setDesktopFileName(QStringLiteral(VEV_APP_ID));
  const QStringList args = QCoreApplication::arguments();
  const vev::app::StartOptions options = vev::app::ParseStartOptions(args);
  // Declared before the window and therefore destroyed after it.
  const vev::app::Translations translations(options.language.value_or(vev::app::SystemLanguage()));
  if (!options.error.isEmpty()) {
    std::fprintf(stderr, "veltrax: %s\n", qPrintable(options.error));
    return 2;
  }
  if (options.help) {
    // Parsed again so the help speaks the language just loaded.
    std::fputs(qPrintable(vev::app::ParseStartOptions(args).help_text), stdout);
    return 0;
  }
  if (options.version) {
    std::printf("veltrax %s\n", VEV_VERSION);
    return 0;
  }
  vev::app::UseSettingsFile(vev::app::DefaultSettingsFile());
  // Ahead of the kLastBookKey lookup, so that a reset takes effect before the last book is read.
  if (options.reset_settings) vev::app::AppSettings().Clear();
  vev::app::InstallFontSubstitutions();
  // A book named on the command line, else the one open when the program last ended.
  const QString start_book =
      vev::app::StartBook(options, vev::app::AppSettings().Text(vev::app::kLastBookKey));
  QString book_folder;
  if (start_book.isEmpty()) {
    // args.value(0) gives an empty string, not a failure, when the argument list is empty.
    book_folder = vev::app::ResolveBookFolder(options.FolderArguments(args.value(0)));
    vev::app::PlaceSampleBookIfEmpty(book_folder);
  } else {
    book_folder = vev::app::FolderOfBook(start_book);
  }
  vev::app::FormMain window(book_folder, start_book, vev::app::FormMain::StartOpen::kAfterShow);
  window.show();
  return QApplication::exec();
}

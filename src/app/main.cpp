#include <QApplication>
#include <cstdio>

#include "app/book_folder.h"
#include "app/font_setup.h"
#include "app/form_main.h"
#include "app/settings.h"
#include "app/start_options.h"
#include "app/translations.h"
#include "app/window_settings.h"
#include "crypto/core_dumps.h"

int main(int argc, char** argv) {
  (void)vev::crypto::DisableCoreDumps();  // best effort: a refusal leaves the program usable
  QApplication app(argc, argv);
  QApplication::setApplicationName(QStringLiteral("veltrax"));
  const QStringList args = QCoreApplication::arguments();
  const vev::app::StartOptions options = vev::app::ParseStartOptions(args);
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
  vev::app::UseSettingsFile(vev::app::DefaultSettingsFile());
  if (options.reset_settings) vev::app::AppSettings().Clear();
  vev::app::InstallFontSubstitutions();
  const QString book_folder = vev::app::ResolveBookFolder(options.FolderArguments(args.value(0)));
  vev::app::PlaceSampleBookIfEmpty(book_folder);
  vev::app::FormMain window(book_folder, QString(), vev::app::FormMain::StartOpen::kAfterShow);
  window.show();
  return QApplication::exec();
}

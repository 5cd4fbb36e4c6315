#include <QApplication>

#include "app/book_folder.h"
#include "app/font_setup.h"
#include "app/form_main.h"

int main(int argc, char** argv) {
  QApplication app(argc, argv);
  QApplication::setApplicationName(QStringLiteral("veltrax"));
  vev::app::InstallFontSubstitutions();
  const QString book_folder = vev::app::ResolveBookFolder(QCoreApplication::arguments());
  vev::app::PlaceSampleBookIfEmpty(book_folder);
  vev::app::FormMain window(book_folder);
  window.show();
  return QApplication::exec();
}

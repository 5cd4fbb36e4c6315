/*
 * Turns the command line into a StartOptions and works out from it which book to open.
 * ParseStartOptions only records what was asked: errors, help and version are left in the result
 * for the caller to act on. StartBook and FolderOfBook then work on paths and look at the disk,
 * but change nothing.
 */
#include "app/start_options.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QFileInfo>

#include "app/book_folder.h"

namespace vev::app {
namespace {

// Gives the free functions here a tr() with the context "StartOptions". The catalogue looks texts
// up by that context, so renaming it loses their translations.
struct OptionText {
  Q_DECLARE_TR_FUNCTIONS(StartOptions)
};

}  // namespace

// When both user_data and a place are set, user_data wins and the place is dropped; with neither,
// the list holds just the program.
QStringList StartOptions::FolderArguments(const QString& program) const {
  QStringList args{program};
  if (user_data) {
    args << QString::fromLatin1(kUserDataArgument);
  } else if (!place.isEmpty()) {
    args << place;
  }
  return args;
}

StartOptions ParseStartOptions(const QStringList& args) {
  QCommandLineParser parser;
  parser.setApplicationDescription(OptionText::tr("VELTRAX加密文本资料浏览器"));
  const QCommandLineOption help_option({QStringLiteral("h"), QStringLiteral("help")},
                                       OptionText::tr("显示这段帮助。"));
  const QCommandLineOption lang_option(
      QStringLiteral("lang"), OptionText::tr("窗口的语言: en 或 zh。"), QStringLiteral("en|zh"));
  const QCommandLineOption reset_option(QStringLiteral("reset-settings"),
                                        OptionText::tr("忘记保存的设置，从默认设置开始。"));
  // QCommandLineOption wants the bare name, so mid(2) cuts the leading dashes: "--user-data"
  // becomes "user-data".
  const QCommandLineOption user_data_option(QString::fromLatin1(kUserDataArgument).mid(2),
                                            OptionText::tr("电子书放在用户的数据文件夹。"));
  parser.addOptions({help_option, lang_option, reset_option, user_data_option});
  const QCommandLineOption version_option = parser.addVersionOption();
  parser.addPositionalArgument(QStringLiteral("place"),
                               OptionText::tr("电子书文件夹或电子书文件。"),
                               QStringLiteral("[FOLDER | BOOK.vev]"));

  StartOptions options;
  // parse, unlike process, returns on a bad command line instead of ending the program. On failure
  // just the error is filled in and the other fields keep their defaults.
  if (!parser.parse(args)) {
    options.error = parser.errorText();
    return options;
  }
  options.help = parser.isSet(help_option);
  options.help_text = parser.helpText();
  options.version = parser.isSet(version_option);
  options.reset_settings = parser.isSet(reset_option);
  options.user_data = parser.isSet(user_data_option);
  if (parser.isSet(lang_option)) {
    options.language = LanguageFromName(parser.value(lang_option));
    if (!options.language) options.error = OptionText::tr("--lang 只接受 en 或 zh。");
  }
  const QStringList places = parser.positionalArguments();
  // This replaces an error set for --lang, so one message is reported at a time.
  if (places.size() > 1) options.error = OptionText::tr("只能给出一个文件夹或电子书文件。");
  if (!places.isEmpty()) options.place = places.first();
  const QFileInfo place(options.place);
  // Only a name ending in "vev" has to be an existing file: a missing "a.vev" is an error here,
  // while a missing "a" passes as a folder. An earlier error is kept.
  if (options.error.isEmpty() && place.suffix() == QLatin1String("vev") && !place.isFile()) {
    options.error = OptionText::tr("找不到电子书文件: %1").arg(options.place);
  }
  return options;
}

QString StartBook(const StartOptions& options, const QString& last_book) {
  // A place on the command line settles the matter: if it is not a file the answer is empty, and
  // last_book is not looked at.
  if (!options.place.isEmpty()) {
    const QFileInfo place(options.place);
    return place.isFile() ? place.absoluteFilePath() : QString();
  }
  if (last_book.isEmpty() || !QFileInfo(last_book).isFile()) return QString();
  return QFileInfo(last_book).absoluteFilePath();
}

QString FolderOfBook(const QString& book) {
  QString folder = QFileInfo(book).absolutePath();
  // The root folder already ends in '/', so it stays "/" rather than becoming "//";
  // "/home/a/x.vev" gives "/home/a/".
  if (!folder.endsWith(u'/')) folder += u'/';
  return folder;
}

}  // namespace vev::app

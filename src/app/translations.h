#pragma once

// The window's language.
//
// Every text a user sees is written in Chinese in the code, through tr() in a QObject class or
// through the tr() of a Q_DECLARE_TR_FUNCTIONS holder in files of free functions; Chinese is the
// source language, so a Chinese desktop needs no catalogue of ours. translations/veltrax_en.ts
// holds the English; the build compiles it with lrelease and embeds the result.
//
// To give a new text its English:
//   1. write it as tr("新的文字") (or Holder::tr(...)); texts the engine shows go into
//      src/engine/status_texts.h and into the table of engine_texts.cpp;
//   2. run scripts/translations, which adds the new source texts to translations/veltrax_en.ts;
//   3. in the .ts, write the English into the new <translation> and delete its
//      type="unfinished". The build does the rest; the translation tests fail while a text the
//      engine shows has no English.

#include <QString>
#include <QStringList>
#include <QTranslator>
#include <memory>
#include <optional>
#include <vector>

namespace vev::app {

enum class Language { kChinese, kEnglish };

// "zh" or "en" as given to --lang; nothing for another name.
[[nodiscard]] std::optional<Language> LanguageFromName(const QString& name);

// The language for a POSIX locale name such as "en_GB.UTF-8": English locales show English, every
// other (Chinese, one we have no translation for, "C") shows the Chinese texts.
[[nodiscard]] Language LanguageOfLocale(const QString& locale_name);

// The language of the desktop's messages: LC_ALL, else LC_MESSAGES, else LANG.
[[nodiscard]] Language SystemLanguage();

// Loads the catalogues of a language into the application for as long as it lives: for Chinese
// Qt's own translation of its dialogs and buttons (qtbase_zh_CN from Qt's translations folder),
// for English our catalogue. A catalogue that cannot be found leaves those texts as they are.
class Translations {
 public:
  explicit Translations(Language language);
  ~Translations();
  Translations(const Translations&) = delete;
  Translations& operator=(const Translations&) = delete;

  // Whether every catalogue of the language was found.
  [[nodiscard]] bool Complete() const { return complete_; }

 private:
  bool Load(const QString& name, const QString& folder);

  std::vector<std::unique_ptr<QTranslator>> translators_;
  bool complete_ = true;
  Language language_before_;
};

// The language of the Translations alive now (the last made), Chinese when there are none.
[[nodiscard]] Language LanguageInForce();

// Where our compiled catalogues live: embedded in the program.
inline constexpr char kCatalogueFolder[] = ":/i18n";

}  // namespace vev::app

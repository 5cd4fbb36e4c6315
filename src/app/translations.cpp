/*
 * Decides the language of the window and installs the matching catalogue. LanguageFromName reads
 * an explicit choice and SystemLanguage reads the environment. A Translations object then puts the
 * chosen language in force, sets the default locale and loads the texts.
 */
#include "app/translations.h"

#include <QCoreApplication>
#include <QLibraryInfo>
#include <QLocale>

namespace vev::app {

std::optional<Language> LanguageFromName(const QString& name) {
  if (name == QLatin1String("zh")) return Language::kChinese;
  if (name == QLatin1String("en")) return Language::kEnglish;
  return std::nullopt;
}

Language LanguageOfLocale(const QString& locale_name) {
  // The character after "en" is checked so that a longer code such as "enm" is not taken for
  // English.
  const bool english = locale_name == QLatin1String("en") ||
                       locale_name.startsWith(QLatin1String("en_")) ||
                       locale_name.startsWith(QLatin1String("en."));
  return english ? Language::kEnglish : Language::kChinese;
}

Language SystemLanguage() {
  for (const char* variable : {"LC_ALL", "LC_MESSAGES", "LANG"}) {
    const QString value = qEnvironmentVariable(variable);
    // The first variable that is not empty decides alone: LC_ALL=C gives Chinese even when LANG is
    // en_US.UTF-8.
    if (!value.isEmpty()) return LanguageOfLocale(value);
  }
  return Language::kChinese;
}

namespace {

Language language_in_force = Language::kChinese;

}  // namespace

Language LanguageInForce() {
  return language_in_force;
}

// The language in force is saved before the body overwrites it, so nested objects must be
// destroyed in reverse order for each to put back the right one.
Translations::Translations(Language language) : language_before_(language_in_force) {
  language_in_force = language;
  if (language == Language::kChinese) {
    QLocale::setDefault(QLocale(QLocale::Chinese, QLocale::China));
    complete_ =
        Load(QStringLiteral("qtbase_zh_CN"), QLibraryInfo::path(QLibraryInfo::TranslationsPath));
  } else {
    QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
    complete_ = Load(QStringLiteral("veltrax_en"), QString::fromLatin1(kCatalogueFolder));
  }
}

Translations::~Translations() {
  language_in_force = language_before_;
  for (const auto& translator : translators_) QCoreApplication::removeTranslator(translator.get());
}

bool Translations::Load(const QString& name, const QString& folder) {
  auto translator = std::make_unique<QTranslator>();
  if (!translator->load(name, folder)) return false;
  QCoreApplication::installTranslator(translator.get());
  // installTranslator does not take ownership, so the vector keeps the translator alive until the
  // destructor removes it from the application.
  translators_.push_back(std::move(translator));
  return true;
}

}  // namespace vev::app

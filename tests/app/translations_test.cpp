/*
 * Checks how the language is chosen, how the command line is read and how the engine's Chinese
 * texts are turned into English. A Translations object puts its catalogues in place for as long as
 * it lives, and TranslateEngineText uses whatever is in place at the time of the call. That is why
 * the tests hold such an object without passing it on, and why a text comes back unchanged once
 * the object is gone.
 */
#include "app/translations.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QFile>
#include <QLibraryInfo>
#include <QRegularExpression>

#include "app/engine_texts.h"
#include "app/start_options.h"
#include "engine/status_texts.h"

namespace vev::app {
namespace {

QString U(const char* utf8) {
  return QString::fromUtf8(utf8);
}

TEST(Language, EnglishLocalesShowEnglishEveryOtherChinese) {
  // "eo" shares its first letter with "en" and must still give Chinese, as must the C locale,
  // which names no language.
  const std::pair<const char*, Language> cases[] = {
      {"en_US.UTF-8", Language::kEnglish}, {"en_GB", Language::kEnglish},
      {"en", Language::kEnglish},          {"zh_CN.UTF-8", Language::kChinese},
      {"zh_TW.UTF-8", Language::kChinese}, {"de_DE.UTF-8", Language::kChinese},
      {"C", Language::kChinese},           {"C.UTF-8", Language::kChinese},
      {"eo", Language::kChinese},
  };
  for (const auto& [locale, language] : cases) {
    EXPECT_EQ(LanguageOfLocale(QString::fromLatin1(locale)), language) << locale;
  }
}

TEST(Language, MessagesLocaleComesBeforeLangAndAllBeforeBoth) {
  qputenv("LANG", "en_US.UTF-8");
  // LC_ALL goes first, because a value inherited from the caller's environment would decide every
  // check before it is set below.
  qunsetenv("LC_ALL");
  qputenv("LC_MESSAGES", "zh_CN.UTF-8");
  EXPECT_EQ(SystemLanguage(), Language::kChinese);
  qunsetenv("LC_MESSAGES");
  EXPECT_EQ(SystemLanguage(), Language::kEnglish);
  qputenv("LC_ALL", "zh_CN.UTF-8");
  EXPECT_EQ(SystemLanguage(), Language::kChinese);
}

TEST(StartOptionsTest, ReadsLanguageResetAndPlace) {
  const StartOptions options =
      ParseStartOptions({"veltrax", "--lang", "en", "--reset-settings", "/books"});
  EXPECT_TRUE(options.error.isEmpty()) << options.error.toStdString();
  EXPECT_EQ(options.language, Language::kEnglish);
  EXPECT_TRUE(options.reset_settings);
  EXPECT_EQ(options.place, "/books");
  // The options read here are taken out, and only the program's name and the place are passed on.
  EXPECT_EQ(options.FolderArguments("veltrax"), QStringList({"veltrax", "/books"}));

  const StartOptions bare = ParseStartOptions({"veltrax", "--user-data"});
  EXPECT_FALSE(bare.language.has_value());
  EXPECT_FALSE(bare.reset_settings);
  // "--user-data" is not used up like the other options but stays among the folder arguments.
  EXPECT_EQ(bare.FolderArguments("veltrax"), QStringList({"veltrax", "--user-data"}));
}

TEST(StartOptionsTest, NonsenseIsAnErrorNotAGuess) {
  // In turn: a language that is not offered, an option without its value, an unknown option and a
  // second place.
  for (const QStringList& args :
       {QStringList{"veltrax", "--lang", "fr"}, QStringList{"veltrax", "--lang"},
        QStringList{"veltrax", "--colour"}, QStringList{"veltrax", "a", "b"}}) {
    EXPECT_FALSE(ParseStartOptions(args).error.isEmpty()) << args.join(' ').toStdString();
  }
}

// The literals of the engine's text header, read from the source so a text added there without
// its English fails here.
QStringList EngineTexts() {
  QFile header(QStringLiteral(VEV_SOURCE_DIR "/src/engine/status_texts.h"));
  EXPECT_TRUE(header.open(QIODevice::ReadOnly));
  const QString source = QString::fromUtf8(header.readAll());
  QStringList texts;
  // Takes whatever stands between two quotation marks, in comments and includes as well, and
  // captured(1) leaves the marks out. The header should therefore use them only around texts that
  // need English.
  static const QRegularExpression literal(QStringLiteral("\"([^\"]*)\""));
  for (auto it = literal.globalMatch(source); it.hasNext();) texts << it.next().captured(1);
  return texts;
}

class InEnglish : public ::testing::Test {
 protected:
  // A member, so the catalogues are in place before the test's body runs and go with the fixture
  // afterwards.
  Translations english_{Language::kEnglish};
};

TEST_F(InEnglish, EveryTextTheEngineShowsHasItsEnglish) {
  ASSERT_TRUE(english_.Complete());
  // Stored into books rather than shown, or shown only with a number between them.
  const QStringList not_shown_alone{U(engine::texts::kUntitled), U(engine::texts::kByteCountHead),
                                    U(engine::texts::kByteCountTail)};
  const QStringList texts = EngineTexts();
  // Guards against an empty pass: if the header could not be read or the pattern found nothing,
  // the loop below would check nothing and succeed.
  ASSERT_GT(texts.size(), 10);
  for (const QString& text : texts) {
    if (not_shown_alone.contains(text)) continue;
    // A text without a translation comes back as it was, so an equal result means that its English
    // is missing.
    EXPECT_NE(TranslateEngineText(text), text) << "no English for " << text.toStdString();
  }
}

TEST_F(InEnglish, NamesNumbersAndFingerprintsAfterATextAreKept) {
  EXPECT_EQ(TranslateEngineText(U("加载资料库...完成!")), "Loading the book... done!");
  // The number stands between a head and a tail that are translated around it, so 共 disappears and
  // "1234" is kept.
  EXPECT_EQ(TranslateEngineText(U("共1234个字节")), "1234 bytes");
  EXPECT_EQ(TranslateEngineText(U("确认要删除电子书“笔记”吗？")), U("Delete the book “笔记”?"));
  EXPECT_EQ(TranslateEngineText(U("读取文件失败: 笔记.txt")),
            U("Could not read the file: 笔记.txt"));
  EXPECT_EQ(TranslateEngineText(U("当前的密钥指纹: 0123ABCD")), "Fingerprint of the key: 0123ABCD");
  // A text that is not known is returned unchanged.
  EXPECT_EQ(TranslateEngineText(U("一段不认识的话")), U("一段不认识的话"));
}

// The files an import passed over are named one a line under a heading: each line is translated.
TEST_F(InEnglish, AMessageOfSeveralLinesIsTranslatedLineByLine) {
  EXPECT_EQ(TranslateEngineText(U("以下文件未导入:\n文件夹不导入: 笔记\n读取文件失败: a.txt")),
            U("These files were not imported:\nFolders are not imported: 笔记\n"
              "Could not read the file: a.txt"));
}

TEST(InChinese, EngineTextsStayAsTheyAre) {
  const Translations chinese(Language::kChinese);
  EXPECT_EQ(TranslateEngineText(U("共12个字节")), U("共12个字节"));
  EXPECT_EQ(TranslateEngineText(U("保存成功!")), U("保存成功!"));
}

TEST(InChinese, QtsOwnDialogsSpeakChinese) {
  // Qt's own catalogue comes with the Qt installation, so without it there is nothing to check.
  if (!QFile::exists(QLibraryInfo::path(QLibraryInfo::TranslationsPath) + "/qtbase_zh_CN.qm")) {
    GTEST_SKIP() << "Qt's Chinese translations are not installed";
  }
  const Translations chinese(Language::kChinese);
  EXPECT_TRUE(chinese.Complete());
  // The text is looked up in a context of Qt's own, which shows that Qt's catalogue was loaded
  // besides the program's.
  EXPECT_EQ(QCoreApplication::translate("QPlatformTheme", "Cancel"), U("取消"));
}

TEST(InChinese, CataloguesGoWhenTheTranslationsDo) {
  { const Translations english(Language::kEnglish); }
  EXPECT_EQ(TranslateEngineText(U("保存成功!")), U("保存成功!"));
}

}  // namespace
}  // namespace vev::app

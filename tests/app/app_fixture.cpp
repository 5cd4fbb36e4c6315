/*
 * Writes book files, reads them back, and opens main windows over them with scripted dialog
 * answers. WriteBook enciphers records directly with the format and crypto functions, while
 * ReadBodies loads through an engine session separate from any window's, so a test can compare
 * what is on disk with what a window shows. In a WindowTest, SetUp prepares the folder first. A
 * book is then written into it, and MakeWindow or MakeShownWindow opens a window there. C() and
 * Item() dereference window_, so they need that window to exist.
 */
#include "app_fixture.h"

#include <QAction>
#include <QFile>
#include <QMenu>
#include <QMenuBar>
#include <QSet>
#include <QTest>
#include <cassert>

#include "app/settings.h"
#include "crypto/fast_hash.h"
#include "crypto/mseq.h"
#include "engine/backup_presenter.h"
#include "engine/headless_port.h"
#include "format/book_layout.h"
#include "format/line_list.h"
#include "format/tag_fields.h"
#include "text/gb_codec.h"

namespace vev::app::testing {

QApplication& TestApp() {
  auto* app = qobject_cast<QApplication*>(QCoreApplication::instance());
  assert(app != nullptr && "test_main.cpp makes the application");
  return *app;
}

std::string Gbk(const char* utf8) {
  return text::BytesFromUtf8(utf8);
}

void WriteBook(const QString& path, const std::string& password,
               const std::vector<RecordSpec>& records) {
  // One key, derived from the GBK password, enciphers every title and body, and the book header
  // carries its hash. Two records give five lines: the book header, then a header and a body line
  // for each.
  const std::string key = crypto::DeriveBookKey(Gbk(password.c_str()));
  format::Lines lines{format::NewBookHeader(crypto::FastHash16Hex(key))};
  for (const RecordSpec& record : records) {
    std::string header =
        format::NewRecordHeader(crypto::EncryptToHex(Gbk(record.title.c_str()), key), "SRC");
    // Set before the push, because push_back copies the header.
    format::SetTagValue(header, "WRAP", record.wrap);
    lines.push_back(header);
    lines.push_back(crypto::EncryptToHex(Gbk(record.body.c_str()), key));
  }
  QFile file(path);
  file.open(QIODevice::WriteOnly);
  file.write(QByteArray::fromStdString(format::JoinLines(lines)));
}

// The path is plain concatenation, so folder must end in a slash, as folder_ does. Bodies come
// back in record order, so element i belongs to record i.
std::vector<std::string> ReadBodies(const QString& folder, const QString& book_name,
                                    const std::string& password) {
  engine::HeadlessPort port;
  engine::BookSession engine_session(port, folder.toStdString());
  engine_session.books.SetPassword(Gbk(password.c_str()));
  (void)engine_session.books.LoadBook((folder + book_name + ".vev").toStdString(), false);
  std::vector<std::string> bodies;
  for (std::size_t i = 0; i < engine_session.book.RecordCount(); ++i)
    bodies.push_back(engine_session.records.RecordText(i));
  return bodies;
}

void WindowTest::SetUp() {
  TestApp();
  // Cleared before a window is made, so settings stored by an earlier test do not reach this one.
  AppSettings().Clear();
  ASSERT_TRUE(dir_.isValid());
  folder_ = dir_.path() + "/";
}

FormMain& WindowTest::MakeWindow() {
  // The hooks can be set only once the window exists, so these answers are not yet in force while
  // its constructor runs.
  window_ = std::make_unique<FormMain>(folder_);
  DialogHooks& hooks = window_->Hooks();
  hooks.ask_unsaved = [this] {
    ++unsaved_questions_;
    return unsaved_answer_;
  };
  hooks.ask_yes_no = [](const QString&, const QString&) { return true; };
  hooks.show_error = [this](const QString& message) { errors_ << message; };
  hooks.ask_text_files_to_import = [] { return QStringList(); };
  hooks.ask_file_to_open = [](const QString&, const QString&) { return QString(); };
  hooks.ask_text_file_to_save = [](const QString&) { return QString(); };
  hooks.ask_password_again = [] { return std::optional<QString>(); };
  hooks.ask_new_password = [](const QString&) { return std::optional<QString>(); };
  return *window_;
}

FormMain& WindowTest::MakeShownWindow() {
  FormMain& window = MakeWindow();
  window.show();
  // EXPECT, because ASSERT cannot be used in a function that returns a value.
  EXPECT_TRUE(QTest::qWaitForWindowExposed(&window));
  return window;
}

namespace {

// The letter after '&', upper-cased, or a null character when the caption has none.
QChar AccessKey(const QString& caption) {
  for (qsizetype i = 0; i + 1 < caption.size(); ++i) {
    // A doubled '&' is a literal ampersand and is stepped over: "A&&B(&c)" gives 'C'. A lone '&'
    // at the end gives the null character.
    if (caption[i] == '&' && caption[i + 1] != '&') return caption[i + 1].toUpper();
    if (caption[i] == '&') ++i;
  }
  return QChar();
}

}  // namespace

void ExpectDistinctAccessKeys(const QMenuBar& bar) {
  QSet<QChar> titles;
  for (const QAction* title : bar.actions()) {
    const QChar key = AccessKey(title->text());
    EXPECT_FALSE(key.isNull()) << title->text().toStdString();
    EXPECT_FALSE(titles.contains(key)) << title->text().toStdString();
    titles.insert(key);
    // A queue of menus still to check, to which submenus are added as they are met. Each menu
    // starts with an empty key set, so a submenu may reuse a letter of its parent. Every title on
    // the bar must have a menu.
    QList<const QMenu*> menus{title->menu()};
    while (!menus.isEmpty()) {
      const QMenu* menu = menus.takeFirst();
      QSet<QChar> keys;
      for (const QAction* item : menu->actions()) {
        // Separators and the books of 最近打开, which the program names by their titles.
        if (item->isSeparator() || item->objectName().isEmpty()) continue;
        if (item->menu() != nullptr) menus << item->menu();
        const QChar key = AccessKey(item->text());
        EXPECT_FALSE(key.isNull()) << item->text().toStdString();
        EXPECT_FALSE(keys.contains(key))
            << item->text().toStdString() << " in " << title->text().toStdString();
        keys.insert(key);
      }
    }
  }
}

}  // namespace vev::app::testing

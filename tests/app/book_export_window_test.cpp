// Text leaving the book: the whole book exported after a warning, a record's text saved in the
// form chosen, and records printed or written as a PDF whose text reads back in order.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QComboBox>
#include <QFile>
#include <QFileDialog>
#include <QMessageBox>
#include <QPrinter>
#include <QProcess>
#include <QPushButton>
#include <QStandardPaths>

#include "app/export_dialogs.h"
#include "app/form_main.h"
#include "app/main_widgets.h"
#include "app/settings.h"
#include "app_fixture.h"

namespace vev::app {
namespace {

using testing::U;

class BookExport : public testing::WindowTest {
 protected:
  FormMain& Open() {
    testing::WriteBook(folder_ + "a.vev", "", {{"甲", "第一行\r\n第二行"}, {"乙", "其他资料"}});
    return MakeShownWindow();
  }
  static QByteArray ReadAll(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
  }
  static unsigned ModeOf(const QString& path) {
    struct stat st {};
    return ::stat(path.toStdString().c_str(), &st) == 0 ? (st.st_mode & 0777) : 0;
  }
  // The text pdftotext reads from the PDF at path; nothing when it is not installed.
  static std::optional<QString> PdfText(const QString& path) {
    const QString tool = QStandardPaths::findExecutable(QStringLiteral("pdftotext"));
    if (tool.isEmpty()) return std::nullopt;
    QProcess process;
    process.start(tool,
                  {QStringLiteral("-enc"), QStringLiteral("UTF-8"), path, QStringLiteral("-")});
    process.waitForFinished();
    return QString::fromUtf8(process.readAllStandardOutput());
  }
};

TEST_F(BookExport, TheWholeBookGoesOutOnlyAfterTheWarningAndOnlyToItsOwner) {
  Open();
  int warned = 0;
  bool go_on = false;
  window_->Hooks().ask_export_unenciphered = [&] {
    ++warned;
    return go_on;
  };
  const QString out = folder_ + "out.md";
  window_->Hooks().ask_book_export = [&](const QString& suggested) {
    EXPECT_EQ(suggested, U("a"));
    return std::optional<BookExportChoice>(
        BookExportChoice{out, engine::ExportFormat::kMarkdown, engine::TextForm::kUtf8Lf});
  };
  Item("NExportBook")->trigger();
  EXPECT_EQ(warned, 1);
  EXPECT_FALSE(QFile::exists(out)) << "declining the warning writes nothing";

  go_on = true;
  C().memo_source->setPlainText(U("改过的第一条"));  // typed and not yet committed
  Item("NExportBook")->trigger();
  const QString markdown = QString::fromUtf8(ReadAll(out));
  EXPECT_TRUE(markdown.contains(U("## 甲"))) << markdown.toStdString();
  EXPECT_TRUE(markdown.contains(U("改过的第一条"))) << markdown.toStdString();
  EXPECT_TRUE(markdown.contains(U("其他资料")));
  EXPECT_EQ(ModeOf(out), 0600u);
}

// The default warning box defaults to the answer that writes nothing.
TEST(ExportWarning, DefaultsToCancel) {
  testing::TestApp();
  const std::unique_ptr<QMessageBox> box = MakeExportWarningBox(nullptr);
  EXPECT_EQ(static_cast<QAbstractButton*>(box->defaultButton()), box->button(QMessageBox::Cancel));
}

TEST_F(BookExport, ARecordIsSavedInTheFormChosen) {
  Open();
  const struct {
    engine::TextForm form;
    QByteArray bytes;
  } kCases[] = {
      {engine::TextForm::kUtf8Lf, U("第一行\n第二行").toUtf8()},
      {engine::TextForm::kUtf8CrLf, U("第一行\r\n第二行").toUtf8()},
      {engine::TextForm::kGbkCrLf,
       QByteArray("\xB5\xDA\xD2\xBB\xD0\xD0\r\n\xB5\xDA\xB6\xFE\xD0\xD0")},
  };
  for (const auto& c : kCases) {
    const QString out = folder_ + QString::number(static_cast<int>(c.form)) + ".txt";
    window_->Hooks().ask_text_file_to_save = [&out](const QString&) { return out; };
    window_->Hooks().saved_text_form = [&c] { return c.form; };
    Item("NSaveToFile")->trigger();
    EXPECT_EQ(ReadAll(out), c.bytes) << static_cast<int>(c.form);
  }
}

// GBK with CR LF until another form is chosen, which the next dialog then offers first.
TEST(TextFormChoice, IsGbkUntilAnotherIsChosenAndThenRemembered) {
  testing::TestApp();
  AppSettings().Remove(QStringLiteral("export/text_form"));
  QFileDialog first;
  QComboBox* choice = AddTextFormChoice(first);
  EXPECT_EQ(choice->currentData().toInt(), static_cast<int>(engine::TextForm::kGbkCrLf));
  choice->setCurrentIndex(choice->findData(static_cast<int>(engine::TextForm::kUtf8Lf)));
  EXPECT_EQ(ChosenTextForm(*choice), engine::TextForm::kUtf8Lf);
  QFileDialog next;
  EXPECT_EQ(AddTextFormChoice(next)->currentData().toInt(),
            static_cast<int>(engine::TextForm::kUtf8Lf));
  AppSettings().Remove(QStringLiteral("export/text_form"));
}

// Printed to a PDF printer or written as a PDF, the record's title and text read back in order;
// the whole book holds the other record too.
TEST_F(BookExport, PrintedAndPdfTextReadsBackInOrder) {
  if (QStandardPaths::findExecutable(QStringLiteral("pdftotext")).isEmpty()) {
    GTEST_SKIP() << "pdftotext is not installed";
  }
  Open();
  window_->Hooks().ask_export_unenciphered = [] { return true; };
  for (const bool print : {true, false}) {
    for (const PrintScope scope : {PrintScope::kRecord, PrintScope::kBook}) {
      const QString out = folder_ + QStringLiteral("%1-%2.pdf").arg(print).arg(int(scope));
      window_->Hooks().ask_print = [&](QPrinter& printer, PrintScope& chosen) {
        printer.setOutputFormat(QPrinter::PdfFormat);
        printer.setOutputFileName(out);
        chosen = scope;
        return true;
      };
      window_->Hooks().ask_pdf_file = [&](const QString&) {
        return std::optional<PdfChoice>(PdfChoice{out, scope});
      };
      Item(print ? "NPrint" : "NExportPdf")->trigger();
      const QString text = PdfText(out).value_or(QString()).simplified();
      const qsizetype title = text.indexOf(U("甲"));
      const qsizetype line1 = text.indexOf(U("第一行"));
      const qsizetype line2 = text.indexOf(U("第二行"));
      EXPECT_TRUE(title >= 0 && title < line1 && line1 < line2) << text.toStdString();
      EXPECT_EQ(text.contains(U("其他资料")), scope == PrintScope::kBook) << text.toStdString();
      if (!print) EXPECT_EQ(ModeOf(out), 0600u);
    }
  }
}

// A PDF never takes a book's place, the open book's own file included: whatever its name, a file
// that is a book stays as it was. Any other file is replaced whole under a temporary name, so a
// second name (a hard link) of the old file keeps the old bytes, which a write in place would
// have destroyed.
TEST_F(BookExport, APdfRefusesEveryBookFileAndReplacesOthersWhole) {
  Open();
  window_->Hooks().ask_export_unenciphered = [] { return true; };
  ASSERT_TRUE(QFile::copy(folder_ + "a.vev", folder_ + "copy.dat"));
  QFile old_pdf(folder_ + "old.pdf");
  ASSERT_TRUE(old_pdf.open(QIODevice::WriteOnly));
  old_pdf.write("old bytes");
  old_pdf.close();
  ASSERT_EQ(::link(QFile::encodeName(folder_ + "old.pdf").constData(),
                   QFile::encodeName(folder_ + "second name").constData()),
            0);
  const struct {
    const char* name;
    bool written;
  } kCases[] = {{"a.vev", false}, {"other.vev", false}, {"copy.dat", false}, {"old.pdf", true}};
  testing::WriteBook(folder_ + "other.vev", "", {{"丙", "three"}});
  for (const auto& k : kCases) {
    SCOPED_TRACE(k.name);
    const QString out = folder_ + U(k.name);
    const QByteArray before = ReadAll(out);
    window_->Hooks().ask_pdf_file = [&](const QString&) {
      return std::optional<PdfChoice>(PdfChoice{out, PrintScope::kRecord});
    };
    Item("NExportPdf")->trigger();
    if (k.written) {
      EXPECT_TRUE(ReadAll(out).startsWith("%PDF"));
      EXPECT_EQ(ModeOf(out), 0600u);
      EXPECT_EQ(ReadAll(folder_ + "second name"), before) << "replaced, not written in place";
    } else {
      EXPECT_EQ(ReadAll(out), before);
      EXPECT_EQ(window_->StatusText(3), U("不能替换电子书文件或其他种类的文件，未导出!"));
    }
  }
  EXPECT_EQ(testing::ReadBodies(folder_, "a", "").size(), 2u) << "the open book reads as before";
}

}  // namespace
}  // namespace vev::app

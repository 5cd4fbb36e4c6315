// Text taken out of the book: the whole book exported as Markdown, HTML or a folder of text
// files, and the record shown or the whole book printed or written as a PDF. What leaves the
// book is not enciphered: exports and PDFs say so first and are readable by their owner only.
#include <QAction>
#include <QKeySequence>
#include <QPrinter>
#include <QTextDocument>

#include "app/background_task.h"
#include "app/book_printing.h"
#include "app/form_main.h"
#include "app/gbk_text.h"
#include "app/main_widgets.h"
#include "engine/text_rules.h"

namespace vev::app {
namespace {

// done: said of a written file, %1 its path.
QString ExportStatus(engine::Result written, const QString& done, const QString& path) {
  switch (written) {
    case engine::Result::kOk:
      return done.arg(path);
    case engine::Result::kRefused:
      return FormMain::tr("不能替换电子书文件或其他种类的文件，未导出!");
    default:
      return FormMain::tr("导出失败: %1").arg(path);
  }
}

}  // namespace

void FormMain::BindExports() {
  connect(menus_.Item(QStringLiteral("NExportBook")), &QAction::triggered, this,
          &FormMain::ExportBook);
  connect(menus_.Item(QStringLiteral("NPrint")), &QAction::triggered, this, &FormMain::PrintBook);
  connect(menus_.Item(QStringLiteral("NExportPdf")), &QAction::triggered, this,
          &FormMain::ExportPdf);
}

// The records as they are now, what is typed into the record shown included; for kRecord only
// that record (the whole book when none is shown).
engine::BookExport FormMain::ExportedRecords(PrintScope scope) const {
  const std::string name = engine::NameFromFileName(engine::FileStem(session_->books.BookPath()));
  engine::BookExport book = engine::ExportOf(session_->book, name);
  const int current = session_->records.CurIndex();
  if (current < 0 || static_cast<std::size_t>(current) >= book.records.size()) return book;
  engine::ExportedRecord& shown = book.records[static_cast<std::size_t>(current)];
  if (shown.is_text) shown.text = session_->records.RecordText(static_cast<std::size_t>(current));
  if (scope == PrintScope::kRecord) {
    engine::ExportedRecord only = std::move(shown);
    book.records.assign(1, std::move(only));
  }
  return book;
}

QString FormMain::ExportName() const {
  return PathFromNative(engine::FileStem(session_->books.BookPath()));
}

void FormMain::ExportBook() {
  if (tasks_->Running() || !session_->book.Ready()) return;
  if (!hooks_.ask_export_unenciphered()) return;
  const std::optional<BookExportChoice> choice = hooks_.ask_book_export(ExportName());
  if (!choice) return;
  // The dialog has asked before replacing a file; a book file is never replaced.
  const engine::Result written =
      engine::WriteBookExport(ExportedRecords(PrintScope::kBook), choice->format, choice->form,
                              NativePath(choice->path), /*force=*/true);
  c_.bar_panels[kStatusCell]->setText(
      ExportStatus(written, tr("已导出全书，导出的文件没有加密: %1"), choice->path));
}

void FormMain::PrintBook() {
  if (tasks_->Running() || !session_->book.Ready()) return;
  QPrinter printer(QPrinter::HighResolution);
  printer.setDocName(ExportName());
  PrintScope scope = session_->records.CurIndex() >= 0 ? PrintScope::kRecord : PrintScope::kBook;
  if (!hooks_.ask_print(printer, scope)) return;
  PrintableDocument(ExportedRecords(scope))->print(&printer);
  c_.bar_panels[kStatusCell]->setText(tr("已发送到打印机!"));
}

void FormMain::ExportPdf() {
  if (tasks_->Running() || !session_->book.Ready()) return;
  if (!hooks_.ask_export_unenciphered()) return;
  const std::optional<PdfChoice> choice = hooks_.ask_pdf_file(ExportName());
  if (!choice) return;
  const engine::BookExport records = ExportedRecords(choice->scope);
  const engine::Result written =
      WritePdf(*PrintableDocument(records), choice->path, QStringFromBytes(records.name));
  c_.bar_panels[kStatusCell]->setText(
      ExportStatus(written, tr("已导出PDF，文件没有加密: %1"), choice->path));
}

}  // namespace vev::app

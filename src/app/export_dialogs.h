#pragma once

#include <QString>
#include <memory>
#include <optional>

#include "app/book_printing.h"
#include "engine/book_export.h"

class QComboBox;
class QFileDialog;
class QMessageBox;
class QPrinter;
class QWidget;

// The dialogs that take text out of the book: where to, in which form, and the warning that what
// leaves the book is not enciphered.
namespace vev::app {

// The form the window writes text files in: GBK with CR LF until the user picks another, which is
// then remembered.
engine::TextForm RememberedTextForm();
void RememberTextForm(engine::TextForm form);

// A choice of the text's form under a file dialog's list, set to the remembered form (named
// "TextForm"; its data is the engine::TextForm).
QComboBox* AddTextFormChoice(QFileDialog& dialog);
// The form chosen there, remembered from now on.
engine::TextForm ChosenTextForm(const QComboBox& choice);

// The text leaves the book unenciphered: 导出 / 取消 (default).
std::unique_ptr<QMessageBox> MakeExportWarningBox(QWidget* owner);
bool AskExportUnenciphered(QWidget* owner);

struct BookExportChoice {
  QString path;  // a file, or for kText a folder to make
  engine::ExportFormat format = engine::ExportFormat::kMarkdown;
  engine::TextForm form = engine::TextForm::kGbkCrLf;
};
// "导出全书": Markdown, HTML or a folder of text files, and the text's form.
std::optional<BookExportChoice> AskBookExport(QWidget* owner, const QString& suggested_name);

struct PdfChoice {
  QString path;
  PrintScope scope = PrintScope::kRecord;
};
// "导出PDF": the file, and the record shown or the whole book.
std::optional<PdfChoice> AskPdfFile(QWidget* owner, const QString& suggested_name);

// Qt's print dialog with a page of its own for the record shown or the whole book; false when
// cancelled.
bool AskPrint(QWidget* owner, QPrinter& printer, PrintScope& scope);

}  // namespace vev::app

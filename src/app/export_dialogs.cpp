/*
 * Builds and runs the dialogs for exporting and printing, and returns the user's choices as plain
 * values; the writing itself is left to the caller. The file dialogs get an extra labelled combo
 * box whose item data holds an enumerator as an int, which is cast back once the dialog is
 * accepted. A cancelled dialog gives nullopt or false and changes neither the remembered text form
 * nor the caller's scope.
 */
#include "app/export_dialogs.h"

#include <QComboBox>
#include <QCoreApplication>
#include <QFileDialog>
#include <QGridLayout>
#include <QLabel>
#include <QMessageBox>
#include <QPrintDialog>
#include <QPrinter>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

#include "app/settings.h"

namespace vev::app {
namespace {

struct ExportText {
  Q_DECLARE_TR_FUNCTIONS(ExportDialogs)
};

const QString kTextFormKey = QStringLiteral("export/text_form");

// Qt's own dialog takes extra controls under the file list; the platform's does not.
void AddRow(QFileDialog& dialog, const QString& label, QWidget* control) {
  // Must come before layout() is asked for, since a native dialog has no Qt grid to extend. If the
  // cast fails, the control is not placed but can still be read and gives its preset value.
  dialog.setOption(QFileDialog::DontUseNativeDialog);
  if (auto* grid = qobject_cast<QGridLayout*>(dialog.layout())) {
    // Taken before the label is added, because adding it makes the grid grow and the control would
    // land one row lower.
    const int row = grid->rowCount();
    grid->addWidget(new QLabel(label, &dialog), row, 0);
    grid->addWidget(control, row, 1);
  }
}

QComboBox* AddScopeChoice(QFileDialog& dialog) {
  auto* combo = new QComboBox(&dialog);
  combo->setObjectName(QStringLiteral("PrintScope"));
  combo->addItem(ExportText::tr("当前资料"), static_cast<int>(PrintScope::kRecord));
  combo->addItem(ExportText::tr("全书"), static_cast<int>(PrintScope::kBook));
  AddRow(dialog, ExportText::tr("范围:"), combo);
  return combo;
}

}  // namespace

engine::TextForm RememberedTextForm() {
  // The form is stored as its enumerator's number, so renumbering engine::TextForm would change
  // what settings already saved mean.
  const int form = AppSettings().Int(kTextFormKey, static_cast<int>(engine::TextForm::kGbkCrLf),
                                     static_cast<int>(engine::TextForm::kUtf8Lf),
                                     static_cast<int>(engine::TextForm::kGbkCrLf));
  return static_cast<engine::TextForm>(form);
}

void RememberTextForm(engine::TextForm form) {
  AppSettings().Set(kTextFormKey, static_cast<int>(form));
}

QComboBox* AddTextFormChoice(QFileDialog& dialog) {
  auto* combo = new QComboBox(&dialog);
  combo->setObjectName(QStringLiteral("TextForm"));
  combo->addItem(QStringLiteral("UTF-8 (LF)"), static_cast<int>(engine::TextForm::kUtf8Lf));
  combo->addItem(QStringLiteral("UTF-8 (CR LF)"), static_cast<int>(engine::TextForm::kUtf8CrLf));
  combo->addItem(QStringLiteral("GBK (CR LF)"), static_cast<int>(engine::TextForm::kGbkCrLf));
  // Found by data, not by place, so the items can be reordered freely. A new form needs an item
  // here: findData gives -1 for one it lacks, and the box would start with nothing selected.
  combo->setCurrentIndex(combo->findData(static_cast<int>(RememberedTextForm())));
  AddRow(dialog, ExportText::tr("编码:"), combo);
  return combo;
}

engine::TextForm ChosenTextForm(const QComboBox& combo) {
  // Reading the choice also saves it, so call this only after the dialog was accepted, as
  // AskBookExport does.
  const auto form = static_cast<engine::TextForm>(combo.currentData().toInt());
  RememberTextForm(form);
  return form;
}

std::unique_ptr<QMessageBox> MakeExportWarningBox(QWidget* owner) {
  auto box = std::make_unique<QMessageBox>(
      QMessageBox::Warning, ExportText::tr("导出"),
      ExportText::tr("导出的文件没有加密，任何能读到它的人都能看到其中的资料。是否继续？"),
      QMessageBox::Yes | QMessageBox::Cancel, owner);
  box->button(QMessageBox::Yes)->setText(ExportText::tr("导出(&E)"));
  box->button(QMessageBox::Cancel)->setText(ExportText::tr("取消(&C)"));
  box->setDefaultButton(QMessageBox::Cancel);
  // Esc and the window's close button count as Cancel, so AskExportUnenciphered returns true only
  // for a click on the export button.
  box->setEscapeButton(QMessageBox::Cancel);
  return box;
}

bool AskExportUnenciphered(QWidget* owner) {
  const std::unique_ptr<QMessageBox> box = MakeExportWarningBox(owner);
  box->exec();
  return box->clickedButton() == box->button(QMessageBox::Yes);
}

std::optional<BookExportChoice> AskBookExport(QWidget* owner, const QString& suggested_name) {
  const QString markdown = ExportText::tr("Markdown 文件(*.md)");
  const QString html = ExportText::tr("HTML 文件(*.html)");
  const QString folder = ExportText::tr("文本文件夹，每条资料一个文件(*)");
  QFileDialog dialog(owner, ExportText::tr("导出全书"), QString(),
                     QStringList{markdown, html, folder}.join(QStringLiteral(";;")));
  dialog.setAcceptMode(QFileDialog::AcceptSave);
  dialog.selectFile(suggested_name + QStringLiteral(".md"));
  // Matches the first filter, which is the one selected at the start; filterSelected comes only
  // when the user changes it.
  dialog.setDefaultSuffix(QStringLiteral("md"));
  QComboBox* form = AddTextFormChoice(dialog);
  // The default suffix is added to a name typed without one: "notes" under the HTML filter becomes
  // "notes.html". A folder gets an empty suffix. The lambda holds references to the filter
  // strings, which are declared before the dialog and so outlive it.
  QObject::connect(&dialog, &QFileDialog::filterSelected, &dialog, [&](const QString& filter) {
    const QString suffix = filter == markdown ? QStringLiteral("md")
                           : filter == html   ? QStringLiteral("html")
                                              : QString();
    dialog.setDefaultSuffix(suffix);
  });
  if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) return std::nullopt;
  BookExportChoice choice;
  choice.path = dialog.selectedFiles().first();
  const QString filter = dialog.selectedNameFilter();
  // The filter decides the format, not the name's ending: "notes.md" saved under the HTML filter
  // is written as HTML.
  choice.format = filter == markdown ? engine::ExportFormat::kMarkdown
                  : filter == html   ? engine::ExportFormat::kHtml
                                     : engine::ExportFormat::kText;
  choice.form = ChosenTextForm(*form);
  return choice;
}

std::optional<PdfChoice> AskPdfFile(QWidget* owner, const QString& suggested_name) {
  QFileDialog dialog(owner, ExportText::tr("导出PDF"), QString(),
                     ExportText::tr("PDF 文件(*.pdf)"));
  dialog.setAcceptMode(QFileDialog::AcceptSave);
  dialog.setDefaultSuffix(QStringLiteral("pdf"));
  dialog.selectFile(suggested_name + QStringLiteral(".pdf"));
  // The combo box belongs to the dialog, so its value has to be read before this function returns.
  QComboBox* scope = AddScopeChoice(dialog);
  if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) return std::nullopt;
  return PdfChoice{dialog.selectedFiles().first(),
                   static_cast<PrintScope>(scope->currentData().toInt())};
}

bool AskPrint(QWidget* owner, QPrinter& printer, PrintScope& scope) {
  // scope works both ways: it sets the button checked at first and is overwritten only when the
  // dialog is accepted. Radio buttons under one parent exclude each other, so one test on book is
  // enough below.
  QPrintDialog dialog(&printer, owner);
  auto* page = new QWidget(&dialog);
  page->setWindowTitle(ExportText::tr("范围"));
  auto* record = new QRadioButton(ExportText::tr("当前资料"), page);
  auto* book = new QRadioButton(ExportText::tr("全书"), page);
  (scope == PrintScope::kBook ? book : record)->setChecked(true);
  auto* layout = new QVBoxLayout(page);
  layout->addWidget(record);
  layout->addWidget(book);
  layout->addStretch();
  // The page's window title becomes the caption of its tab.
  dialog.setOptionTabs({page});
  if (dialog.exec() != QDialog::Accepted) return false;
  scope = book->isChecked() ? PrintScope::kBook : PrintScope::kRecord;
  return true;
}

}  // namespace vev::app

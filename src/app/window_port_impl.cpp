/*
 * Stands between the engine and the Qt main window: calls from the engine become changes to the
 * widgets, and widget contents go back to it as bytes. File paths take their own conversion
 * through NativePath and PathFromNative. Questions go through the DialogHooks the port was given,
 * whose defaults open real dialogs with the window as parent. A long text may enter the editor in
 * pieces, so several methods finish the fill first. Writes to the editor raise a flag that
 * FillingEditor reports, so signal handlers can tell them from typing.
 */
#include "app/window_port_impl.h"

#include <QAbstractTextDocumentLayout>
#include <QApplication>
#include <QClipboard>
#include <QComboBox>
#include <QCoreApplication>
#include <QFile>
#include <QFileDialog>
#include <QLabel>
#include <QMessageBox>
#include <QMimeData>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRegularExpression>
#include <QScrollBar>
#include <QTextBlock>
#include <QTextLayout>

#include "app/design_colours.h"
#include "app/editor_fill.h"
#include "app/editor_positions.h"
#include "app/engine_texts.h"
#include "app/gbk_text.h"
#include "app/main_widgets.h"
#include "app/panel_label.h"
#include "app/safety_questions.h"

namespace vev::app {
namespace {

struct DialogText {
  Q_DECLARE_TR_FUNCTIONS(Dialogs)
};

// Functions, not constants: the texts are translated once the catalogues are loaded.
QString TextFilter() {
  return DialogText::tr("文本文件(*.txt);;所有文件(*.*)");
}

QString BookFilter() {
  return DialogText::tr("电子书文件(*.vev);;所有文件(*.*)");
}

// Any result other than Save or Discard counts as cancel, so a box dismissed by another route
// neither saves nor discards.
UnsavedAnswer AskUnsavedBox(QWidget* owner) {
  const std::unique_ptr<QMessageBox> box = MakeUnsavedBox(owner);
  switch (box->exec()) {
    case QMessageBox::Save:
      return UnsavedAnswer::kSave;
    case QMessageBox::Discard:
      return UnsavedAnswer::kDiscard;
    default:
      return UnsavedAnswer::kCancel;
  }
}

}  // namespace

std::string NativePath(const QString& path) {
  return QFile::encodeName(path).toStdString();
}

QString PathFromNative(std::string_view path) {
  return QFile::decodeName(QByteArray(path.data(), static_cast<qsizetype>(path.size())));
}

// The lambdas keep owner as a bare pointer, so the widget must outlive the hooks and their copies.
// The folder is captured by value: a later change of it does not reach these dialogs.
DialogHooks DialogHooks::Defaults(QWidget* owner, const QString& book_dialog_folder) {
  DialogHooks hooks;
  hooks.ask_unsaved = [owner] { return AskUnsavedBox(owner); };
  hooks.ask_yes_no = [owner](const QString& text, const QString& caption) {
    QMessageBox box(QMessageBox::Question, caption, text, QMessageBox::Yes | QMessageBox::No,
                    owner);
    // The main window can itself stay on top; without the same hint the box could open behind it.
    box.setWindowFlag(Qt::WindowStaysOnTopHint);
    box.button(QMessageBox::Yes)->setText(DialogText::tr("是(&Y)"));
    box.button(QMessageBox::No)->setText(DialogText::tr("否(&N)"));
    // Every yes-or-no question asks before something is changed for good: Enter keeps all.
    box.setDefaultButton(QMessageBox::No);
    box.setEscapeButton(QMessageBox::No);
    return box.exec() == QMessageBox::Yes;
  };
  hooks.ask_costly_key = [owner](const QString& text) {
    QMessageBox box(QMessageBox::Question, DialogText::tr("询问"), text,
                    QMessageBox::Yes | QMessageBox::No, owner);
    box.setWindowFlag(Qt::WindowStaysOnTopHint);
    box.button(QMessageBox::Yes)->setText(DialogText::tr("是(&Y)"));
    box.button(QMessageBox::No)->setText(DialogText::tr("否(&N)"));
    box.setDefaultButton(QMessageBox::No);
    box.setEscapeButton(QMessageBox::No);
    return box.exec() == QMessageBox::Yes;
  };
  hooks.show_error = [owner](const QString& message) {
    QMessageBox::critical(owner, owner->windowTitle(), message);
  };
  // Both hooks hold this one value, so the encoding outlives the dialog and copies of the hooks
  // still agree on it. Before the first import it reads kAuto.
  auto encoding = std::make_shared<text::EncodingChoice>(text::EncodingChoice::kAuto);
  hooks.ask_text_files_to_import = [owner, encoding] {
    return AskTextFilesWithEncoding(owner, *encoding);
  };
  hooks.import_encoding = [encoding] { return *encoding; };
  hooks.ask_recover = [owner] {
    const std::unique_ptr<QMessageBox> box = MakeRecoverBox(owner);
    box->exec();
    return RecoverAnswerOf(*box);
  };
  hooks.ask_backup_to_open = [owner](const std::vector<engine::BackupPresenter::Backup>& backups) {
    return AskBackupToOpen(owner, backups);
  };
  hooks.ask_backup_password = [owner](const QString& backup_name) {
    return AskBackupPassword(owner, backup_name);
  };
  hooks.ask_restore_backup = [owner](const QString& question) {
    const std::unique_ptr<QMessageBox> box = MakeRestoreBackupBox(owner, question);
    box->exec();
    return box->clickedButton() == box->button(QMessageBox::Yes);
  };
  hooks.ask_copy_password = [owner](const QString& copy_name) {
    return AskCopyPassword(owner, copy_name);
  };
  hooks.ask_changed_on_disk = [owner](bool merge_is_default) {
    const std::unique_ptr<QMessageBox> box = MakeChangedOnDiskBox(owner, merge_is_default);
    box->exec();
    return ChangedOnDiskAnswerOf(*box);
  };
  hooks.ask_file_to_open = [owner, book_dialog_folder](const QString& title,
                                                       const QString& filter) {
    return QFileDialog::getOpenFileName(owner, title, book_dialog_folder, filter);
  };
  hooks.ask_password_change = [owner](const CurrentCheck& current_ok) {
    return AskPasswordChange(owner, current_ok);
  };
  hooks.ask_new_password = [owner](const QString& note) {
    return AskNewPassword(owner, DialogText::tr("设置密码"), note);
  };
  hooks.ask_password_again = [owner] { return AskPasswordAgain(owner); };
  // Shared like the encoding above, but it starts from the remembered form.
  auto form = std::make_shared<engine::TextForm>(RememberedTextForm());
  hooks.ask_text_file_to_save = [owner, form](const QString& suggested_name) {
    QFileDialog dialog(owner, DialogText::tr("保存为文本文件"), QString(), TextFilter());
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    // A name typed without a suffix gains one: notes becomes notes.txt.
    dialog.setDefaultSuffix(QStringLiteral("txt"));
    dialog.selectFile(suggested_name);
    QComboBox* choice = AddTextFormChoice(dialog);
    // Cancelling returns before the form is touched, so saved_text_form still tells the earlier
    // choice.
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) return QString();
    *form = ChosenTextForm(*choice);
    return dialog.selectedFiles().first();
  };
  hooks.saved_text_form = [form] { return *form; };
  hooks.ask_export_unenciphered = [owner] { return AskExportUnenciphered(owner); };
  hooks.ask_book_export = [owner](const QString& suggested_name) {
    return AskBookExport(owner, suggested_name);
  };
  hooks.ask_pdf_file = [owner](const QString& suggested_name) {
    return AskPdfFile(owner, suggested_name);
  };
  hooks.ask_print = [owner](QPrinter& printer, PrintScope& scope) {
    return AskPrint(owner, printer, scope);
  };
  return hooks;
}

// Both arguments are kept by reference and must outlive the port. A hook replaced later is
// therefore used from the next call on.
MainWindowPort::MainWindowPort(const MainControls& controls, DialogHooks& hooks)
    : c_(controls), hooks_(hooks) {}

void MainWindowPort::ShowBookList(const std::vector<std::string>& names, int selected) {
  // Refilling the box would otherwise emit index changes that look like the user picking a book.
  // The box is still silent while book_list_shown runs.
  const QSignalBlocker blocker(c_.list_book);
  c_.list_book->clear();
  for (const std::string& name : names) c_.list_book->addItem(QStringFromBytes(name));
  c_.list_book->setCurrentIndex(selected);
  book_list_shown();
}

void MainWindowPort::ShowTitles(const format::Lines& titles) {
  // Called before the list changes, here and in the three methods below. That works because the
  // window's handler just schedules its work for later; one reading the list at once would see the
  // old titles.
  state_shown();
  c_.list_cap->clear();
  // Added in one insertion: whatever follows the list's changes (the title filter) runs once,
  // not once per title over all the titles before it.
  QStringList texts;
  texts.reserve(static_cast<qsizetype>(titles.size()));
  for (std::string_view title : titles) texts.push_back(QStringFromBytes(title));
  c_.list_cap->addItems(texts);
}

void MainWindowPort::AppendTitle(std::string_view title) {
  state_shown();
  c_.list_cap->addItem(QStringFromBytes(title));
}

void MainWindowPort::RemoveTitleAt(int row) {
  state_shown();
  // takeItem hands the item over, so it must be deleted here; for a row outside the list it gives
  // null, and the delete does nothing.
  delete c_.list_cap->takeItem(row);
}

void MainWindowPort::SetTitleAt(int row, std::string_view title) {
  state_shown();
  if (QListWidgetItem* item = c_.list_cap->item(row)) item->setText(QStringFromBytes(title));
}

void MainWindowPort::SelectTitleRow(int row) {
  if (row < 0) {
    c_.list_cap->clearSelection();
    c_.list_cap->setCurrentRow(-1);
    return;
  }
  c_.list_cap->setCurrentRow(row);
}

// The flag covers the calls below while they run; FillingPiece covers pieces that go in after such
// a call has returned.
bool MainWindowPort::FillingEditor() const {
  return filling_editor_ || FillingPiece(*c_.memo_source);
}

std::string MainWindowPort::EditorText() const {
  return EditorBytes(*c_.memo_source);
}

// The raw text is taken now, with the fill finished so nothing is missing; the conversion to bytes
// waits until the returned function runs. That function does not touch the editor, so later edits
// leave its result unchanged.
std::function<std::string()> MainWindowPort::EditorTextLater() const {
  FinishFill(*c_.memo_source);
  return [raw = c_.memo_source->document()->toRawText()] { return BytesOfRawText(raw); };
}

// characterCount includes the closing paragraph separator, hence the minus one: a document holding
// abc counts 4, its end position is 3, and the offset there is 3 bytes. An unfinished fill adds
// the bytes still waiting.
std::size_t MainWindowPort::EditorTextSize() const {
  const QTextDocument& document = *c_.memo_source->document();
  return ByteOffsetOf(document, document.characterCount() - 1) + BytesToCome(*c_.memo_source);
}

void MainWindowPort::SetEditorText(std::string_view text) {
  filling_editor_ = true;
  SetEditorBytes(*c_.memo_source, text);
  filling_editor_ = false;
}

void MainWindowPort::GiveEditorText(std::string text) {
  filling_editor_ = true;
  FillEditor(*c_.memo_source, std::move(text));
  filling_editor_ = false;
}

void MainWindowPort::MarkEditorClean() {
  filling_editor_ = true;
  c_.memo_source->document()->setModified(false);
  filling_editor_ = false;
}

// With a selection this is its start, whichever end the caret is on.
std::size_t MainWindowPort::EditorCaret() const {
  return ByteOffsetOf(*c_.memo_source->document(), c_.memo_source->textCursor().selectionStart());
}

void MainWindowPort::SetEditorCaret(std::size_t offset) {
  // A caret at or past the end of what is shown so far belongs in the text still to come.
  if (Filling(*c_.memo_source) && offset >= EditorTextSize() - BytesToCome(*c_.memo_source)) {
    FinishFill(*c_.memo_source);
  }
  QTextCursor cursor = c_.memo_source->textCursor();
  cursor.setPosition(PositionOfByteOffset(*c_.memo_source->document(), offset));
  c_.memo_source->setTextCursor(cursor);
  c_.memo_source->ensureCursorVisible();
  c_.memo_source->setFocus(Qt::OtherFocusReason);
}

void MainWindowPort::SelectAllEditorText() {
  // Without this the selection would stop at the end of the pieces shown so far.
  FinishFill(*c_.memo_source);
  c_.memo_source->selectAll();
}

// Returns the lines as the user sees them: with word wrap each visual row is one line, otherwise
// each block is.
std::vector<std::string> MainWindowPort::EditorLines() const {
  FinishFill(*c_.memo_source);
  std::vector<std::string> lines;
  const QTextDocument& document = *c_.memo_source->document();
  if (document.isEmpty()) return lines;
  const bool wrapped = EditorWordWrap();
  for (QTextBlock block = document.begin(); block.isValid(); block = block.next()) {
    // For example, an a followed by two line breaks has three blocks and gives a and one empty
    // line.
    const QString text = block.text();
    // The last block is a line only when it holds text: a final line break adds no line.
    if (!block.next().isValid() && text.isEmpty()) break;
    // Called for its side effect: a block not laid out yet gets its rows here. Without that, a
    // wrapped block off screen could report none and be taken as one line.
    if (wrapped) document.documentLayout()->blockBoundingRect(block);
    const QTextLayout* layout = block.layout();
    if (!wrapped || layout == nullptr || layout->lineCount() <= 1) {
      lines.push_back(BytesFromQString(text));
      continue;
    }
    for (int i = 0; i < layout->lineCount(); ++i) {
      const QTextLine line = layout->lineAt(i);
      // textStart counts from the block's start: 25 characters wrapped at 10 give the pieces 0 to
      // 9, 10 to 19 and 20 to 24.
      lines.push_back(BytesFromQString(text.mid(line.textStart(), line.textLength())));
    }
  }
  return lines;
}

bool MainWindowPort::EditorWordWrap() const {
  return c_.memo_source->lineWrapMode() != QPlainTextEdit::NoWrap;
}

void MainWindowPort::SetEditorWordWrap(bool wrap) {
  c_.memo_source->setLineWrapMode(wrap ? QPlainTextEdit::WidgetWidth : QPlainTextEdit::NoWrap);
  c_.memo_source->setHorizontalScrollBarPolicy(wrap ? Qt::ScrollBarAlwaysOff
                                                    : Qt::ScrollBarAlwaysOn);
}

std::string MainWindowPort::TitleBoxText() const {
  return BytesFromQString(c_.edit_cap->text());
}

void MainWindowPort::SetTitleBoxText(std::string_view text) {
  c_.edit_cap->setText(QStringFromBytes(text));
}

std::string MainWindowPort::InfoBoxText() const {
  return BytesFromQString(c_.edit_info->text());
}

void MainWindowPort::SetInfoBoxText(std::string_view text) {
  c_.edit_info->setText(QStringFromBytes(text));
}

// Read-only, not disabled, so the text can still be selected and copied. Qt shows the hint while
// the editor is empty.
void MainWindowPort::SetRecordEditable(bool editable, std::string_view hint) {
  c_.memo_source->setReadOnly(!editable);
  c_.memo_source->setPlaceholderText(TranslateEngineText(QStringFromBytes(hint)));
  c_.edit_cap->setReadOnly(!editable);
  c_.edit_info->setReadOnly(!editable);
}

void MainWindowPort::ShowBackupView(std::string_view backup_name) {
  if (backup_view_shown) backup_view_shown(PathFromNative(backup_name));
}

// The record's byte count keeps its own cell; every other text goes to the wide one.
void MainWindowPort::SetStatusText(std::string_view text) {
  state_shown();
  // Matched before translation, since the pattern is in the engine's own wording. 共12个字节 goes to
  // the bytes cell; the same words after other text go to the wide one.
  static const QRegularExpression byte_count(QStringLiteral("^共\\d+个字节$"));
  const QString shown = QStringFromBytes(text);
  const std::size_t cell = byte_count.match(shown).hasMatch() ? kBytesCell : kStatusCell;
  c_.bar_panels[cell]->setText(TranslateEngineText(shown));
}

void MainWindowPort::ShowFingerprints(std::string_view key_line, std::string_view book_line,
                                      engine::FingerprintColour colour) {
  const QColor qcolour = colour == engine::FingerprintColour::kRed ? Qt::red : Qt::blue;
  for (auto [panel, text] :
       {std::pair{c_.panel_key_hash, key_line}, std::pair{c_.panel_book_hash, book_line}}) {
    panel->setText(TranslateEngineText(QStringFromBytes(text)));
    SetDesignColour(panel, QPalette::WindowText, qcolour);
    // A click on either panel hides both, so new fingerprints have to show them again.
    panel->setVisible(true);
  }
}

void MainWindowPort::SetRecordMenuAutoPopup(bool on) {
  record_menu_auto_popup_ = on;
}

// A clipboard without text, such as one holding an image, gives nullopt, which keeps it apart from
// text that is empty.
std::optional<std::string> MainWindowPort::ClipboardText() const {
  const QMimeData* data = QGuiApplication::clipboard()->mimeData();
  if (data == nullptr || !data->hasText()) return std::nullopt;
  return BytesFromQString(CrLfText(data->text()));
}

void MainWindowPort::SetClipboardText(std::string_view text) {
  // Other programs on this desktop expect bare LF line breaks.
  QGuiApplication::clipboard()->setText(
      QStringFromBytes(text).replace(QStringLiteral("\r\n"), QStringLiteral("\n")));
}

std::vector<std::string> MainWindowPort::AskTextFilesToImport() {
  std::vector<std::string> paths;
  for (const QString& path : hooks_.ask_text_files_to_import()) paths.push_back(NativePath(path));
  return paths;
}

// An unset hook falls back to kAuto here. The ask hooks are called untested, and an empty
// std::function throws, so they must be set before the engine asks.
text::EncodingChoice MainWindowPort::ImportEncodingChoice() const {
  return hooks_.import_encoding ? hooks_.import_encoding() : text::EncodingChoice::kAuto;
}

engine::ChangedOnDiskAnswer MainWindowPort::AskBookChangedOnDisk(bool merge_is_default) {
  return hooks_.ask_changed_on_disk(merge_is_default);
}

engine::RecoverAnswer MainWindowPort::AskRecover() {
  return hooks_.ask_recover();
}

std::string MainWindowPort::AskBookToOpen() {
  const QString path = hooks_.ask_file_to_open(DialogText::tr("打开TXT电子书文件"), BookFilter());
  return path.isEmpty() ? std::string() : NativePath(path);
}

std::string MainWindowPort::AskBookToEmbed() {
  return AskBookToOpen();
}

// The suggested name is read as UTF-8 while the chosen path goes back in native bytes, so the two
// ends use different conversions. Cancelling returns an empty string.
std::string MainWindowPort::AskTextFileToSave(std::string_view suggested_name) {
  const QString path = hooks_.ask_text_file_to_save(
      QString::fromUtf8(suggested_name.data(), static_cast<qsizetype>(suggested_name.size())));
  return path.isEmpty() ? std::string() : NativePath(path);
}

engine::TextForm MainWindowPort::SavedTextForm() const {
  return hooks_.saved_text_form ? hooks_.saved_text_form() : engine::TextForm::kGbkCrLf;
}

bool MainWindowPort::AskYesNo(std::string_view text, std::string_view caption) {
  return hooks_.ask_yes_no(TranslateEngineText(QStringFromBytes(text)),
                           TranslateEngineText(QStringFromBytes(caption)));
}

void MainWindowPort::ShowError(std::string_view message) {
  hooks_.show_error(TranslateEngineText(QStringFromBytes(message)));
}

}  // namespace vev::app

#pragma once

#include <QString>
#include <QStringList>
#include <functional>

#include "app/export_dialogs.h"
#include "app/form_layout.h"
#include "app/password_dialog.h"
#include "engine/backup_presenter.h"
#include "engine/window_port.h"

class QWidget;

namespace vev::app {

enum class UnsavedAnswer { kSave, kDiscard, kCancel };

// Every modal question and dialog of the window goes through one of these, so a test can answer
// it without a modal box. The defaults show the real boxes and dialogs.
struct DialogHooks {
  std::function<UnsavedAnswer()> ask_unsaved;
  std::function<bool(const QString& text, const QString& caption)> ask_yes_no;
  std::function<void(const QString& message)> show_error;
  // A yes-or-no question whose default is no: the answer that risks nothing.
  std::function<bool(const QString& text)> ask_costly_key;
  std::function<QStringList()> ask_text_files_to_import;
  std::function<QString(const QString& title, const QString& filter)> ask_file_to_open;
  std::function<QString(const QString& suggested_name)> ask_text_file_to_save;
  // The form chosen with the file of the last ask_text_file_to_save.
  std::function<engine::TextForm()> saved_text_form;
  // Whether to write text out of the book unenciphered (default: no).
  std::function<bool()> ask_export_unenciphered;
  std::function<std::optional<BookExportChoice>(const QString& suggested_name)> ask_book_export;
  std::function<std::optional<PdfChoice>(const QString& suggested_name)> ask_pdf_file;
  // Qt's print dialog: the printer set up and what to print; false when cancelled.
  std::function<bool(QPrinter& printer, PrintScope& scope)> ask_print;
  std::function<std::optional<PasswordChange>(const CurrentCheck& current_ok)> ask_password_change;
  // A new password, asked twice (a classic book under the empty password becoming strong).
  std::function<std::optional<QString>(const QString& note)> ask_new_password;
  // The password in force once more, before a new book is written with it.
  std::function<std::optional<QString>()> ask_password_again;
  // The encoding chosen with the files of the last ask_text_files_to_import.
  std::function<text::EncodingChoice()> import_encoding;
  std::function<engine::ChangedOnDiskAnswer(bool merge_is_default)> ask_changed_on_disk;
  std::function<engine::RecoverAnswer()> ask_recover;
  // The index of the backup to open (rows: time, size, records), or -1.
  std::function<int(const std::vector<engine::BackupPresenter::Backup>& backups)>
      ask_backup_to_open;
  // The password of a backup that the key in force does not open; nothing when cancelled.
  std::function<std::optional<QString>(const QString& backup_name)> ask_backup_password;
  // The password of a conflict copy that the key in force does not open; nothing when cancelled.
  std::function<std::optional<QString>(const QString& copy_name)> ask_copy_password;
  // Whether to restore the viewed version: question names what it replaces (default: no).
  std::function<bool(const QString& question)> ask_restore_backup;

  static DialogHooks Defaults(QWidget* owner, const QString& book_dialog_folder);
};

// The engine's view of the main window.
class MainWindowPort : public engine::WindowPort {
 public:
  MainWindowPort(const MainControls& controls, DialogHooks& hooks);

  // True while the engine is filling the editor, or a piece of a long text goes in: no edit of
  // the user's.
  bool FillingEditor() const;
  bool RecordMenuAutoPopup() const { return record_menu_auto_popup_; }
  // Called whenever the engine shows a status text or changes the record list: the book's state
  // (which book, saved or not) may have changed.
  std::function<void()> state_shown = [] {};

  void ShowBookList(const std::vector<std::string>& names, int selected) override;
  // Hears the book list shown, perhaps of another folder.
  std::function<void()> book_list_shown = [] {};
  void ShowTitles(const format::Lines& titles) override;
  void AppendTitle(std::string_view title) override;
  void RemoveTitleAt(int row) override;
  void SetTitleAt(int row, std::string_view title) override;
  void SelectTitleRow(int row) override;

  std::string EditorText() const override;
  // Counted from the byte counts the editor keeps per line, without building the text.
  std::size_t EditorTextSize() const override;
  std::function<std::string()> EditorTextLater() const override;
  void SetEditorText(std::string_view text) override;
  void GiveEditorText(std::string text) override;
  void MarkEditorClean() override;
  std::size_t EditorCaret() const override;
  void SetEditorCaret(std::size_t offset) override;
  void SelectAllEditorText() override;
  std::vector<std::string> EditorLines() const override;
  bool EditorWordWrap() const override;
  void SetEditorWordWrap(bool wrap) override;

  std::string TitleBoxText() const override;
  void SetTitleBoxText(std::string_view text) override;
  std::string InfoBoxText() const override;
  void SetInfoBoxText(std::string_view text) override;

  void SetRecordEditable(bool editable, std::string_view hint) override;
  void SetStatusText(std::string_view text) override;
  void ShowBackupView(std::string_view backup_name) override;
  // Hears the backup shown read-only (its file name), or empty when the view closes.
  std::function<void(const QString& backup_name)> backup_view_shown;
  void ShowFingerprints(std::string_view key_line, std::string_view book_line,
                        engine::FingerprintColour colour) override;
  void SetRecordMenuAutoPopup(bool on) override;

  std::optional<std::string> ClipboardText() const override;
  void SetClipboardText(std::string_view text) override;

  std::vector<std::string> AskTextFilesToImport() override;
  text::EncodingChoice ImportEncodingChoice() const override;
  std::string AskBookToOpen() override;
  std::string AskBookToEmbed() override;
  std::string AskTextFileToSave(std::string_view suggested_name) override;
  engine::TextForm SavedTextForm() const override;
  bool AskYesNo(std::string_view text, std::string_view caption) override;
  engine::ChangedOnDiskAnswer AskBookChangedOnDisk(bool merge_is_default) override;
  engine::RecoverAnswer AskRecover() override;
  void ShowError(std::string_view message) override;

 private:
  const MainControls& c_;
  DialogHooks& hooks_;
  bool filling_editor_ = false;
  bool record_menu_auto_popup_ = false;
};

// Native path bytes of a path Qt gives, and back.
std::string NativePath(const QString& path);
QString PathFromNative(std::string_view path);

}  // namespace vev::app

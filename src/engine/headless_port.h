#pragma once

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "engine/window_port.h"

namespace vev::engine {

// A window without a display: every control is a plain member. Tests run the presenter on it and
// inspect and script it (dialog answers, clipboard).
class HeadlessPort : public WindowPort {
 public:
  void ShowBookList(const std::vector<std::string>& names, int selected) override;
  void ShowTitles(const format::Lines& titles) override;
  void AppendTitle(std::string_view title) override;
  void RemoveTitleAt(int row) override;
  void SetTitleAt(int row, std::string_view title) override;
  void SelectTitleRow(int row) override;

  std::string EditorText() const override { return editor_text; }
  std::size_t EditorTextSize() const override { return editor_text.size(); }
  void SetEditorText(std::string_view text) override;
  std::size_t EditorCaret() const override { return caret; }
  void SetEditorCaret(std::size_t offset) override;
  void SelectAllEditorText() override;
  // The text's own lines: a headless editor never wraps.
  std::vector<std::string> EditorLines() const override;
  bool EditorWordWrap() const override { return word_wrap; }
  void SetEditorWordWrap(bool wrap) override;

  std::string TitleBoxText() const override { return title_box; }
  void SetTitleBoxText(std::string_view text) override { title_box = text; }
  std::string InfoBoxText() const override { return info_box; }
  void SetInfoBoxText(std::string_view text) override { info_box = text; }

  void SetRecordEditable(bool editable, std::string_view hint) override;
  void SetStatusText(std::string_view text) override;
  void ShowBackupView(std::string_view backup_name) override { backup_view = backup_name; }
  void ShowFingerprints(std::string_view key_line, std::string_view book_line,
                        FingerprintColour colour) override;
  void SetRecordMenuAutoPopup(bool on) override { record_menu_popup = on; }

  std::optional<std::string> ClipboardText() const override { return clipboard; }
  void SetClipboardText(std::string_view text) override { clipboard = std::string(text); }

  std::vector<std::string> AskTextFilesToImport() override { return files_to_import; }
  text::EncodingChoice ImportEncodingChoice() const override { return import_encoding; }
  std::string AskBookToOpen() override { return book_to_open; }
  std::string AskBookToEmbed() override { return book_to_embed; }
  std::string AskTextFileToSave(std::string_view suggested_name) override;
  bool AskYesNo(std::string_view text, std::string_view caption) override;
  ChangedOnDiskAnswer AskBookChangedOnDisk(bool merge_is_default) override;
  RecoverAnswer AskRecover() override;
  void ShowError(std::string_view message) override { errors.emplace_back(message); }

  // Views.
  std::vector<std::string> book_list;
  int book_row = -1;
  std::vector<std::string> titles;
  int title_row = -1;
  std::string editor_text;
  std::size_t caret = 0;
  bool all_selected = false;
  bool word_wrap = false;
  int wrap_changes = 0;
  std::string title_box;
  std::string info_box;
  bool record_editable = true;
  std::string editor_hint;
  std::string backup_view;  // the backup shown read-only, or empty
  std::string status;
  std::vector<std::string> status_history;
  bool keep_status_history = false;
  bool fingerprints_visible = false;
  std::string key_line;
  std::string book_line;
  FingerprintColour fingerprint_colour = FingerprintColour::kBlue;
  bool record_menu_popup = false;
  std::optional<std::string> clipboard;

  // Scripted answers and what was asked.
  std::vector<std::string> files_to_import;
  text::EncodingChoice import_encoding = text::EncodingChoice::kAuto;
  std::string book_to_open;
  std::string book_to_embed;
  std::string save_path;
  std::string suggested_name;
  bool answer_yes = false;
  std::string question;
  // Unless told otherwise, a changed book is never overwritten: the answer cancels.
  ChangedOnDiskAnswer changed_on_disk_answer = ChangedOnDiskAnswer::kCancel;
  int changed_on_disk_questions = 0;
  bool merge_was_default = false;  // as the last changed-on-disk question offered it
  // Unless told otherwise, a recovery file is left for later.
  RecoverAnswer recover_answer = RecoverAnswer::kLater;
  int recover_questions = 0;
  std::vector<std::string> errors;
};

}  // namespace vev::engine

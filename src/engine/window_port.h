#pragma once

#include <cstddef>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "crypto/secure_bytes.h"
#include "engine/book_export.h"
#include "format/line_list.h"
#include "text/encoding_guess.h"

namespace vev::engine {

enum class FingerprintColour { kBlue, kRed };

// What to do with unsaved changes that a run which ended without saving left behind.
enum class RecoverAnswer {
  kRecover,  // open them as the book, unsaved
  kDiscard,  // delete them
  kLater,    // leave them for the next open
};

// What to do when a save finds that the book's file changed on disk since it was read.
enum class ChangedOnDiskAnswer {
  kReload,     // read the book again, dropping the changes made here
  kSaveCopy,   // write the changes here as a new book beside it
  kOverwrite,  // replace the file anyway
  kMerge,      // merge the version on disk into the changes here, record by record, then save
  kCancel,     // write nothing
};

// What the presenters (BookSession) read from and show in the main window, and the questions
// they ask there; no other part of the engine uses it. The window implements it; tests use a
// plain in-memory one (HeadlessPort).
//
// Texts passed either way are GBK (GB18030) byte strings, exactly as stored in a book; the window
// converts them for display. Editor positions are byte offsets into the editor's GBK text.
// File paths are native file-system byte strings (UTF-8 on Linux), never GBK.
// A call from the engine must not call back into the engine (a list's selection signal, say),
// except that the editor's change event may report MemoSourceChange.
class WindowPort {
 public:
  virtual ~WindowPort() = default;

  // Book list (ListBook): replace every entry; selected is -1 for none.
  virtual void ShowBookList(const std::vector<std::string>& names, int selected) = 0;

  // Title list (ListCap). Rows are record indices; -1 selects nothing.
  virtual void ShowTitles(const format::Lines& titles) = 0;
  virtual void AppendTitle(std::string_view title) = 0;
  virtual void RemoveTitleAt(int row) = 0;
  virtual void SetTitleAt(int row, std::string_view title) = 0;
  virtual void SelectTitleRow(int row) = 0;

  // Editor (MemoSource). Setting the text is not an edit: the engine keeps its own pending-edit
  // flag, and the window reports the user's edits with RecordPresenter::MemoSourceChange.
  virtual std::string EditorText() const = 0;
  virtual std::size_t EditorTextSize() const { return EditorText().size(); }
  // The editor's text as EditorText gives it, taken now but made when called, on any thread: a
  // save takes it on the window's thread and converts it on the worker that writes the book.
  virtual std::function<std::string()> EditorTextLater() const {
    return [text = EditorText()] { return text; };
  }
  virtual void SetEditorText(std::string_view text) = 0;
  // SetEditorText of a deciphered text the window may keep as long as it needs it: it wipes it
  // once done with it.
  virtual void GiveEditorText(std::string text) {
    SetEditorText(text);
    crypto::Wipe(text);
  }
  // The editor's text is now what the current record holds: undoing back to here is no edit.
  virtual void MarkEditorClean() {}
  // Selection start, as a byte offset.
  virtual std::size_t EditorCaret() const = 0;
  // Places the caret (clamped to the end), scrolls it into view and focuses the editor.
  virtual void SetEditorCaret(std::size_t offset) = 0;
  // Selects the whole text (the selection stays visible afterwards).
  virtual void SelectAllEditorText() = 0;
  // The editor's own display lines: with word wrap on, each wrapped piece counts as a line.
  virtual std::vector<std::string> EditorLines() const = 0;
  virtual bool EditorWordWrap() const = 0;
  // On: vertical scroll bar only; off: both scroll bars.
  virtual void SetEditorWordWrap(bool wrap) = 0;

  // Title box (EditCap) and information box (EditInfo).
  virtual std::string TitleBoxText() const = 0;
  virtual void SetTitleBoxText(std::string_view text) = 0;
  virtual std::string InfoBoxText() const = 0;
  virtual void SetInfoBoxText(std::string_view text) = 0;

  // Whether the editor and both boxes take typing: only while a record is current, so nothing
  // can be typed that has nowhere to be stored. hint is shown in an empty read-only editor.
  virtual void SetRecordEditable(bool editable, std::string_view hint) = 0;

  // A backup is shown in the book's place, read-only (its file name, GBK), or no longer (empty).
  virtual void ShowBackupView(std::string_view backup_name) { (void)backup_name; }

  // Panel 0 of the status bar.
  virtual void SetStatusText(std::string_view text) = 0;

  // The two fingerprint lines (PanelKeyHash, PanelBookHash): makes both visible with these
  // captions and this text colour.
  virtual void ShowFingerprints(std::string_view key_line, std::string_view book_line,
                                FingerprintColour colour) = 0;

  // Whether right-clicking the title list opens the record menu (PopList).
  virtual void SetRecordMenuAutoPopup(bool on) = 0;

  // Clipboard text; nothing when the clipboard holds no text.
  virtual std::optional<std::string> ClipboardText() const = 0;
  virtual void SetClipboardText(std::string_view text) = 0;

  // Dialogs. Each returns the chosen paths, or empty when the user cancels.
  // "文本文件导入", several *.txt (or any) files.
  virtual std::vector<std::string> AskTextFilesToImport() = 0;
  // The encoding the user chose with the files of the last AskTextFilesToImport.
  virtual text::EncodingChoice ImportEncodingChoice() const = 0;
  // A book to open (OpenBook), starting in the program's folder.
  virtual std::string AskBookToOpen() = 0;
  // "打开TXT电子书文件": a book to embed as a record.
  virtual std::string AskBookToEmbed() = 0;
  // "保存为文本文件", default extension "txt"; suggested_name is a file name (UTF-8).
  virtual std::string AskTextFileToSave(std::string_view suggested_name) = 0;
  // The form chosen with the file of the last AskTextFileToSave.
  virtual TextForm SavedTextForm() const { return TextForm::kGbkCrLf; }

  // Modal question with Yes and No, question icon, above all windows. True for Yes.
  virtual bool AskYesNo(std::string_view text, std::string_view caption) = 0;
  // Modal question: the book's file changed on disk since it was read here. The default button
  // is kMerge when the version both started from is known (merge_is_default), else kSaveCopy;
  // both lose nothing.
  virtual ChangedOnDiskAnswer AskBookChangedOnDisk(bool merge_is_default) = 0;
  // Modal question: unsaved changes of an earlier run were found for the book being opened.
  // The default button is kRecover.
  virtual RecoverAnswer AskRecover() = 0;
  // Modal error message box (a file that could not be read or written).
  virtual void ShowError(std::string_view message) = 0;
};

}  // namespace vev::engine

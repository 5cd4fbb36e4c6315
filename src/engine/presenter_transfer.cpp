// Texts coming into records and going out of them: text files imported, books included, the
// clipboard, and a record's text written to a file.
#include <algorithm>
#include <string>

#include "engine/book_export.h"
#include "engine/book_file.h"
#include "engine/presenter_output.h"
#include "engine/status_texts.h"
#include "engine/text_rules.h"
#include "engine/transfer_presenter.h"
#include "format/record_header.h"
#include "format/tag_fields.h"
#include "text/gb_codec.h"

namespace vev::engine {
namespace {

// The status after an import: the encoding read, or nothing for plain ASCII.
const char* ImportedAs(text::TextEncoding encoding) {
  switch (encoding) {
    case text::TextEncoding::kUtf8:
      return texts::kImportedAsUtf8;
    case text::TextEncoding::kGbk:
      return texts::kImportedAsGbk;
    case text::TextEncoding::kUtf16Le:
    case text::TextEncoding::kUtf16Be:
      return texts::kImportedAsUtf16;
    case text::TextEncoding::kBig5:
      return texts::kImportedAsBig5;
    case text::TextEncoding::kAscii:
      break;
  }
  return nullptr;
}

// What is said of a file with bytes foreign to the encoding it was read in.
const char* NotInEncoding(text::TextEncoding encoding) {
  if (encoding == text::TextEncoding::kBig5) return texts::kNotBig5;
  if (encoding == text::TextEncoding::kGbk) return texts::kNotGbk;
  if (encoding == text::TextEncoding::kUtf16Le || encoding == text::TextEncoding::kUtf16Be) {
    return texts::kNotUtf16;
  }
  return texts::kNotUtf8;
}

struct Skip {
  const char* why;
  Result result;
};

Skip WhySkipped(const ImportedRecord& record) {
  if (record.folder) return {texts::kFolderNotImported, Result::kReadFailed};
  if (!record.read) return {texts::kReadFailed, Result::kReadFailed};
  if (record.problem == text::DecodeProblem::kNulByte) return {texts::kNulBytes, Result::kNotText};
  return {NotInEncoding(record.encoding), Result::kBadBytes};
}

}  // namespace

TransferPresenter::TransferPresenter(WindowPort& port, Book& book, PresenterState& state,
                                     RecordPresenter& records)
    : port_(port), book_(book), state_(state), records_(records) {}

// A file that is to become a record of the open book, read whole; a file that cannot be read is
// reported to the user.
Result TransferPresenter::ReadRecordSource(const std::string& path, std::string& bytes) {
  if (!book_.Ready()) return Result::kNoBook;
  std::optional<std::string> read = ReadWholeFile(path);
  if (!read) {
    ShowFileError(port_, texts::kReadFailed, path);
    return Result::kReadFailed;
  }
  bytes = std::move(*read);
  return Result::kOk;
}

Result TransferPresenter::ImportTextFile(const std::string& path, text::EncodingChoice encoding) {
  return ImportTextFiles({path}, encoding);
}

Result TransferPresenter::ImportTextFiles(std::vector<std::string> paths,
                                          text::EncodingChoice encoding) {
  TextImportRequest request;
  if (Result begun = BeginImport(std::move(paths), encoding, request); begun != Result::kOk) {
    return begun;
  }
  return FinishImport(*ReadTextImports(request));
}

Result TransferPresenter::BeginImport(std::vector<std::string> paths, text::EncodingChoice encoding,
                                      TextImportRequest& request) {
  if (RefusedInBackupView(port_, state_)) return Result::kRefused;
  if (!book_.Ready()) return Result::kNoBook;
  request = ImportRequestFor(book_, std::move(paths), encoding);
  import_book_path_ = state_.book_path;
  return Result::kOk;
}

Result TransferPresenter::FinishImport(TextImports imported) {
  // Locked meanwhile: the records wait for the key.
  if (book_.Locked()) return Result::kLocked;
  if (RefusedInBackupView(port_, state_)) return Result::kRefused;
  if (!book_.Ready() || state_.book_path != import_book_path_ || !imported.cipher)
    return Result::kNoBook;
  std::vector<std::string> skipped;  // a line for each file not imported, saying why
  Result outcome = Result::kOk;      // the first file's that was skipped
  std::size_t taken = 0;
  for (ImportedRecord& record : imported.records) {
    if (record.Skipped()) {
      const auto [why, result] = WhySkipped(record);
      skipped.push_back(text::BytesFromUtf8(why) + NameFromFileName(record.path));
      if (outcome == Result::kOk) outcome = result;
      continue;
    }
    port_.AppendTitle(record.title);
    if (!book_.AppendResealed(std::move(record.title), "TXT", std::move(record.body),
                              *imported.cipher, imported.first_index + taken, record.text_hash)) {
      port_.RemoveTitleAt(static_cast<int>(book_.RecordCount()));
      ShowStatus(port_, texts::kBookDamaged);
      return Result::kDamaged;
    }
    // Shown before the status names the encoding, which showing a record would replace.
    if (taken++ == 0) records_.ShowAddedIfNoneCurrent(book_.RecordCount() - 1);
    if (record.rival) {
      ShowStatus(port_, std::string(texts::kImportedInDoubt) + text::EncodingName(record.encoding) +
                            " / " + text::EncodingName(*record.rival));
    } else if (const char* said = ImportedAs(record.encoding)) {
      ShowStatus(port_, said);
    }
  }
  ShowSkippedFiles(skipped);
  return outcome;
}

// One file skipped is named alone; several under a heading, one line each.
void TransferPresenter::ShowSkippedFiles(const std::vector<std::string>& lines) {
  if (lines.empty()) return;
  std::string message =
      lines.size() == 1 ? std::string() : text::BytesFromUtf8(texts::kNotImported);
  for (const std::string& line : lines) {
    if (!message.empty()) message += '\n';
    message += line;
  }
  port_.ShowError(message);
}

void TransferPresenter::NInsSourceClick() {
  if (!book_.Ready()) return;
  std::vector<std::string> paths = port_.AskTextFilesToImport();
  const text::EncodingChoice encoding = port_.ImportEncodingChoice();
  if (!paths.empty()) (void)ImportTextFiles(std::move(paths), encoding);
}

void TransferPresenter::PasteFromClip() {
  if (RefusedInBackupView(port_, state_)) return;
  if (!records_.RecordSelected()) return;
  if (std::optional<std::string> clip = port_.ClipboardText()) {
    port_.SetEditorText(*clip);
    state_.modified = true;
  }
  records_.CommitRecordBody();
}

void TransferPresenter::NewSourceFromClip(bool automatic_title) {
  if (RefusedInBackupView(port_, state_)) return;
  if (!book_.Ready()) return;
  records_.NewSource();
  const int row = static_cast<int>(book_.Titles().size()) - 1;
  records_.ListCapClick(row);
  // A selection the user made while the new record was being shown has run after it; the
  // clipboard text must not replace that record's text.
  if (state_.cur_index != row) return;
  PasteFromClip();
  if (automatic_title) TitleFromText();
  records_.LeaveIfHidden();
}

// The editor's first non-blank line, cut to the book's title length, becomes the title.
void TransferPresenter::TitleFromText() {
  if (book_.CapMaxLen() <= 0) return;
  const std::string text = port_.EditorText();
  std::string_view line = TrimLowBytes(FirstNonBlankLine(text));
  std::string title(CutAtCharBoundary(line, static_cast<std::size_t>(book_.CapMaxLen())));
  if (title.empty()) return;
  port_.SetTitleBoxText(title);
  if (state_.cur_header.empty() || !records_.RecordSelected()) return;
  records_.SetCurrentTitle(std::string(TrimLowBytes(title)));
  format::SetWordWrap(state_.cur_header, true);
  records_.ApplyWordWrap(true);
  records_.CommitRecordHeader();
}

void TransferPresenter::NAppendClick() {
  if (RefusedInBackupView(port_, state_)) return;
  if (!records_.RecordSelected()) return;
  std::string text = port_.EditorText();
  port_.SetEditorCaret(text.size());
  text += "\r\n";
  if (std::optional<std::string> clip = port_.ClipboardText()) text += *clip;
  port_.SetEditorText(text);
  port_.SetEditorCaret(text.size());
  state_.modified = true;
  records_.CommitRecordBody();
}

void TransferPresenter::NIncludeBookClick() {
  if (RefusedInBackupView(port_, state_)) return;
  if (!book_.Ready()) return;
  const std::string path = port_.AskBookToEmbed();
  if (!path.empty()) (void)IncludeBookFile(path);
}

Result TransferPresenter::IncludeBookFile(const std::string& path) {
  if (RefusedInBackupView(port_, state_)) return Result::kRefused;
  std::string bytes;
  if (Result read = ReadRecordSource(path, bytes); read != Result::kOk) return read;
  std::string body = FlattenLineBreaks(format::JoinLines(format::SplitLines(bytes)));
  std::string title = NameFromFileName(FileStem(path));
  port_.AppendTitle(title);
  book_.Append(std::move(title), "BOOK", std::move(body));
  return Result::kOk;
}

void TransferPresenter::NSaveToFileClick() {
  if (!records_.RecordSelected()) return;
  std::string suggested =
      FileNameFromName(book_.Titles()[static_cast<std::size_t>(state_.cur_index)]);
  std::replace(suggested.begin(), suggested.end(), '/', '_');
  const std::string path = port_.AskTextFileToSave(suggested);
  if (path.empty()) return;
  // The dialog has asked before replacing a file; a book is never replaced by plain text.
  const Result exported =
      ExportText(TextIn(port_.EditorText(), port_.SavedTextForm()), path, /*force=*/true);
  if (exported == Result::kRefused) ShowStatus(port_, texts::kExportOverBookRefused);
  if (exported == Result::kWriteFailed) ShowFileError(port_, texts::kWriteFailed, path);
}

void TransferPresenter::NCopyToClipClick() {
  port_.SelectAllEditorText();
  port_.SetClipboardText(port_.EditorText());
}

Result TransferPresenter::ExportRecord(std::size_t index, const std::string& path, bool force) {
  if (!book_.Ready()) return Result::kNoBook;
  if (index >= book_.Titles().size()) return Result::kNoRecord;
  const Result exported = ExportText(records_.RecordText(index), path, force);
  if (exported == Result::kWriteFailed) ShowFileError(port_, texts::kWriteFailed, path);
  return exported;
}

}  // namespace vev::engine

// Records of the open book: selection and commits, creation, removal and order, fields, export.
#include <sys/stat.h>

#include <algorithm>
#include <cassert>
#include <climits>

#include "crypto/secure_bytes.h"
#include "engine/book_export.h"
#include "engine/book_file.h"
#include "engine/record_presenter.h"
#include "engine/status_texts.h"
#include "engine/text_rules.h"
#include "format/book_layout.h"
#include "format/tag_fields.h"
#include "text/gb_codec.h"

namespace vev::engine {
namespace {

using format::BodyLineOf;
using format::HeaderLineOf;

constexpr std::size_t kHeadTitleMax = 256;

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
  if (encoding == text::TextEncoding::kUtf16Le || encoding == text::TextEncoding::kUtf16Be) {
    return texts::kNotUtf16;
  }
  return texts::kNotUtf8;
}

}  // namespace

bool RecordPresenter::RecordSelected() const {
  return cur_index_ >= 0 && static_cast<std::size_t>(cur_index_) < book_.Titles().size();
}

namespace {

// A box holds an edit when it no longer shows the stored field byte for byte and its trimmed
// text differs too: an untouched field keeps its spaces, a trimmed edit is no new change.
bool BoxDiffers(std::string_view box, std::string_view stored) {
  return box != stored && TrimLowBytes(box) != stored;
}

}  // namespace

bool RecordPresenter::TitleBoxPending() const {
  if (cur_header_.empty() || !RecordSelected()) return false;
  return BoxDiffers(port_.TitleBoxText(), book_.Titles()[static_cast<std::size_t>(cur_index_)]);
}

bool RecordPresenter::InfoBoxPending() const {
  if (cur_header_.empty() || !RecordSelected()) return false;
  return BoxDiffers(port_.InfoBoxText(),
                    book_.Open(format::GetTagValue(cur_header_, "INF"),
                               static_cast<std::size_t>(cur_index_), FieldKind::kInfo));
}

// What the boxes hold is stored as leaving them would store it.
void RecordPresenter::CommitBoxes() {
  if (TitleBoxPending()) CommitTitleEdit();
  if (InfoBoxPending()) EditInfoExit();
}

void RecordPresenter::ShowRecordEditable() {
  const bool editable = RecordSelected() && !ViewingBackup();
  const std::string hint =
      !editable && book_.Ready() ? text::BytesFromUtf8(texts::kNewRecordHint) : std::string();
  port_.SetRecordEditable(editable, hint);
}

void RecordPresenter::SelectTitleRow(int row) {
  const bool valid = row >= 0 && static_cast<std::size_t>(row) < book_.RecordCount();
  selected_title_row_ = valid ? row : -1;
}

void RecordPresenter::ListCapClick(int row) {
  SelectTitleRow(row);
  ListCapClick();
}

void RecordPresenter::ListCapClick() {
  RunSelection();
}

void RecordPresenter::SelectAndShow(int row) {
  SelectTitleRow(row);
  ListCapClick();
}

void RecordPresenter::RunSelection() {
  if (modified_) CommitRecordBody();
  cur_index_ = selected_title_row_;
  if (!RecordSelected()) cur_index_ = -1;
  // The list's highlight, the editor and both boxes follow the current record on every path.
  port_.SelectTitleRow(cur_index_);
  if (cur_index_ < 0) {
    ShowNoRecord();
    return;
  }
  ShowRecordEditable();
  const auto index = static_cast<std::size_t>(cur_index_);
  cur_header_ = book_.Lines()[HeaderLineOf(index)];
  port_.SetInfoBoxText(
      book_.Open(format::GetTagValue(cur_header_, "INF"), index, FieldKind::kInfo));
  port_.SetTitleBoxText(book_.Titles()[index]);
  const std::string_view stored =
      book_.HasBody(index) ? book_.Lines()[BodyLineOf(index)] : std::string_view();
  Status(texts::kDeciphering);
  std::string body = book_.Open(stored, index, FieldKind::kBody);
  Status(texts::kDeciphered);
  ApplyWordWrap(format::GetTagValue(cur_header_, "WRAP") == "ON");
  port_.SetEditorText(body);
  crypto::Wipe(body);
  modified_ = false;
  port_.SetStatusText(text::BytesFromUtf8(texts::kByteCountHead) +
                      std::to_string(port_.EditorTextSize()) +
                      text::BytesFromUtf8(texts::kByteCountTail));
}

void RecordPresenter::CommitRecordBody() {
  if (RefusedInBackupView()) return;
  if (!RecordSelected()) return;
  const auto index = static_cast<std::size_t>(cur_index_);
  book_.SetText(index, port_.EditorText());
  Status(texts::kCommitted);
  modified_ = false;
  port_.MarkEditorClean();
}

void RecordPresenter::CommitRecordHeader() {
  if (RefusedInBackupView()) return;
  if (cur_header_.empty() || !RecordSelected()) return;
  const auto index = static_cast<std::size_t>(cur_index_);
  book_.SetHeader(index, cur_header_);
}

void RecordPresenter::MemoSourceChange() {
  // A backup is only viewed: the read-only editor takes no typing.
  if (ViewingBackup()) return;
  modified_ = true;
}

void RecordPresenter::ApplyWordWrap(bool wrap) {
  if (port_.EditorWordWrap() != wrap) port_.SetEditorWordWrap(wrap);
}

// stored_body: the body line as the book stores it (enciphered for the record it becomes).
void RecordPresenter::AppendSealedRecord(std::string title, std::string_view type,
                                         std::string stored_body) {
  port_.AppendTitle(title);
  book_.AppendSealed(std::move(title), type, std::move(stored_body));
}

void RecordPresenter::NewSource() {
  if (RefusedInBackupView()) return;
  if (!book_.Ready()) return;
  std::string title = text::BytesFromUtf8(texts::kUntitled);
  port_.AppendTitle(title);
  book_.Append(std::move(title), "SRC", {});
  ShowAddedIfNoneCurrent(book_.RecordCount() - 1);
}

void RecordPresenter::ShowAddedIfNoneCurrent(std::size_t first_added) {
  if (cur_index_ >= 0) return;
  const int row = FirstVisibleFrom(first_added);
  if (row >= 0) SelectAndShow(row);
}

// A file that is to become a record of the open book, read whole; a file that cannot be read is
// reported to the user.
Result RecordPresenter::ReadRecordSource(const std::string& path, std::string& bytes) {
  if (!book_.Ready()) return Result::kNoBook;
  std::optional<std::string> read = ReadWholeFile(path);
  if (!read) {
    ShowFileError(texts::kReadFailed, path);
    return Result::kReadFailed;
  }
  bytes = std::move(*read);
  return Result::kOk;
}

Result RecordPresenter::ImportTextFile(const std::string& path, text::EncodingChoice encoding) {
  return ImportTextFiles({path}, encoding);
}

Result RecordPresenter::ImportTextFiles(std::vector<std::string> paths,
                                        text::EncodingChoice encoding) {
  TextImportRequest request;
  if (Result begun = BeginImport(std::move(paths), encoding, request); begun != Result::kOk) {
    return begun;
  }
  return FinishImport(*ReadTextImports(request));
}

Result RecordPresenter::BeginImport(std::vector<std::string> paths, text::EncodingChoice encoding,
                                    TextImportRequest& request) {
  if (RefusedInBackupView()) return Result::kRefused;
  if (!book_.Ready()) return Result::kNoBook;
  request = ImportRequestFor(book_, std::move(paths), encoding);
  import_book_path_ = book_path_;
  return Result::kOk;
}

Result RecordPresenter::FinishImport(TextImports imported) {
  // Locked meanwhile: the records wait for the key.
  if (book_.Locked()) return Result::kLocked;
  if (RefusedInBackupView()) return Result::kRefused;
  if (!book_.Ready() || book_path_ != import_book_path_ || !imported.cipher) return Result::kNoBook;
  return AppendImports(std::move(imported));
}

Result RecordPresenter::AppendImports(TextImports imported) {
  for (std::size_t i = 0; i < imported.records.size(); ++i) {
    ImportedRecord& record = imported.records[i];
    if (!record.read) {
      ShowFileError(texts::kReadFailed, record.path);
      return Result::kReadFailed;
    }
    if (record.problem == text::DecodeProblem::kNulByte) {
      ShowFileError(texts::kNulBytes, record.path);
      return Result::kNotText;
    }
    if (record.problem == text::DecodeProblem::kInvalid) {
      ShowFileError(NotInEncoding(record.encoding), record.path);
      return Result::kBadBytes;
    }
    port_.AppendTitle(record.title);
    if (!book_.AppendResealed(std::move(record.title), "TXT", std::move(record.body),
                              *imported.cipher, imported.first_index + i)) {
      port_.RemoveTitleAt(static_cast<int>(book_.RecordCount()));
      Status(texts::kBookDamaged);
      return Result::kDamaged;
    }
    // Shown before the status names the encoding, which showing a record would replace.
    if (i == 0) ShowAddedIfNoneCurrent(book_.RecordCount() - 1);
    if (const char* said = ImportedAs(record.encoding)) Status(said);
  }
  return Result::kOk;
}

void RecordPresenter::NInsSourceClick() {
  if (!book_.Ready()) return;
  std::vector<std::string> paths = port_.AskTextFilesToImport();
  const text::EncodingChoice encoding = port_.ImportEncodingChoice();
  if (!paths.empty()) (void)ImportTextFiles(std::move(paths), encoding);
}

void RecordPresenter::PasteFromClip() {
  if (RefusedInBackupView()) return;
  if (!RecordSelected()) return;
  if (std::optional<std::string> clip = port_.ClipboardText()) {
    port_.SetEditorText(*clip);
    modified_ = true;
  }
  CommitRecordBody();
}

void RecordPresenter::NewSourceFromClip(bool automatic_title) {
  if (RefusedInBackupView()) return;
  if (!book_.Ready()) return;
  NewSource();
  const int row = static_cast<int>(book_.Titles().size()) - 1;
  SelectAndShow(row);
  // A selection the user made while the new record was being shown has run after it; the
  // clipboard text must not replace that record's text.
  if (cur_index_ != row) return;
  PasteFromClip();
  if (!automatic_title || book_.CapMaxLen() <= 0) return;
  const std::string text = port_.EditorText();
  std::string_view line = TrimLowBytes(FirstNonBlankLine(text));
  std::string title(CutAtCharBoundary(line, static_cast<std::size_t>(book_.CapMaxLen())));
  if (title.empty()) return;
  port_.SetTitleBoxText(title);
  if (cur_header_.empty() || !RecordSelected()) return;
  SetCurrentTitle(std::string(TrimLowBytes(title)));
  format::SetTagValue(cur_header_, "WRAP", "ON");
  ApplyWordWrap(true);
  CommitRecordHeader();
}

void RecordPresenter::SetCurrentTitle(std::string title) {
  const auto index = static_cast<std::size_t>(cur_index_);
  port_.SetTitleAt(cur_index_, title);
  book_.SetTitle(index, std::move(title));
  cur_header_ = book_.Header(index);
}

void RecordPresenter::NAppendClick() {
  if (RefusedInBackupView()) return;
  if (!RecordSelected()) return;
  std::string text = port_.EditorText();
  port_.SetEditorCaret(text.size());
  text += "\r\n";
  if (std::optional<std::string> clip = port_.ClipboardText()) text += *clip;
  port_.SetEditorText(text);
  port_.SetEditorCaret(text.size());
  modified_ = true;
  CommitRecordBody();
}

void RecordPresenter::DelSource() {
  if (RefusedInBackupView()) return;
  if (!RecordSelected()) return;
  // What comes back on undo is what was shown.
  if (modified_) CommitRecordBody();
  const auto index = static_cast<std::size_t>(cur_index_);
  book_.Delete(index);
  port_.RemoveTitleAt(cur_index_);
  modified_ = false;
  // The next record still in the list, or none: never one the filter hides.
  SelectAndShow(FirstVisibleFrom(index));
}

void RecordPresenter::UndoDelSource() {
  if (RefusedInBackupView()) return;
  if (!book_.Ready() || !book_.CanRestoreDeleted()) return;
  if (modified_) CommitRecordBody();
  const std::optional<std::size_t> index = book_.RestoreDeleted();
  if (!index) return;
  port_.ShowTitles(book_.Titles());
  // Under a filter that hides it, the record is back in the book but the next listed one shows.
  SelectAndShow(TitleVisible(*index) ? static_cast<int>(*index) : FirstVisibleFrom(*index));
}

void RecordPresenter::ShowNoRecord() {
  port_.SetEditorText({});
  port_.SetTitleBoxText({});
  port_.SetInfoBoxText({});
  cur_header_.clear();
  modified_ = false;
  ShowRecordEditable();
}

void RecordPresenter::MoveRecord(int direction) {
  if (RefusedInBackupView()) return;
  if (modified_) CommitRecordBody();
  const int i = selected_title_row_;
  const int j = i + (direction < 0 ? -1 : 1);
  if (i >= 0 && j >= 0 && static_cast<std::size_t>(j) < book_.Titles().size()) {
    const auto a = static_cast<std::size_t>(i);
    const auto b = static_cast<std::size_t>(j);
    book_.Swap(a, b);
    port_.SetTitleAt(i, book_.Titles()[a]);
    port_.SetTitleAt(j, book_.Titles()[b]);
    selected_title_row_ = j;
    port_.SelectTitleRow(j);
  }
  if (selected_title_row_ >= 0) ListCapClick();
}

void RecordPresenter::NIncludeBookClick() {
  if (RefusedInBackupView()) return;
  if (!book_.Ready()) return;
  const std::string path = port_.AskBookToEmbed();
  if (!path.empty()) (void)IncludeBookFile(path);
}

Result RecordPresenter::IncludeBookFile(const std::string& path) {
  if (RefusedInBackupView()) return Result::kRefused;
  std::string bytes;
  if (Result read = ReadRecordSource(path, bytes); read != Result::kOk) return read;
  std::string body = FlattenLineBreaks(format::JoinLines(format::SplitLines(bytes)));
  std::string title = NameFromFileName(FileStem(path));
  port_.AppendTitle(title);
  book_.Append(std::move(title), "BOOK", std::move(body));
  return Result::kOk;
}

void RecordPresenter::CommitTitleEdit() {
  if (RefusedInBackupView()) return;
  if (cur_header_.empty() || !RecordSelected()) return;
  if (TitleBoxPending()) {
    SetCurrentTitle(std::string(TrimLowBytes(port_.TitleBoxText())));
    CommitRecordHeader();
  }
  Status(texts::kTitleChanged);
}

void RecordPresenter::EditInfoExit() {
  if (RefusedInBackupView()) return;
  if (cur_header_.empty() || !RecordSelected()) return;
  if (InfoBoxPending()) {
    const std::string info(TrimLowBytes(port_.InfoBoxText()));
    format::SetTagValue(cur_header_, "INF",
                        book_.Seal(info, static_cast<std::size_t>(cur_index_), FieldKind::kInfo));
    CommitRecordHeader();
  }
  Status(texts::kInfoChanged);
}

void RecordPresenter::NSetHeadClick() {
  if (RefusedInBackupView()) return;
  const std::vector<std::string> lines = port_.EditorLines();
  auto line = std::find_if(lines.begin(), lines.end(),
                           [](const std::string& l) { return !TrimLowBytes(l).empty(); });
  if (line == lines.end()) return;
  std::string title(CutAtCharBoundary(TrimLowBytes(*line), kHeadTitleMax));
  if (title.empty()) return;
  port_.SetTitleBoxText(title);
  if (cur_header_.empty() || !RecordSelected()) return;
  SetCurrentTitle(std::move(title));
  CommitRecordHeader();
}

void RecordPresenter::SetRecordWrap(bool on) {
  if (RefusedInBackupView()) return;
  format::SetTagValue(cur_header_, "WRAP", on ? "ON" : "OFF");
  CommitRecordHeader();
  ApplyWordWrap(on);
}

// The mark is written with the next save, but a moved caret alone is no change worth a
// question before quitting.
void RecordPresenter::SetMark() {
  if (RefusedInBackupView()) return;
  const bool lines_changed = book_.Changed();
  const std::uint64_t lines_version = book_.Version();
  const std::size_t caret = std::min<std::size_t>(port_.EditorCaret(), INT32_MAX);
  format::SetTagInt(cur_header_, "MARK", static_cast<std::int32_t>(caret));
  CommitRecordHeader();
  book_.RestoreChangeState(lines_changed, lines_version);
}

void RecordPresenter::NUseMarkClick() {
  const std::int32_t mark = format::GetTagInt(cur_header_, "MARK");
  if (mark == 0) return;
  port_.SetEditorCaret(mark < 0 ? 0 : static_cast<std::size_t>(mark));
}

void RecordPresenter::NSaveToFileClick() {
  if (!RecordSelected()) return;
  std::string suggested = FileNameFromName(book_.Titles()[static_cast<std::size_t>(cur_index_)]);
  std::replace(suggested.begin(), suggested.end(), '/', '_');
  const std::string path = port_.AskTextFileToSave(suggested);
  if (path.empty()) return;
  // The dialog has asked before replacing a file; a book is never replaced by plain text.
  const Result exported =
      ExportText(TextIn(port_.EditorText(), port_.SavedTextForm()), path, /*force=*/true);
  if (exported == Result::kRefused) Status(texts::kExportOverBookRefused);
  if (exported == Result::kWriteFailed) ShowFileError(texts::kWriteFailed, path);
}

void RecordPresenter::NCopyToClipClick() {
  port_.SelectAllEditorText();
  port_.SetClipboardText(port_.EditorText());
}

std::string RecordPresenter::RecordText(std::size_t index) const {
  if (index >= book_.RecordCount()) return {};
  if (static_cast<int>(index) == cur_index_ && modified_) return port_.EditorText();
  return book_.Text(index);
}

void RecordPresenter::RecordTextInPieces(std::size_t index,
                                         const BookCipher::PieceSink& sink) const {
  if (index >= book_.Titles().size()) return;
  if (static_cast<int>(index) == cur_index_ && modified_) return sink(port_.EditorText());
  book_.TextInPieces(index, sink);
}

Result RecordPresenter::ExportRecord(std::size_t index, const std::string& path, bool force) {
  if (!book_.Ready()) return Result::kNoBook;
  if (index >= book_.Titles().size()) return Result::kNoRecord;
  const Result exported = ExportText(RecordText(index), path, force);
  if (exported == Result::kWriteFailed) ShowFileError(texts::kWriteFailed, path);
  return exported;
}

}  // namespace vev::engine

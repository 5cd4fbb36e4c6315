// Records of the open book: selection and commits, creation, removal and order, fields, export.
#include <sys/stat.h>

#include <algorithm>
#include <cassert>
#include <climits>

#include "crypto/secure_bytes.h"
#include "engine/book_file.h"
#include "engine/engine.h"
#include "engine/status_texts.h"
#include "engine/text_rules.h"
#include "format/book_layout.h"
#include "format/tag_fields.h"
#include "text/gb_codec.h"

namespace vev::engine {
namespace {

using format::BodyLineOf;
using format::HeaderLineOf;

// A limit in bytes, used when NSetHeadClick makes a title from a line of text.
constexpr std::size_t kHeadTitleMax = 256;

}  // namespace

// cur_index_ is -1 when nothing is selected. The upper bound also rejects an index left over from
// a longer list.
bool Engine::RecordSelected() const {
  return cur_index_ >= 0 && static_cast<std::size_t>(cur_index_) < titles_.size();
}

bool Engine::HasBody(std::size_t index) const {
  return BodyLineOf(index) < book_lines_.size();
}

// A book with an even number of lines ends in a record without body line; every write that
// relies on the layout first gives it an empty one.
void Engine::CompleteLastRecord() {
  // One line belongs to the book itself and a whole record adds a header and a body, so two
  // complete records make 5 lines. With 4 lines the second record has only its header, and the
  // empty line brings the count to 5.
  if (!book_lines_.empty() && book_lines_.size() % 2 == 0) {
    book_lines_.emplace_back();
    MarkLinesChanged();
  }
}

bool Engine::TitleBoxPending() const {
  if (cur_header_.empty() || !RecordSelected()) return false;
  // The box is trimmed just as CommitTitleEdit trims it, so low bytes around an otherwise equal
  // title do not count as an edit.
  return TrimLowBytes(port_.TitleBoxText()) != titles_[static_cast<std::size_t>(cur_index_)];
}

bool Engine::InfoBoxPending() const {
  if (cur_header_.empty() || !RecordSelected()) return false;
  // The stored info is enciphered, so it is opened for the comparison on each call.
  return TrimLowBytes(port_.InfoBoxText()) != OpenField(format::GetTagValue(cur_header_, "INF"),
                                                        static_cast<std::size_t>(cur_index_),
                                                        FieldKind::kInfo);
}

// What the boxes hold is stored as leaving them would store it.
void Engine::CommitBoxes() {
  // Only a box that differs is stored, so saving an untouched record neither seals its fields
  // again nor replaces the status text.
  if (TitleBoxPending()) CommitTitleEdit();
  if (InfoBoxPending()) EditInfoExit();
}

void Engine::ShowRecordEditable() {
  const bool editable = RecordSelected();
  // The hint on adding a record appears only when a book is open and no record is selected;
  // without a book it would mislead.
  const std::string hint =
      !editable && book_ready_ ? text::BytesFromUtf8(texts::kNewRecordHint) : std::string();
  port_.SetRecordEditable(editable, hint);
}

void Engine::SetLine(std::size_t line, std::string text) {
  // Writing back an equal line must not count as a change, or merely committing would make the
  // book look unsaved.
  if (book_lines_[line] == text) return;
  book_lines_.Set(line, std::move(text));
  MarkLinesChanged();
}

// While the window handles its events, busy_ makes the engine's entry points return or queue their
// work. The flag is set to false afterwards, not to its earlier value, so calls must not be
// nested.
void Engine::YieldToWindow() {
  busy_ = true;
  port_.Yield();
  busy_ = false;
}

void Engine::SelectTitleRow(int row) {
  // The selection in progress still uses its own row, so the new one is only noted for
  // ListCapClick to pick up.
  if (busy_) {
    pending_row_ = row;
    return;
  }
  const bool valid = row >= 0 && static_cast<std::size_t>(row) < titles_.size();
  selected_title_row_ = valid ? row : -1;
}

void Engine::ListCapClick(int row) {
  SelectTitleRow(row);
  ListCapClick();
}

// A selection asked for while another one yields runs when that one has finished, so the two
// never share CurIndex, CurHeader or CurBody.
void Engine::ListCapClick() {
  if (busy_) {
    pending_click_ = true;
    return;
  }
  // Starts from the current row, so a click that names no new row repeats this one. If row 5 is
  // clicked while row 2 is being deciphered, pending_row_ becomes 5 and the loop shows it after
  // row 2; of several clicks only the last row is shown.
  pending_row_ = selected_title_row_;
  RunSelection();
  while (pending_click_) {
    // Cleared before the run, so that a click arriving during it causes another pass.
    pending_click_ = false;
    SelectTitleRow(pending_row_);
    port_.SelectTitleRow(selected_title_row_);
    RunSelection();
  }
}

// Selection started by the engine itself: the window is told which row to highlight.
void Engine::SelectAndShow(int row) {
  SelectTitleRow(row);
  port_.SelectTitleRow(selected_title_row_);
  ListCapClick();
}

void Engine::RunSelection() {
  if (titles_.empty()) return;
  // Must happen before cur_index_ moves: the editor still holds the old record's text, which would
  // otherwise be sealed into the newly selected record.
  if (modified_) CommitRecordBody();
  cur_index_ = selected_title_row_;
  if (!RecordSelected()) {
    cur_index_ = -1;
    ShowRecordEditable();
    return;
  }
  ShowRecordEditable();
  const auto index = static_cast<std::size_t>(cur_index_);
  // A working copy: tags are changed here first, and CommitRecordHeader writes them back to the
  // book's line.
  cur_header_ = book_lines_[HeaderLineOf(index)];
  port_.SetInfoBoxText(OpenField(format::GetTagValue(cur_header_, "INF"), index, FieldKind::kInfo));
  port_.SetTitleBoxText(titles_[index]);
  // Deciphered straight from the book's buffer; no operation changes the lines while the
  // selection yields.
  const std::string_view stored =
      HasBody(index) ? book_lines_[BodyLineOf(index)] : std::string_view();
  Status(texts::kDeciphering);
  YieldToWindow();
  cur_body_ = OpenField(stored, index, FieldKind::kBody);
  Status(texts::kDeciphered);
  YieldToWindow();
  ApplyWordWrap(format::GetTagValue(cur_header_, "WRAP") == "ON");
  port_.SetEditorText(cur_body_);
  // Wiped before the buffer is released, since afterwards the plain text in it could no longer be
  // reached to overwrite.
  crypto::Wipe(cur_body_);
  std::string().swap(cur_body_);
  // Cleared after SetEditorText, so that loading a record's text does not count as an edit by the
  // user.
  modified_ = false;
  // Goes straight to the port because the text is already converted; Status would convert it a
  // second time.
  port_.SetStatusText(text::BytesFromUtf8(texts::kByteCountHead) +
                      std::to_string(port_.EditorTextSize()) +
                      text::BytesFromUtf8(texts::kByteCountTail));
  YieldToWindow();
}

// Takes the text from the editor, so it may run only while the editor still shows the record at
// cur_index_. It stores the text whether or not modified_ is set; callers that care test the flag
// first.
void Engine::CommitRecordBody() {
  if (busy_ || !RecordSelected()) return;
  const auto index = static_cast<std::size_t>(cur_index_);
  // SetLine reads the old line before replacing it, so the body line has to exist.
  if (!HasBody(index)) CompleteLastRecord();
  SetLine(BodyLineOf(index), SealField(port_.EditorText(), index, FieldKind::kBody));
  Status(texts::kCommitted);
  modified_ = false;
}

void Engine::CommitRecordHeader() {
  if (busy_ || cur_header_.empty() || !RecordSelected()) return;
  const auto index = static_cast<std::size_t>(cur_index_);
  // An unchanged header ends here, before the missing body line would be added and the book marked
  // as changed.
  if (book_lines_[HeaderLineOf(index)] == cur_header_) return;
  if (!HasBody(index)) CompleteLastRecord();
  SetLine(HeaderLineOf(index), cur_header_);
}

// Only raises the flag; sealing waits for CommitRecordBody, so typing costs no enciphering.
void Engine::MemoSourceChange() {
  modified_ = true;
}

void Engine::ApplyWordWrap(bool wrap) {
  if (port_.EditorWordWrap() != wrap) port_.SetEditorWordWrap(wrap);
}

void Engine::AddRecordHeader(std::string_view hex_title, std::string_view type) {
  if (busy_) return;
  // Without this, the new header would land where the previous record's missing body belongs, and
  // the later lines would be read in the wrong roles. The caller must not be busy and adds the new
  // record's body itself.
  CompleteLastRecord();
  book_lines_.push_back(format::NewRecordHeader(hex_title, type));
  MarkLinesChanged();
}

// body is the record's text, or for a BOOK record the included book's flattened lines.
void Engine::AppendRecord(std::string title, std::string_view type, std::string body) {
  // An included book is stored as it is when the cipher does not seal such records. Other text is
  // sealed for place titles_.size(), the index the new record is about to get.
  const bool plain = type == "BOOK" && !cipher_->SealsIncludedBooks();
  std::string stored = plain ? std::move(body) : SealField(body, titles_.size(), FieldKind::kBody);
  AppendSealedRecord(std::move(title), type, std::move(stored));
}

// stored_body: the body line as the book stores it (enciphered for the record it becomes).
void Engine::AppendSealedRecord(std::string title, std::string_view type, std::string stored_body) {
  // The index is taken before anything grows, because the title is sealed for that place. Lines,
  // window list and titles_ must each gain the record, or rows and lines drift apart.
  const std::size_t index = titles_.size();
  AddRecordHeader(SealField(title, index, FieldKind::kTitle), type);
  book_lines_.push_back(std::move(stored_body));
  port_.AppendTitle(title);
  titles_.push_back(std::move(title));
}

void Engine::NewSource() {
  if (busy_ || !book_ready_) return;
  AppendRecord(text::BytesFromUtf8(texts::kUntitled), "SRC", {});
}

// A file that is to become a record of the open book, read whole; a file that cannot be read is
// reported to the user.
Result Engine::ReadRecordSource(const std::string& path, std::string& bytes) {
  if (busy_) return Result::kBusy;
  if (!book_ready_) return Result::kNoBook;
  std::optional<std::string> read = ReadWholeFile(path);
  if (!read) {
    ShowFileError(texts::kReadFailed, path);
    return Result::kReadFailed;
  }
  bytes = std::move(*read);
  return Result::kOk;
}

Result Engine::ImportTextFile(const std::string& path, text::EncodingChoice encoding) {
  return ImportTextFiles({path}, encoding);
}

Result Engine::ImportTextFiles(std::vector<std::string> paths, text::EncodingChoice encoding) {
  TextImportRequest request;
  if (Result begun = BeginImport(std::move(paths), encoding, request); begun != Result::kOk) {
    return begun;
  }
  return FinishImport(*ReadTextImports(request));
}

Result Engine::BeginImport(std::vector<std::string> paths, text::EncodingChoice encoding,
                           TextImportRequest& request) {
  if (busy_) return Result::kBusy;
  if (!book_ready_) return Result::kNoBook;
  // The request carries the cipher and the first free index, so the bodies can be sealed for their
  // future places without touching the open book.
  request = {std::move(paths), encoding, cipher_, titles_.size()};
  return Result::kOk;
}

Result Engine::FinishImport(TextImports imported) {
  if (busy_) return Result::kBusy;
  // The bodies were enciphered for the records they were to become.
  assert(imported.cipher == cipher_ && imported.first_index == titles_.size());
  // If the cipher or the number of records changed since BeginImport, the sealed bodies no longer
  // fit their places, and the whole import is dropped before anything is added.
  if (!book_ready_ || imported.cipher != cipher_ || imported.first_index != titles_.size()) {
    return Result::kBusy;
  }
  // Stops at the first file that could not be read. With three files and the second unreadable,
  // the first is already a record and stays, while the third is not added.
  for (ImportedRecord& record : imported.records) {
    if (!record.read) {
      ShowFileError(texts::kReadFailed, record.path);
      return Result::kReadFailed;
    }
    AppendSealedRecord(std::move(record.title), "TXT", std::move(record.body));
    if (record.encoding == text::TextEncoding::kUtf8) Status(texts::kImportedAsUtf8);
    if (record.encoding == text::TextEncoding::kGbk) Status(texts::kImportedAsGbk);
  }
  return Result::kOk;
}

void Engine::NInsSourceClick() {
  if (busy_ || !book_ready_) return;
  std::vector<std::string> paths = port_.AskTextFilesToImport();
  const text::EncodingChoice encoding = port_.ImportEncodingChoice();
  if (!paths.empty()) (void)ImportTextFiles(std::move(paths), encoding);
}

void Engine::PasteFromClip() {
  if (busy_ || !RecordSelected()) return;
  // Replaces the whole text of the record. Without clipboard text the editor is left alone, but
  // its content is still committed below.
  if (std::optional<std::string> clip = port_.ClipboardText()) {
    port_.SetEditorText(*clip);
    modified_ = true;
  }
  CommitRecordBody();
}

void Engine::NewSourceFromClip(bool automatic_title) {
  if (busy_ || !book_ready_) return;
  NewSource();
  // AppendRecord puts new records at the end, so the last row is the new one.
  const int row = static_cast<int>(titles_.size()) - 1;
  SelectAndShow(row);
  // A selection the user made while the new record was being shown has run after it; the
  // clipboard text must not replace that record's text.
  if (cur_index_ != row) return;
  PasteFromClip();
  // A title limit of zero or less switches the automatic title off.
  if (!automatic_title || cap_max_len_ <= 0) return;
  const std::string text = port_.EditorText();
  std::string_view line = TrimLowBytes(FirstNonBlankLine(text));
  std::string title(CutAtCharBoundary(line, static_cast<std::size_t>(cap_max_len_)));
  if (title.empty()) return;
  port_.SetTitleBoxText(title);
  if (cur_header_.empty() || !RecordSelected()) return;
  // This changes only the tag in cur_header_. The wrap tag is set as well before
  // CommitRecordHeader, so both reach the book in one write.
  SetCurrentTitle(std::string(TrimLowBytes(title)));
  format::SetTagValue(cur_header_, "WRAP", "ON");
  ApplyWordWrap(true);
  CommitRecordHeader();
}

// Needs a selected record. It updates the working header, the window list and titles_, but not the
// book's line, so CommitRecordHeader must follow; the title is moved away last because the earlier
// steps still read it.
void Engine::SetCurrentTitle(std::string title) {
  const auto index = static_cast<std::size_t>(cur_index_);
  format::SetTagValue(cur_header_, "CAP", SealField(title, index, FieldKind::kTitle));
  port_.SetTitleAt(cur_index_, title);
  titles_[index] = std::move(title);
}

void Engine::NAppendClick() {
  if (busy_ || !RecordSelected()) return;
  std::string text = port_.EditorText();
  port_.SetEditorCaret(text.size());
  // The line break is added even if the clipboard holds no text. "abc" with "de" on the clipboard
  // becomes 7 bytes, and the caret ends up at 7.
  text += "\r\n";
  if (std::optional<std::string> clip = port_.ClipboardText()) text += *clip;
  port_.SetEditorText(text);
  port_.SetEditorCaret(text.size());
  modified_ = true;
  CommitRecordBody();
}

void Engine::DelSource() {
  if (busy_ || !RecordSelected()) return;
  const auto index = static_cast<std::size_t>(cur_index_);
  titles_.erase(titles_.begin() + cur_index_);
  port_.RemoveTitleAt(cur_index_);
  // The body goes first: it lies after the header, so erasing it does not shift the header's line
  // number.
  if (HasBody(index)) book_lines_.Erase(BodyLineOf(index));
  book_lines_.Erase(HeaderLineOf(index));
  MarkLinesChanged();
  // The records behind the gap have moved up one place. After deleting record 1 of four, three
  // remain, and the loop reseals the former 2 and 3 for places 1 and 2.
  for (std::size_t i = index; i < titles_.size(); ++i) (void)ResealShifted(i + 1, i, i);
  port_.SetEditorText({});
  // Must be cleared before SelectAndShow, or RunSelection would commit the emptied editor into the
  // record that has taken the deleted one's index.
  modified_ = false;
  if (index < titles_.size()) {
    SelectAndShow(cur_index_);
    return;
  }
  cur_index_ = -1;
  selected_title_row_ = -1;
  port_.SelectTitleRow(-1);
  ShowRecordEditable();
}

// A strong book binds each value to its record's place: the record now at index, sealed for
// place from, is sealed again for place to.
bool Engine::ResealShifted(std::size_t from, std::size_t to, std::size_t index) {
  // Values in a classic book are not bound to a place, so its records can move as they are.
  if (cipher_->Kind() == BookKind::kClassic) return true;
  const bool has_body = HasBody(index);
  RecordLines record{std::string(book_lines_[HeaderLineOf(index)]),
                     has_body ? std::string(book_lines_[BodyLineOf(index)]) : std::string(),
                     has_body};
  // Header and body are both resealed before either is stored, so on failure the record keeps its
  // old lines. The callers have already marked the book as changed.
  std::optional<RecordLines> moved = ResealRecord(std::move(record), *cipher_, from, *cipher_, to);
  if (!moved) return false;
  book_lines_.Set(HeaderLineOf(index), std::move(moved->header));
  if (has_body) book_lines_.Set(BodyLineOf(index), std::move(moved->body));
  return true;
}

void Engine::SwapStrings(std::vector<std::string>& list, std::size_t a, std::size_t b) {
  std::swap(list[a], list[b]);
}

void Engine::MoveRecord(int direction) {
  if (busy_) return;
  // Committed while the text still belongs to the record at cur_index_, before the places are
  // exchanged.
  if (modified_) CommitRecordBody();
  const int i = selected_title_row_;
  // Moving row 0 up gives -1 and moving the last row down gives the list's size; both fail the
  // test below and nothing moves.
  const int j = i + (direction < 0 ? -1 : 1);
  if (i >= 0 && j >= 0 && static_cast<std::size_t>(j) < titles_.size()) {
    const auto a = static_cast<std::size_t>(i);
    const auto b = static_cast<std::size_t>(j);
    // Swapping the last record needs its body line, which may not exist yet.
    CompleteLastRecord();
    SwapStrings(titles_, a, b);
    book_lines_.Swap(BodyLineOf(a), BodyLineOf(b));
    book_lines_.Swap(HeaderLineOf(a), HeaderLineOf(b));
    MarkLinesChanged();
    (void)ResealShifted(b, a, a);
    (void)ResealShifted(a, b, b);
    port_.SetTitleAt(i, titles_[a]);
    port_.SetTitleAt(j, titles_[b]);
    selected_title_row_ = j;
    port_.SelectTitleRow(j);
  }
  // Selecting again brings cur_index_ and cur_header_ in line with the record's new place; a
  // commit would otherwise go to its neighbour.
  if (selected_title_row_ >= 0) ListCapClick();
}

void Engine::NIncludeBookClick() {
  if (busy_ || !book_ready_) return;
  const std::string path = port_.AskBookToEmbed();
  if (!path.empty()) (void)IncludeBookFile(path);
}

Result Engine::IncludeBookFile(const std::string& path) {
  std::string bytes;
  if (Result read = ReadRecordSource(path, bytes); read != Result::kOk) return read;
  // A record's body is a single line of the book, so the included book's own line breaks have to
  // be replaced before it is stored.
  std::string body = FlattenLineBreaks(format::JoinLines(format::SplitLines(bytes)));
  AppendRecord(NameFromFileName(FileStem(path)), "BOOK", std::move(body));
  return Result::kOk;
}

// Turns "a\r\nb" into "a[0]b"; a lone \r or \n is kept. Each replacement makes the text one byte
// longer, which the extra sixteenth in the reservation allows for.
std::string Engine::FlattenLineBreaks(std::string_view text) {
  constexpr std::string_view kToken = "[0]";
  std::string out;
  out.reserve(text.size() + text.size() / 16);
  for (std::size_t pos = 0;;) {
    const std::size_t hit = text.find("\r\n", pos);
    if (hit == std::string_view::npos) {
      out.append(text.substr(pos));
      return out;
    }
    out.append(text.substr(pos, hit - pos));
    out.append(kToken);
    pos = hit + 2;
  }
}

void Engine::CommitTitleEdit() {
  if (busy_ || cur_header_.empty() || !RecordSelected()) return;
  SetCurrentTitle(std::string(TrimLowBytes(port_.TitleBoxText())));
  CommitRecordHeader();
  Status(texts::kTitleChanged);
}

void Engine::EditInfoExit() {
  if (busy_ || cur_header_.empty() || !RecordSelected()) return;
  const std::string info(TrimLowBytes(port_.InfoBoxText()));
  // The tag is sealed into cur_header_ first; CommitRecordHeader then carries it over to the
  // book's line.
  format::SetTagValue(cur_header_, "INF",
                      SealField(info, static_cast<std::size_t>(cur_index_), FieldKind::kInfo));
  CommitRecordHeader();
  Status(texts::kInfoChanged);
}

void Engine::NSetHeadClick() {
  if (busy_) return;
  const std::vector<std::string> lines = port_.EditorLines();
  auto line = std::find_if(lines.begin(), lines.end(),
                           [](const std::string& l) { return !TrimLowBytes(l).empty(); });
  if (line == lines.end()) return;
  std::string title(CutAtCharBoundary(TrimLowBytes(*line), kHeadTitleMax));
  if (title.empty()) return;
  // The box is filled even when no record is selected; storing the title needs one.
  port_.SetTitleBoxText(title);
  if (cur_header_.empty() || !RecordSelected()) return;
  SetCurrentTitle(std::move(title));
  CommitRecordHeader();
}

void Engine::SetRecordWrap(bool on) {
  if (busy_) return;
  format::SetTagValue(cur_header_, "WRAP", on ? "ON" : "OFF");
  // Without a selected record this writes nothing, yet the editor still follows the setting.
  CommitRecordHeader();
  ApplyWordWrap(on);
}

// The mark is written with the next save, but a moved caret alone is no change worth a
// question before quitting.
void Engine::SetMark() {
  if (busy_) return;
  const bool lines_changed = lines_changed_;
  const std::uint64_t lines_version = lines_version_;
  // The tag holds a signed 32-bit number, so a caret beyond INT32_MAX is stored as that maximum
  // instead of turning negative.
  const std::size_t caret = std::min<std::size_t>(port_.EditorCaret(), INT32_MAX);
  format::SetTagInt(cur_header_, "MARK", static_cast<std::int32_t>(caret));
  CommitRecordHeader();
  // The commit has just marked the lines as changed, so the earlier flag and version are put back.
  // Changes that were already pending stay marked.
  lines_changed_ = lines_changed;
  lines_version_ = lines_version;
}

void Engine::NUseMarkClick() {
  if (busy_) return;
  const std::int32_t mark = format::GetTagInt(cur_header_, "MARK");
  // Zero means there is nothing to jump to, so the caret stays where it is. A negative mark goes
  // to the start of the text.
  if (mark == 0) return;
  port_.SetEditorCaret(mark < 0 ? 0 : static_cast<std::size_t>(mark));
}

void Engine::NSaveToFileClick() {
  if (busy_ || !RecordSelected()) return;
  std::string suggested = FileNameFromName(titles_[static_cast<std::size_t>(cur_index_)]);
  // A slash in the title would be taken for a folder separator in the suggested path.
  std::replace(suggested.begin(), suggested.end(), '/', '_');
  const std::string path = port_.AskTextFileToSave(suggested);
  if (path.empty()) return;
  if (!WritePrivateFile(path, port_.EditorText())) ShowFileError(texts::kWriteFailed, path);
}

void Engine::NCopyToClipClick() {
  if (busy_) return;
  port_.SelectAllEditorText();
  port_.SetClipboardText(port_.EditorText());
}

std::string Engine::RecordText(std::size_t index) const {
  if (index >= titles_.size()) return {};
  // For the record being edited, the editor holds newer text than the stored line. An index past
  // the end and a record without body both give an empty text.
  if (static_cast<int>(index) == cur_index_ && modified_) return port_.EditorText();
  if (!HasBody(index)) return {};
  return OpenField(book_lines_[BodyLineOf(index)], index, FieldKind::kBody);
}

// Picks its source as RecordText does, but passes stored text to the sink as it is deciphered.
// Uncommitted editor text arrives as one piece, and without a record or a body the sink is not
// called.
void Engine::RecordTextInPieces(std::size_t index, const BookCipher::PieceSink& sink) const {
  if (index >= titles_.size()) return;
  if (static_cast<int>(index) == cur_index_ && modified_) return sink(port_.EditorText());
  if (!HasBody(index)) return;
  (void)cipher_->OpenInPieces(book_lines_[BodyLineOf(index)], index, FieldKind::kBody, sink);
}

Result Engine::ExportRecord(std::size_t index, const std::string& path, bool force) {
  if (busy_) return Result::kBusy;
  if (!book_ready_) return Result::kNoBook;
  if (index >= titles_.size()) return Result::kNoRecord;
  // A record's plain text must never take a book's place.
  if (IsBookFile(path)) return Result::kRefused;
  struct stat st {};
  // force lifts only this test, not the refusal of book files above. lstat does not follow links,
  // so even a link whose target is gone counts as an existing file.
  if (!force && ::lstat(path.c_str(), &st) == 0) return Result::kRefused;
  if (!WritePrivateFile(path, RecordText(index))) {
    ShowFileError(texts::kWriteFailed, path);
    return Result::kWriteFailed;
  }
  return Result::kOk;
}

}  // namespace vev::engine

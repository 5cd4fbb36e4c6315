#include "app/editor_fill.h"

#include <QElapsedTimer>
#include <QPlainTextEdit>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QTimer>
#include <algorithm>
#include <optional>
#include <string>

#include "app/editor_positions.h"
#include "crypto/secure_bytes.h"
#include "text/gb_codec.h"

namespace vev::app {
namespace {

constexpr char kFillName[] = "vev_editor_fill";

// Where a piece that starts at `at` ends: after the first line feed from about `piece` bytes on,
// if one comes within as many bytes again; else at the character boundary there, never between a
// CR and its LF, so that no piece changes how the text around its ends is read.
std::size_t PieceEnd(std::string_view text, std::size_t at, std::size_t piece) {
  if (text.size() - at <= piece) return text.size();
  const std::size_t target = at + piece;
  const std::size_t lf = text.substr(0, std::min(text.size(), target + piece)).find('\n', target);
  if (lf != std::string_view::npos) return lf + 1;
  std::size_t end = at;
  while (end < target) end += text::CharAt(text, end).length;
  end = std::min(end, text.size());
  if (end < text.size() && text[end - 1] == '\r' && text[end] == '\n') ++end;
  return end;
}

// The length of bytes as the editor gives them back: a lone CR or LF becomes a CR LF.
std::size_t EditorLength(std::string_view bytes) {
  std::size_t line_feeds = 0;
  std::size_t pairs = 0;
  for (std::size_t lf = bytes.find('\n'); lf != std::string_view::npos;
       lf = bytes.find('\n', lf + 1)) {
    ++line_feeds;
    if (lf > 0 && bytes[lf - 1] == '\r') ++pairs;
  }
  const auto returns = static_cast<std::size_t>(std::count(bytes.begin(), bytes.end(), '\r'));
  return bytes.size() + returns + line_feeds - 2 * pairs;
}

// What follows the first line break of bytes, if it has one.
std::optional<std::string_view> AfterFirstBreak(std::string_view bytes) {
  const std::size_t at = bytes.find_first_of("\r\n");
  if (at == std::string_view::npos) return std::nullopt;
  return bytes.substr(at + (bytes.substr(at, 2) == "\r\n" ? 2 : 1));
}

class Fill : public QObject {
 public:
  explicit Fill(QPlainTextEdit& editor) : QObject(&editor), editor_(editor) {
    setObjectName(kFillName);
    turns_.setInterval(0);
    connect(&turns_, &QTimer::timeout, this, [this] { Turn(); });
  }
  // Runs as the editor goes, when its document may be gone: only the text is wiped.
  ~Fill() override { crypto::Wipe(rest_); }
  Fill(const Fill&) = delete;
  Fill& operator=(const Fill&) = delete;

  FillSizes sizes;

  // Goes on with text from byte from on, keeping the text.
  void Start(std::string text, std::size_t from) {
    Stop();
    rest_ = std::move(text);
    at_ = from;
    running_ = true;
    // The pieces are no edits to undo.
    editor_.document()->setUndoRedoEnabled(false);
    turns_.start();
  }
  bool Running() const { return running_; }
  bool InPiece() const { return in_piece_; }
  std::size_t ToCome() const { return EditorLength(std::string_view(rest_).substr(at_)); }
  void Finish() {
    while (running_) AddPiece();
  }
  void Stop() {
    if (!running_) return;
    running_ = false;
    turns_.stop();
    crypto::Wipe(rest_);
    at_ = 0;
    editor_.document()->setUndoRedoEnabled(true);
  }

 private:
  void Turn() {
    QElapsedTimer clock;
    clock.start();
    do {
      AddPiece();
    } while (running_ && clock.elapsed() < sizes.turn_ms);
  }

  void AddPiece() {
    const std::string_view rest(rest_);
    const std::size_t end = PieceEnd(rest, at_, sizes.piece);
    const std::string_view piece = rest.substr(at_, end - at_);
    QTextDocument& document = *editor_.document();
    const int last = document.blockCount() - 1;
    // A piece that starts inside a line, or after what was typed at the end, goes on with that
    // line, whose byte count is then counted afresh when asked for.
    const bool joins = document.lastBlock().length() > 1;
    const bool modified = document.isModified();
    in_piece_ = true;
    QTextCursor cursor(&document);
    cursor.movePosition(QTextCursor::End);
    cursor.insertText(EditorTextOf(piece));
    document.setModified(modified);
    in_piece_ = false;
    if (!joins) {
      RememberLineBytes(document.findBlockByNumber(last), piece);
    } else if (const auto after = AfterFirstBreak(piece)) {
      RememberLineBytes(document.findBlockByNumber(last + 1), *after);
    }
    at_ = end;
    if (at_ == rest_.size()) Stop();
  }

  QPlainTextEdit& editor_;
  QTimer turns_;
  std::string rest_;
  std::size_t at_ = 0;
  bool running_ = false;
  bool in_piece_ = false;
};

Fill* FindFill(const QPlainTextEdit& editor) {
  return static_cast<Fill*>(editor.findChild<QObject*>(kFillName, Qt::FindDirectChildrenOnly));
}

Fill& FillOf(QPlainTextEdit& editor) {
  if (Fill* fill = FindFill(editor)) return *fill;
  return *new Fill(editor);
}

}  // namespace

void FillEditor(QPlainTextEdit& editor, std::string_view bytes) {
  Fill& fill = FillOf(editor);
  const std::size_t first =
      bytes.size() <= fill.sizes.at_once ? bytes.size() : PieceEnd(bytes, 0, fill.sizes.at_once);
  SetEditorText(editor, EditorTextOf(bytes.substr(0, first)), bytes.substr(0, first));
  if (first < bytes.size()) fill.Start(std::string(bytes), first);
}

void FillEditor(QPlainTextEdit& editor, std::string&& bytes) {
  Fill& fill = FillOf(editor);
  if (bytes.size() <= fill.sizes.at_once) {
    SetEditorText(editor, EditorTextOf(bytes), bytes);
    crypto::Wipe(bytes);
    return;
  }
  const std::size_t first = PieceEnd(bytes, 0, fill.sizes.at_once);
  const std::string_view shown(bytes.data(), first);
  SetEditorText(editor, EditorTextOf(shown), shown);
  fill.Start(std::move(bytes), first);
}

bool Filling(const QPlainTextEdit& editor) {
  const Fill* fill = FindFill(editor);
  return fill != nullptr && fill->Running();
}

bool FillingPiece(const QPlainTextEdit& editor) {
  const Fill* fill = FindFill(editor);
  return fill != nullptr && fill->InPiece();
}

std::size_t BytesToCome(const QPlainTextEdit& editor) {
  const Fill* fill = FindFill(editor);
  return fill != nullptr && fill->Running() ? fill->ToCome() : 0;
}

void FinishFill(const QPlainTextEdit& editor) {
  if (Fill* fill = FindFill(editor)) fill->Finish();
}

void StopFill(const QPlainTextEdit& editor) {
  if (Fill* fill = FindFill(editor)) fill->Stop();
}

void SetFillSizes(QPlainTextEdit& editor, FillSizes sizes) {
  FillOf(editor).sizes = sizes;
}

}  // namespace vev::app

#pragma once

#include <cstddef>
#include <string>
#include <string_view>

class QPlainTextEdit;

namespace vev::app {

// A long text goes into the editor in pieces, a few milliseconds' worth each time the event loop
// turns: its first lines show at once, the window never stops for the whole of it, and the rest
// follows at the end of the document, after anything typed meanwhile. Whatever needs the whole
// text (EditorBytes, a caret placed past what is there, a key pressed in the editor) finishes the
// fill first. Setting the editor's text another way stops it.
void FillEditor(QPlainTextEdit& editor, std::string_view bytes);
// The same with bytes the fill keeps and wipes once they are in, which saves copying them.
void FillEditor(QPlainTextEdit& editor, std::string&& bytes);

[[nodiscard]] bool Filling(const QPlainTextEdit& editor);
// True while a piece goes in: the document's change then is no edit of the user's.
[[nodiscard]] bool FillingPiece(const QPlainTextEdit& editor);
// The bytes still to come, as the editor gives them back (each line break a CR LF).
[[nodiscard]] std::size_t BytesToCome(const QPlainTextEdit& editor);
// Puts the rest in now.
void FinishFill(const QPlainTextEdit& editor);
// Drops the rest, as a new text replaces it.
void StopFill(const QPlainTextEdit& editor);

// Texts up to at_once bytes are shown whole; longer ones start with about that much and go on in
// pieces of about piece bytes, at line breaks where one is near, for turn_ms milliseconds of
// each turn of the event loop (at least one piece). Tests make them small.
struct FillSizes {
  std::size_t at_once = 128 << 10;
  std::size_t piece = 32 << 10;
  int turn_ms = 8;
};
void SetFillSizes(QPlainTextEdit& editor, FillSizes sizes);

}  // namespace vev::app

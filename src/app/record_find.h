#pragma once

#include <QObject>
#include <QString>
#include <cstddef>
#include <vector>

#include "text/find_pattern.h"

class QLabel;
class QPlainTextEdit;

namespace vev::app {

// Finding in the record shown in the editor: every match highlighted, one selected at a time,
// next and previous wrapping at the ends, replacing one or all. Each outcome is a status text.
class RecordFind : public QObject {
  Q_OBJECT

 public:
  // At most this many matches are highlighted; all of them are counted.
  static constexpr std::size_t kMaxHighlights = 2000;

  RecordFind(QPlainTextEdit& editor, QLabel& status);

  // A new pattern (GBK bytes): highlights its matches and selects the first one that starts at or
  // after the selection's start.
  void SetPattern(const std::string& pattern, text::FindOptions options);
  void Next();
  void Previous();
  // Selects the match that starts at this byte offset of the editor's text, or the first one
  // after it; false when there is none.
  bool SelectAtOffset(std::size_t offset);
  // Finds and highlights the matches again in the editor's present text; selects nothing.
  void Refresh();
  // Removes the highlights; the selection stays.
  void Clear();
  // The selected match becomes `replacement`, then the next one is selected; without a
  // selected match this only finds the next one.
  void ReplaceCurrent(const QString& replacement);
  // Every match becomes `replacement` in one edit, which one undo takes back; the count.
  std::size_t ReplaceAll(const QString& replacement);

  std::size_t Count() const { return spans_.size(); }
  const text::FindPattern& Pattern() const { return pattern_; }

 private:
  struct Span {
    int start;
    int end;
  };
  void Find();
  void Highlight();
  void Select(std::size_t index, const QString& note = QString());
  void SelectForward(int from);
  int SelectedSpan() const;
  void ShowCount(std::size_t index, const QString& note);

  QPlainTextEdit& editor_;
  QLabel& status_;
  text::FindPattern pattern_;
  std::vector<Span> spans_;
  std::vector<std::size_t> offsets_;  // the byte offsets of the spans' starts
};

}  // namespace vev::app

#pragma once

#include <QWidget>

#include "text/char_fold.h"

class QCheckBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QToolButton;

namespace vev::app {

// The find bar under the editor: the find box, ↑ ↓, 区分大小写, 繁简通搜, 全书搜索 and ✕; a replace
// row that Ctrl+H shows; and the list of a whole-book search's results. It only shows and
// reports: RecordFind and FormMain do the finding.
class FindBar : public QWidget {
  Q_OBJECT

 public:
  explicit FindBar(QWidget* parent);

  QLineEdit* FindBox() const { return find_box_; }
  QLineEdit* ReplaceBox() const { return replace_box_; }
  QListWidget* Results() const { return results_; }
  QLabel* ResultsHead() const { return results_head_; }
  QCheckBox* CaseBox() const { return case_box_; }
  QCheckBox* VariantsBox() const { return variants_box_; }
  QToolButton* PreviousButton() const { return previous_; }
  QToolButton* NextButton() const { return next_; }
  QToolButton* BookButton() const { return book_; }
  QToolButton* ReplaceButton() const { return replace_; }
  QToolButton* ReplaceAllButton() const { return replace_all_; }
  QToolButton* CloseButton() const { return close_; }

  text::FindOptions Options() const;
  // The controls that take the focus, in reading order.
  QList<QWidget*> FocusOrder() const;
  // Shows the bar (with the replace row or without) and puts the focus in the find box with its
  // text selected.
  void Open(bool with_replace);
  void ShowResults(bool on);
  bool ReplaceShown() const;

 signals:
  void Next();
  void Previous();
  void PatternChanged();
  void BookSearchAsked();
  void ReplaceAsked();
  void ReplaceAllAsked();
  void ResultChosen(int row);
  void Closed();

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void Close();

  QLineEdit* find_box_ = nullptr;
  QToolButton* previous_ = nullptr;
  QToolButton* next_ = nullptr;
  QCheckBox* case_box_ = nullptr;
  QCheckBox* variants_box_ = nullptr;
  QToolButton* book_ = nullptr;
  QToolButton* close_ = nullptr;
  QWidget* replace_row_ = nullptr;
  QLineEdit* replace_box_ = nullptr;
  QToolButton* replace_ = nullptr;
  QToolButton* replace_all_ = nullptr;
  QWidget* results_panel_ = nullptr;
  QLabel* results_head_ = nullptr;
  QListWidget* results_ = nullptr;
};

}  // namespace vev::app

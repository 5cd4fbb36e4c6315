#pragma once

#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QToolButton>

namespace vev::app {

// Focus moving to a popup menu or another window is no exit from a box: only a move of the focus
// inside the window counts.
bool IsExitFocusReason(Qt::FocusReason reason);

// The record list ListCap: reports each key before the list handles it, then whether the key
// moved the current row, and the row a left click (or drag) leaves current. The right button
// never moves the selection: the record menu acts on the record shown, and the highlighted row
// must be that one.
class RecordList : public QListWidget {
  Q_OBJECT

 public:
  explicit RecordList(QWidget* parent);

 signals:
  void KeyDown(int key);
  void RowPickedByKey(int row);
  void RowPickedByMouse(int row);
  // Anywhere in the list, on an item or below the last one.
  void DoubleClicked();

 protected:
  void keyPressEvent(QKeyEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;
  void mouseDoubleClickEvent(QMouseEvent* event) override;

 private:
  int row_at_press_ = -1;
  bool in_double_click_ = false;
};

// Dropped files belong to the window, which imports them: the boxes and the editor refuse a drag
// that carries file names, so it reaches the window instead of inserting the names as text.
bool CarriesFileNames(const QMimeData* data);

// The editor MemoSource.
class SourceEditor : public QPlainTextEdit {
  Q_OBJECT

 public:
  explicit SourceEditor(QWidget* parent);

 signals:
  void KeyReleased();
  void MouseReleased();
  void DoubleClicked();
  void Exited();
  void ContextMenuAt(const QPoint& global_pos);

 protected:
  void keyPressEvent(QKeyEvent* event) override;
  void keyReleaseEvent(QKeyEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;
  void mouseDoubleClickEvent(QMouseEvent* event) override;
  void focusOutEvent(QFocusEvent* event) override;
  void inputMethodEvent(QInputMethodEvent* event) override;
  void contextMenuEvent(QContextMenuEvent* event) override;
  bool canInsertFromMimeData(const QMimeData* source) const override;
};

// A flat button of the record list's row (SpeedCopy, SpeedDel, ...): with the keyboard's focus it
// draws a frame in the palette's highlight, made readable on the window, so that a user moving
// with Tab sees where the focus is on a light desktop and on a dark one.
class FlatButton : public QToolButton {
  Q_OBJECT

 public:
  explicit FlatButton(QWidget* parent);

 protected:
  void paintEvent(QPaintEvent* event) override;
};

// A box's clear button (QLineEdit::setClearButtonEnabled) is named after the box for screen
// readers: "清除查找".
void NameClearButton(QLineEdit& box);

// A one-line box (EditKey, EditBookName, EditCap, EditInfo): borderless and white, its
// double-click selects the whole text.
class BoxEdit : public QLineEdit {
  Q_OBJECT

 public:
  BoxEdit(const QString& name, QWidget* parent);

 signals:
  void Exited();
  void ContextMenuAt(const QPoint& global_pos);

 protected:
  void mouseDoubleClickEvent(QMouseEvent* event) override;
  void focusOutEvent(QFocusEvent* event) override;
  void contextMenuEvent(QContextMenuEvent* event) override;
  void dragEnterEvent(QDragEnterEvent* event) override;
};

// A panel of the status bar: as wide as its width asks while the window has room, narrower (its
// text clipped) when it has not.
// The design's boxes and lists are white with black text whatever the desktop's palette.
void PaintAsBox(QWidget* widget);

// A cell of the status bar. A text longer than the cell ends in "…", and the whole text is the
// cell's tooltip.
class StatusPanel : public QLabel {
  Q_OBJECT

 public:
  StatusPanel(const QString& name, int width, QWidget* parent);

  void SetWidth(int width);
  QSize sizeHint() const override;
  QSize minimumSizeHint() const override;
  // The text as drawn in the cell's present width.
  QString ShownText() const;

 protected:
  bool event(QEvent* event) override;
  void paintEvent(QPaintEvent* event) override;

 private:
  int width_;
};

}  // namespace vev::app

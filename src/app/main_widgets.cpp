#include "app/main_widgets.h"

#include <QContextMenuEvent>
#include <QFocusEvent>
#include <QKeyEvent>

namespace vev::app {

bool IsExitFocusReason(Qt::FocusReason reason) {
  return reason != Qt::PopupFocusReason && reason != Qt::ActiveWindowFocusReason;
}

RecordList::RecordList(QWidget* parent) : QListWidget(parent) {
  setObjectName("ListCap");
  setFrameShape(QFrame::NoFrame);
  setSelectionMode(QAbstractItemView::SingleSelection);
  setUniformItemSizes(true);
  setTextElideMode(Qt::ElideNone);
}

void RecordList::keyPressEvent(QKeyEvent* event) {
  emit KeyDown(event->key());
  // Rows the key's own command selected are no pick of the user's.
  const int row_before = currentRow();
  QListWidget::keyPressEvent(event);
  if (currentRow() != row_before && currentRow() >= 0) emit RowPickedByKey(currentRow());
}

SourceEditor::SourceEditor(QWidget* parent) : QPlainTextEdit(parent) {
  setObjectName("MemoSource");
  setFrameShape(QFrame::NoFrame);
  setLineWrapMode(QPlainTextEdit::NoWrap);
  setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
  setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
}

void SourceEditor::keyReleaseEvent(QKeyEvent* event) {
  QPlainTextEdit::keyReleaseEvent(event);
  emit KeyReleased();
}

void SourceEditor::mouseReleaseEvent(QMouseEvent* event) {
  QPlainTextEdit::mouseReleaseEvent(event);
  emit MouseReleased();
}

void SourceEditor::mouseDoubleClickEvent(QMouseEvent* event) {
  QPlainTextEdit::mouseDoubleClickEvent(event);
  emit DoubleClicked();
}

void SourceEditor::focusOutEvent(QFocusEvent* event) {
  QPlainTextEdit::focusOutEvent(event);
  if (IsExitFocusReason(event->reason())) emit Exited();
}

void SourceEditor::contextMenuEvent(QContextMenuEvent* event) {
  emit ContextMenuAt(event->globalPos());
}

BoxEdit::BoxEdit(const QString& name, QWidget* parent) : QLineEdit(parent) {
  setObjectName(name);
  setFrame(false);
  QPalette palette = this->palette();
  palette.setColor(QPalette::Base, Qt::white);
  setPalette(palette);
}

void BoxEdit::mouseDoubleClickEvent(QMouseEvent* event) {
  QLineEdit::mouseDoubleClickEvent(event);
  selectAll();
}

void BoxEdit::focusOutEvent(QFocusEvent* event) {
  QLineEdit::focusOutEvent(event);
  if (IsExitFocusReason(event->reason())) emit Exited();
}

void BoxEdit::contextMenuEvent(QContextMenuEvent* event) {
  emit ContextMenuAt(event->globalPos());
}

StatusPanel::StatusPanel(const QString& name, int width, QWidget* parent)
    : QLabel(parent), width_(width) {
  setObjectName(name);
  setFrameStyle(QFrame::Panel | QFrame::Sunken);
  setSizePolicy(QSizePolicy::Maximum, QSizePolicy::Preferred);
}

void StatusPanel::SetWidth(int width) {
  width_ = width;
  updateGeometry();
}

QSize StatusPanel::sizeHint() const {
  return {width_, QLabel::sizeHint().height()};
}

QSize StatusPanel::minimumSizeHint() const {
  return {0, QLabel::minimumSizeHint().height()};
}

}  // namespace vev::app

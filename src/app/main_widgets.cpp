#include "app/main_widgets.h"

#include <QContextMenuEvent>
#include <QDragEnterEvent>
#include <QFocusEvent>
#include <QKeyEvent>
#include <QMimeData>
#include <QMouseEvent>
#include <QPainter>
#include <QStyle>
#include <QToolTip>
#include <QUrl>
#include <algorithm>
#include <utility>

#include "app/design_colours.h"
#include "app/editor_fill.h"

namespace vev::app {

bool IsExitFocusReason(Qt::FocusReason reason) {
  return reason != Qt::PopupFocusReason && reason != Qt::ActiveWindowFocusReason;
}

namespace {

bool IsModifierKey(int key) {
  return key == Qt::Key_Shift || key == Qt::Key_Control || key == Qt::Key_Alt ||
         key == Qt::Key_Meta || key == Qt::Key_AltGr;
}

}  // namespace

bool CarriesFileNames(const QMimeData* data) {
  if (data == nullptr || !data->hasUrls()) return false;
  // A web link dragged from a browser is text for the box it lands on.
  const QList<QUrl> urls = data->urls();
  return std::any_of(urls.begin(), urls.end(), [](const QUrl& url) { return url.isLocalFile(); });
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

void RecordList::mousePressEvent(QMouseEvent* event) {
  if (event->button() != Qt::LeftButton) {
    event->accept();
    return;
  }
  row_at_press_ = currentRow();
  QListWidget::mousePressEvent(event);
}

void RecordList::mouseReleaseEvent(QMouseEvent* event) {
  QListWidget::mouseReleaseEvent(event);
  if (event->button() != Qt::LeftButton) return;
  // The release that ends a double-click picked its row already with the first click.
  if (std::exchange(in_double_click_, false)) return;
  const bool on_item = indexAt(event->position().toPoint()).isValid();
  if (currentRow() >= 0 && (on_item || currentRow() != row_at_press_)) {
    emit RowPickedByMouse(currentRow());
  }
}

void RecordList::mouseDoubleClickEvent(QMouseEvent* event) {
  in_double_click_ = event->button() == Qt::LeftButton;
  QListWidget::mouseDoubleClickEvent(event);
  if (in_double_click_) emit DoubleClicked();
}

SourceEditor::SourceEditor(QWidget* parent) : QPlainTextEdit(parent) {
  setObjectName("MemoSource");
  setFrameShape(QFrame::NoFrame);
  setLineWrapMode(QPlainTextEdit::NoWrap);
  setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
  setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
}

// Ctrl+Tab leaves the editor whether Tab types a tab or not, so the keyboard never gets stuck in
// it; Ctrl+Shift+Tab goes back.
void SourceEditor::keyPressEvent(QKeyEvent* event) {
  // A key may select, move to or change what is still to come: the text is made whole first.
  if (!IsModifierKey(event->key())) FinishFill(*this);
  const bool tab = event->key() == Qt::Key_Tab || event->key() == Qt::Key_Backtab;
  if (tab && (event->modifiers() & Qt::ControlModifier)) {
    const bool back = event->key() == Qt::Key_Backtab || (event->modifiers() & Qt::ShiftModifier);
    // The editor's own override refuses to move on while Tab types tabs.
    QWidget::focusNextPrevChild(!back);
    return;
  }
  QPlainTextEdit::keyPressEvent(event);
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

void SourceEditor::inputMethodEvent(QInputMethodEvent* event) {
  FinishFill(*this);
  QPlainTextEdit::inputMethodEvent(event);
}

void SourceEditor::contextMenuEvent(QContextMenuEvent* event) {
  FinishFill(*this);
  emit ContextMenuAt(event->globalPos());
}

bool SourceEditor::canInsertFromMimeData(const QMimeData* source) const {
  return !CarriesFileNames(source) && QPlainTextEdit::canInsertFromMimeData(source);
}

FlatButton::FlatButton(QWidget* parent) : QToolButton(parent) {
  setAutoRaise(true);
}

void FlatButton::paintEvent(QPaintEvent* event) {
  QToolButton::paintEvent(event);
  if (!hasFocus()) return;
  QPainter painter(this);
  const QColor frame =
      ReadableOn(palette().color(QPalette::Highlight), palette().color(QPalette::Window));
  // One logical pixel all round, however many device pixels that is.
  painter.setClipRegion(QRegion(rect()).subtracted(QRegion(rect().adjusted(1, 1, -1, -1))));
  painter.fillRect(rect(), frame);
}

void PaintAsBox(QWidget* widget) {
  QPalette palette = widget->palette();
  palette.setColor(QPalette::Base, Qt::white);
  palette.setColor(QPalette::Text, Qt::black);  // a white box keeps dark text on a dark desktop
  // and a placeholder that reads on white (a dark desktop's own is light grey).
  palette.setColor(QPalette::PlaceholderText, QColor(0x70, 0x70, 0x70));
  widget->setPalette(palette);
}

void NameClearButton(QLineEdit& box) {
  for (QToolButton* button : box.findChildren<QToolButton*>()) {
    button->setAccessibleName(BoxEdit::tr("清除%1").arg(box.accessibleName()));
  }
}

BoxEdit::BoxEdit(const QString& name, QWidget* parent) : QLineEdit(parent) {
  setObjectName(name);
  setFrame(false);
  PaintAsBox(this);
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

void BoxEdit::dragEnterEvent(QDragEnterEvent* event) {
  if (CarriesFileNames(event->mimeData())) {
    event->ignore();  // the window takes it
    return;
  }
  QLineEdit::dragEnterEvent(event);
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

QString StatusPanel::ShownText() const {
  const int room = contentsRect().width() - 2 * margin();
  return fontMetrics().elidedText(text(), Qt::ElideRight, std::max(room, 0));
}

// The tooltip is the text of the moment, however it was set.
bool StatusPanel::event(QEvent* event) {
  if (event->type() != QEvent::ToolTip) return QLabel::event(event);
  if (text().isEmpty()) {
    QToolTip::hideText();
  } else {
    QToolTip::showText(static_cast<QHelpEvent*>(event)->globalPos(), text(), this);
  }
  return true;
}

void StatusPanel::paintEvent(QPaintEvent* /*event*/) {
  QPainter painter(this);
  drawFrame(&painter);
  const QRect room = contentsRect().adjusted(margin(), margin(), -margin(), -margin());
  style()->drawItemText(&painter, room, QStyle::visualAlignment(layoutDirection(), alignment()),
                        palette(), isEnabled(), ShownText(), foregroundRole());
}

}  // namespace vev::app

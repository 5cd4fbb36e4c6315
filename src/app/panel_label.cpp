#include "app/panel_label.h"

#include <QMouseEvent>
#include <utility>

namespace vev::app {

PanelLabel::PanelLabel(const QString& name, const QString& caption, QWidget* parent)
    : QLabel(caption, parent) {
  setObjectName(name);
  setAlignment(Qt::AlignCenter);
  setFrameStyle(QFrame::Panel | QFrame::Raised);
  setLineWidth(1);
}

QSize PanelLabel::minimumSizeHint() const {
  return {0, QLabel::minimumSizeHint().height()};
}

void PanelLabel::SetActsAsButton(bool on) {
  acts_as_button_ = on;
  if (on) setCursor(Qt::PointingHandCursor);
}

void PanelLabel::mousePressEvent(QMouseEvent* event) {
  if (acts_as_button_) setFrameShadow(QFrame::Sunken);
  QLabel::mousePressEvent(event);
}

void PanelLabel::mouseReleaseEvent(QMouseEvent* event) {
  if (acts_as_button_) setFrameShadow(QFrame::Raised);
  QLabel::mouseReleaseEvent(event);
  if (event->button() != Qt::LeftButton) return;
  if (std::exchange(in_double_click_, false)) return;
  if (rect().contains(event->position().toPoint())) emit Clicked();
}

void PanelLabel::mouseDoubleClickEvent(QMouseEvent* event) {
  QLabel::mouseDoubleClickEvent(event);
  in_double_click_ = event->button() == Qt::LeftButton;
  emit DoubleClicked();
}

}  // namespace vev::app

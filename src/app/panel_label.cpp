#include "app/panel_label.h"

#include <QAccessibleWidget>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <utility>

#include "app/design_colours.h"

namespace vev::app {
namespace {

// A panel that acts as a button or a link, as screen readers see it: named by its caption, with
// the press that a click gives.
class PressablePanel : public QAccessibleWidget {
 public:
  explicit PressablePanel(PanelLabel* panel)
      : QAccessibleWidget(
            panel, panel->Role() == PanelRole::kLink ? QAccessible::Link : QAccessible::Button) {}

  QString text(QAccessible::Text t) const override {
    if (t != QAccessible::Name || !widget()->accessibleName().isEmpty()) {
      return QAccessibleWidget::text(t);
    }
    return Panel()->text();
  }
  QStringList actionNames() const override {
    return QStringList{pressAction()} + QAccessibleWidget::actionNames();
  }
  void doAction(const QString& action) override {
    if (action == pressAction()) {
      Panel()->Press();
    } else {
      QAccessibleWidget::doAction(action);
    }
  }

 private:
  PanelLabel* Panel() const { return static_cast<PanelLabel*>(widget()); }
};

QAccessibleInterface* PressablePanelFactory(const QString& class_name, QObject* object) {
  if (class_name != QLatin1String(PanelLabel::staticMetaObject.className())) return nullptr;
  auto* panel = qobject_cast<PanelLabel*>(object);
  // A caption is the plain label Qt makes of it.
  if (panel == nullptr || panel->Role() == PanelRole::kCaption) return nullptr;
  return new PressablePanel(panel);
}

}  // namespace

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
  SetRole(on ? PanelRole::kButton : PanelRole::kCaption);
}

void PanelLabel::SetActsAsLink() {
  SetRole(PanelRole::kLink);
}

// Set before a screen reader first asks about the panel, which then keeps what it was told.
void PanelLabel::SetRole(PanelRole role) {
  static const bool kFactoryInstalled = (QAccessible::installFactory(PressablePanelFactory), true);
  (void)kFactoryInstalled;
  role_ = role;
  const bool pressable = role != PanelRole::kCaption;
  // Tab reaches it; a click does not take the focus from the box being typed in.
  setFocusPolicy(pressable ? Qt::TabFocus : Qt::NoFocus);
  if (pressable) setCursor(Qt::PointingHandCursor);
}

void PanelLabel::Press() {
  emit Clicked();
}

void PanelLabel::mousePressEvent(QMouseEvent* event) {
  if (role_ == PanelRole::kButton) setFrameShadow(QFrame::Sunken);
  QLabel::mousePressEvent(event);
}

void PanelLabel::mouseReleaseEvent(QMouseEvent* event) {
  if (role_ == PanelRole::kButton) setFrameShadow(QFrame::Raised);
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

void PanelLabel::keyPressEvent(QKeyEvent* event) {
  const int key = event->key();
  const bool press = key == Qt::Key_Space || key == Qt::Key_Return || key == Qt::Key_Enter;
  const bool plain = !(event->modifiers() & (Qt::ShiftModifier | Qt::ControlModifier |
                                             Qt::AltModifier | Qt::MetaModifier));
  if (role_ == PanelRole::kCaption || !press || !plain) {
    QLabel::keyPressEvent(event);
    return;
  }
  Press();
}

// With the keyboard's focus, a frame in the palette's highlight, as the flat buttons draw it.
void PanelLabel::paintEvent(QPaintEvent* event) {
  QLabel::paintEvent(event);
  if (!hasFocus()) return;
  QPainter painter(this);
  const QColor frame =
      ReadableOn(palette().color(QPalette::Highlight), palette().color(QPalette::Window));
  const QRect inner = contentsRect();
  painter.setClipRegion(QRegion(inner).subtracted(QRegion(inner.adjusted(1, 1, -1, -1))));
  painter.fillRect(inner, frame);
}

}  // namespace vev::app

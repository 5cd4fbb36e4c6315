#pragma once

#include <QLabel>

namespace vev::app {

// A captioned panel: reports clicks and double-clicks, and when it acts as a button it looks
// pressed (sunken) while a mouse button is held on it and raised otherwise. The second click of
// a double-click is the double-click alone, so a double-click runs a button's command once.
class PanelLabel : public QLabel {
  Q_OBJECT

 public:
  PanelLabel(const QString& name, const QString& caption, QWidget* parent);

  void SetActsAsButton(bool on);
  bool LooksPressed() const { return frameShadow() == QFrame::Sunken; }
  // A panel may be narrowed below its caption's width; the caption is then clipped.
  QSize minimumSizeHint() const override;

 signals:
  void Clicked();
  void DoubleClicked();

 protected:
  void mousePressEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;
  void mouseDoubleClickEvent(QMouseEvent* event) override;

 private:
  bool acts_as_button_ = false;
  bool in_double_click_ = false;
};

}  // namespace vev::app

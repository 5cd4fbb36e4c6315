#pragma once

#include <QLabel>

namespace vev::app {

// What a panel is to the keyboard and to screen readers: a caption only, or a control that Tab
// reaches, Space or Enter presses and a screen reader names by its caption and can press.
enum class PanelRole { kCaption, kButton, kLink };

// A captioned panel: reports clicks and double-clicks, and when it acts as a button it looks
// pressed (sunken) while a mouse button is held on it and raised otherwise. The second click of
// a double-click is the double-click alone, so a double-click runs a button's command once.
class PanelLabel : public QLabel {
  Q_OBJECT

 public:
  PanelLabel(const QString& name, const QString& caption, QWidget* parent);

  void SetActsAsButton(bool on);
  // A link: underlined text that opens something, reached and pressed like a button.
  void SetActsAsLink();
  PanelRole Role() const { return role_; }
  bool LooksPressed() const { return frameShadow() == QFrame::Sunken; }
  // Runs the panel's command as a click on it does.
  void Press();
  // A panel may be narrowed below its caption's width; the caption is then clipped.
  QSize minimumSizeHint() const override;

 signals:
  void Clicked();
  void DoubleClicked();

 protected:
  void mousePressEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;
  void mouseDoubleClickEvent(QMouseEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;
  void paintEvent(QPaintEvent* event) override;

 private:
  void SetRole(PanelRole role);

  PanelRole role_ = PanelRole::kCaption;
  bool in_double_click_ = false;
};

}  // namespace vev::app

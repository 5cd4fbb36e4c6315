#pragma once

#include <QDialog>
#include <QIcon>

class QFrame;
class QLabel;

namespace vev::app {

// The program's icon: the window, the tray and the About logo. Drawn as SVG; the PNG rendered
// from it serves where Qt has no SVG plugin.
[[nodiscard]] QIcon AppIcon();

// The About window: brand, version, two links and a button that hides it. It does not block the
// main window; each one lives until its parent goes.
class FormAbout : public QDialog {
  Q_OBJECT

 public:
  explicit FormAbout(QWidget* parent = nullptr);

  void ButtonConfirmClick();
  void LabelWebClick();
  void LabelBaiduClick();

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void FormCreate();
  void BuildLayout();
  void ButtonAboutMouseDown();
  void ButtonAboutMouseUp();

  QFrame* button_about_ = nullptr;
  QLabel* label_web_ = nullptr;
  QLabel* label_baidu_ = nullptr;
};

}  // namespace vev::app

#pragma once

#include <QDialog>
#include <QIcon>

namespace vev::app {

class PanelLabel;

// The program's icon: the window, the tray and the About logo. Drawn as SVG; the PNG rendered
// from it serves where Qt has no SVG plugin.
[[nodiscard]] QIcon AppIcon();

// The About window: brand, version, two links and a button that hides it, each reached by Tab
// and pressed by Space or Enter as well. It does not block the main window; each one lives until
// its parent goes.
class FormAbout : public QDialog {
  Q_OBJECT

 public:
  explicit FormAbout(QWidget* parent = nullptr);

  void ButtonConfirmClick();
  void LabelWebClick();
  void LabelBaiduClick();

 private:
  void FormCreate();
  void BuildLayout();

  PanelLabel* button_about_ = nullptr;
  PanelLabel* label_web_ = nullptr;
  PanelLabel* label_baidu_ = nullptr;
};

}  // namespace vev::app

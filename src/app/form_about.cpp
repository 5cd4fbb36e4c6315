/*
 * Builds the small window that shows the brand, the version and two links, and supplies the
 * program's icon. The constructor fixes the size and colours, then BuildLayout places every child
 * at fixed coordinates and connects the clicks, and FormCreate centres the finished window. The
 * link clicks hand their addresses to the desktop, and the button closes the window. The icon
 * comes from compiled-in resources, which are registered on the first request for it.
 */
#include "app/form_about.h"

#include <QDesktopServices>
#include <QFrame>
#include <QGuiApplication>
#include <QImageReader>
#include <QLabel>
#include <QScreen>

#include "app/design_colours.h"
#include "app/panel_label.h"
#include "app/web_links.h"

// Resources compiled into a static library are dropped by the linker unless something asks for
// them; the macro cannot stand inside a namespace.
static void InitResources() {
  Q_INIT_RESOURCE(veltrax);
}

namespace vev::app {
namespace {

constexpr QSize kClientSize{272, 192};

QFont PixelFont(const QString& family, int pixels, bool bold = false) {
  QFont font(family);
  font.setPixelSize(pixels);
  font.setBold(bold);
  return font;
}

QFont SongFont(bool bold = false) {
  return PixelFont(QStringLiteral("宋体"), 12, bold);
}

QLabel* AddLabel(QWidget* parent, const char* name, const QString& text, const QRect& place) {
  auto* label = new QLabel(text, parent);
  label->setObjectName(QLatin1String(name));
  label->setGeometry(place);
  label->setFixedSize(place.size());
  label->setFont(SongFont());
  return label;
}

PanelLabel* AddLink(QWidget* parent, const char* name, const QString& text, const QRect& place) {
  auto* label = new PanelLabel(QLatin1String(name), text, parent);
  label->setGeometry(place);
  label->setFixedSize(place.size());
  label->setFont(SongFont());
  label->setFrameStyle(QFrame::NoFrame);
  label->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
  label->SetActsAsLink();
  SetDesignColour(label, QPalette::WindowText, Qt::blue);
  // The font is read back after SongFont was set, so the underline is added to that face and size;
  // done earlier, it would be overwritten.
  QFont font = label->font();
  font.setUnderline(true);
  label->setFont(font);
  return label;
}

void MakeBlack(QLabel* label) {
  SetDesignColour(label, QPalette::WindowText, Qt::black);
}

// Halves are taken of each size before the subtraction, truncating toward zero.
QPoint CentredOn(const QRect& screen, const QSize& window) {
  // Starting from the screen's own corner keeps the window on that screen when there are several.
  // For a 1366 by 768 screen at x 1920 and a 272 by 192 window, x is 1920 + 683 - 136 = 2467 and y
  // is 384 - 96 = 288.
  return {screen.x() + screen.width() / 2 - window.width() / 2,
          screen.y() + screen.height() / 2 - window.height() / 2};
}

}  // namespace

QIcon AppIcon() {
  // A static local is initialised once, so the resources are registered on the first call and
  // before either path below is opened. The comma expression only supplies a value to store.
  static const bool kResourcesReady = (InitResources(), true);
  (void)kResourcesReady;
  if (QImageReader::supportedImageFormats().contains("svg")) {
    return QIcon(QStringLiteral(":/veltrax.svg"));
  }
  return QIcon(QStringLiteral(":/veltrax.png"));
}

FormAbout::FormAbout(QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                          Qt::WindowCloseButtonHint | Qt::WindowStaysOnTopHint) {
  setObjectName(QStringLiteral("FormAbout"));
  setWindowTitle(tr("开发商"));
  setModal(false);
  setFixedSize(kClientSize);
  setFont(PixelFont(QStringLiteral("MS Sans Serif"), 11));
  QPalette face = palette();
  // The window background takes the palette's button colour, for all colour groups at once.
  face.setColor(QPalette::Window, face.color(QPalette::Button));
  setPalette(face);
  BuildLayout();
  FormCreate();
}

void FormAbout::BuildLayout() {
  // Covers the whole client area and is made first, so the siblings created after it are stacked
  // above it and stay visible and clickable.
  auto* bevel = new QFrame(this);
  bevel->setObjectName(QStringLiteral("BevelBK"));
  bevel->setFrameStyle(QFrame::Panel | QFrame::Raised);
  bevel->setGeometry(QRect(QPoint(0, 0), kClientSize));

  auto* logo_panel = new QFrame(this);
  logo_panel->setObjectName(QStringLiteral("PanelLogo"));
  logo_panel->setFrameStyle(QFrame::NoFrame);
  logo_panel->setGeometry(11, 13, 37, 39);
  auto* logo = new QLabel(logo_panel);
  logo->setObjectName(QStringLiteral("ImageLogo"));
  logo->setGeometry(2, 2, 33, 35);
  logo->setPixmap(AppIcon().pixmap(32, 32));

  QLabel* brand =
      AddLabel(this, "LabelBrand", tr("VELTRAX加密文本资料浏览器"), QRect(76, 17, 173, 16));
  brand->setFont(SongFont(true));
  brand->setAlignment(Qt::AlignHCenter | Qt::AlignVCenter);
  MakeBlack(brand);

  QLabel* version =
      AddLabel(this, "Label1", QStringLiteral("Version " VEV_VERSION), QRect(82, 40, 139, 18));
  version->setAlignment(Qt::AlignHCenter | Qt::AlignVCenter);
  MakeBlack(version);

  label_web_ = AddLink(this, "LabelWeb", tr("工作室主页"), QRect(111, 89, 66, 16));
  label_baidu_ = AddLink(this, "LabelBaidu", tr("百度VELTRAX贴吧(技术交流共享VEV电子书专用)"),
                         QRect(11, 107, 254, 16));

  auto* line = new QFrame(this);
  line->setObjectName(QStringLiteral("PanelLine"));
  line->setFrameStyle(QFrame::HLine | QFrame::Sunken);
  line->setGeometry(12, 143, 250, 2);

  button_about_ = new PanelLabel(QStringLiteral("ButtonAbout"), tr("确  定"), this);
  button_about_->setGeometry(171, 154, 73, 24);
  button_about_->setFont(SongFont(true));
  button_about_->SetActsAsButton(true);
  // The spaces are the design's; read out, the word is one.
  button_about_->setAccessibleName(button_about_->text().remove(QLatin1Char(' ')));
  MakeBlack(button_about_);

  connect(button_about_, &PanelLabel::Clicked, this, &FormAbout::ButtonConfirmClick);
  connect(label_web_, &PanelLabel::Clicked, this, &FormAbout::LabelWebClick);
  connect(label_baidu_, &PanelLabel::Clicked, this, &FormAbout::LabelBaiduClick);
  // The window is not shown yet; Qt remembers this choice and gives the button the focus when the
  // window becomes active.
  button_about_->setFocus(Qt::OtherFocusReason);
}

void FormAbout::FormCreate() {
  // The parent's screen is used when there is one, so the window opens on the same monitor as its
  // parent. With no screen at all the position is left as it is.
  const QScreen* screen = parent() ? parentWidget()->screen() : QGuiApplication::primaryScreen();
  if (screen) move(CentredOn(screen->geometry(), frameGeometry().size()));
}

void FormAbout::ButtonConfirmClick() {
  close();
}

void FormAbout::LabelWebClick() {
  QDesktopServices::openUrl(kHomeUrl);
}

void FormAbout::LabelBaiduClick() {
  QDesktopServices::openUrl(kForumUrl);
}

}  // namespace vev::app

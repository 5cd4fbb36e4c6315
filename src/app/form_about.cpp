#include "app/form_about.h"

#include <QDesktopServices>
#include <QFrame>
#include <QGuiApplication>
#include <QImageReader>
#include <QLabel>
#include <QMouseEvent>
#include <QScreen>

#include "app/design_colours.h"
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

void MakeLink(QLabel* label) {
  SetDesignColour(label, QPalette::WindowText, Qt::blue);
  QFont font = label->font();
  font.setUnderline(true);
  label->setFont(font);
  label->setCursor(Qt::PointingHandCursor);
}

void MakeBlack(QLabel* label) {
  SetDesignColour(label, QPalette::WindowText, Qt::black);
}

// Halves are taken of each size before the subtraction, truncating toward zero.
QPoint CentredOn(const QRect& screen, const QSize& window) {
  return {screen.x() + screen.width() / 2 - window.width() / 2,
          screen.y() + screen.height() / 2 - window.height() / 2};
}

bool IsInside(const QWidget* widget, const QMouseEvent* event) {
  return widget->rect().contains(event->position().toPoint());
}

}  // namespace

QIcon AppIcon() {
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
  face.setColor(QPalette::Window, face.color(QPalette::Button));
  setPalette(face);
  BuildLayout();
  FormCreate();
}

void FormAbout::BuildLayout() {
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

  label_web_ = AddLabel(this, "LabelWeb", tr("工作室主页"), QRect(111, 89, 66, 16));
  MakeLink(label_web_);
  label_baidu_ = AddLabel(this, "LabelBaidu", tr("百度VELTRAX贴吧(技术交流共享VEV电子书专用)"),
                          QRect(11, 107, 254, 16));
  MakeLink(label_baidu_);

  auto* line = new QFrame(this);
  line->setObjectName(QStringLiteral("PanelLine"));
  line->setFrameStyle(QFrame::HLine | QFrame::Sunken);
  line->setGeometry(12, 143, 250, 2);

  button_about_ = new QFrame(this);
  button_about_->setObjectName(QStringLiteral("ButtonAbout"));
  button_about_->setFrameStyle(QFrame::Panel | QFrame::Raised);
  button_about_->setGeometry(171, 154, 73, 24);
  auto* caption = new QLabel(tr("确  定"), button_about_);
  caption->setObjectName(QStringLiteral("ButtonAboutCaption"));
  caption->setGeometry(button_about_->rect());
  caption->setAlignment(Qt::AlignCenter);
  caption->setFont(SongFont(true));
  caption->setAttribute(Qt::WA_TransparentForMouseEvents);
  MakeBlack(caption);

  for (QWidget* watched : {static_cast<QWidget*>(button_about_), static_cast<QWidget*>(label_web_),
                           static_cast<QWidget*>(label_baidu_)}) {
    watched->installEventFilter(this);
  }
}

void FormAbout::FormCreate() {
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

void FormAbout::ButtonAboutMouseDown() {
  button_about_->setFrameShadow(QFrame::Sunken);
}

void FormAbout::ButtonAboutMouseUp() {
  button_about_->setFrameShadow(QFrame::Raised);
}

// A click is a left press and release over the same control, as with a push button.
bool FormAbout::eventFilter(QObject* watched, QEvent* event) {
  const bool press = event->type() == QEvent::MouseButtonPress;
  const bool release = event->type() == QEvent::MouseButtonRelease;
  if (!press && !release) return QDialog::eventFilter(watched, event);
  const auto* mouse = static_cast<QMouseEvent*>(event);
  if (watched == button_about_) {
    press ? ButtonAboutMouseDown() : ButtonAboutMouseUp();
  }
  const bool click = release && mouse->button() == Qt::LeftButton &&
                     IsInside(static_cast<QWidget*>(watched), mouse);
  if (click) {
    if (watched == button_about_) ButtonConfirmClick();
    if (watched == label_web_) LabelWebClick();
    if (watched == label_baidu_) LabelBaiduClick();
  }
  return true;
}

}  // namespace vev::app

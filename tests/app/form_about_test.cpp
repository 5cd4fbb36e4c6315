/*
 * Checks the about window built offscreen: its flags, size, place, label texts and logo, and what
 * its button frame and links do when clicked. The fixture starts the one shared application and
 * then builds the form, so a test begins with a fresh window and finds the controls by object
 * name. Mouse input is made by hand and handled before the sending call returns, so results can be
 * read on the next line. The last test needs no window and checks only where the web links lead.
 */
#include "app/form_about.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QDesktopServices>
#include <QFileInfo>
#include <QFrame>
#include <QGuiApplication>
#include <QLabel>
#include <QMouseEvent>
#include <QScreen>
#include <QTextBrowser>

#include "app/web_links.h"

namespace vev::app {
namespace {

QApplication& App() {
  // Qt picks its platform while QApplication is being constructed, so the variable has to be set
  // first. A value already in the environment wins, which lets the tests run on a real desktop.
  if (!qEnvironmentVariableIsSet("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  // Static because QApplication keeps references to argc and argv for as long as it exists.
  static int argc = 1;
  static char name[] = "form_about_test";
  static char* argv[] = {name, nullptr};
  // Never destroyed: at exit it would outlive Qt's own globals that it still refers to.
  static auto* app = new QApplication(argc, argv);
  return *app;
}

void SendMouse(QWidget* widget, QEvent::Type type, Qt::MouseButton button) {
  const QPointF centre = QRectF(widget->rect()).center();
  // The fifth argument is the set of buttons still held after the event: the button itself on a
  // press, none on a release.
  QMouseEvent event(type, centre, widget->mapToGlobal(centre), button,
                    type == QEvent::MouseButtonPress ? button : Qt::NoButton, Qt::NoModifier);
  QApplication::sendEvent(widget, &event);
}

void Click(QWidget* widget) {
  SendMouse(widget, QEvent::MouseButtonPress, Qt::LeftButton);
  SendMouse(widget, QEvent::MouseButtonRelease, Qt::LeftButton);
}

class AboutWindow : public ::testing::Test {
 protected:
  template <typename T>
  T* Child(const char* name) {
    // A missing child is reported but does not end the test, so the caller gets null and must
    // check before using it.
    T* child = about_.findChild<T*>(QLatin1String(name));
    EXPECT_NE(child, nullptr) << name;
    return child;
  }

  // Members are constructed in declaration order, so this line has to stay above the form.
  QApplication& app_ = App();  // before any widget
  FormAbout about_;
};

TEST_F(AboutWindow, IsAFixedStayOnTopDialogWithoutMinOrMaxButtons) {
  EXPECT_EQ(about_.objectName(), QStringLiteral("FormAbout"));
  EXPECT_EQ(about_.windowTitle(), QStringLiteral("开发商"));
  EXPECT_EQ(about_.size(), QSize(272, 192));
  EXPECT_EQ(about_.minimumSize(), about_.maximumSize());
  const Qt::WindowFlags flags = about_.windowFlags();
  EXPECT_TRUE(flags & Qt::WindowStaysOnTopHint);
  EXPECT_FALSE(flags & (Qt::WindowMinimizeButtonHint | Qt::WindowMaximizeButtonHint));
  EXPECT_FALSE(about_.isModal());
}

TEST_F(AboutWindow, StartsCentredOnTheScreen) {
  const QRect screen = QGuiApplication::primaryScreen()->geometry();
  // The centre comes from halves of the sizes: an 800 by 600 screen gives 400 - 136 = 264 and 300
  // - 96 = 204.
  EXPECT_EQ(about_.pos(), QPoint(screen.width() / 2 - 272 / 2, screen.height() / 2 - 192 / 2));
}

TEST_F(AboutWindow, LabelsCarryTheirTextsAndPlaces) {
  struct Case {
    const char* name;
    QString text;
    QRect place;
  };
  const Case cases[] = {
      {"LabelBrand", QStringLiteral("VELTRAX加密文本资料浏览器"), {76, 17, 173, 16}},
      {"Label1", QStringLiteral("Version " VEV_VERSION), {82, 40, 139, 18}},
      {"LabelWeb", QStringLiteral("工作室主页"), {111, 89, 66, 16}},
      {"LabelBaidu",
       QStringLiteral("百度VELTRAX贴吧(技术交流共享VEV电子书专用)"),
       {11, 107, 254, 16}},
      {"ButtonAbout", QStringLiteral("确  定"), {171, 154, 73, 24}},
  };
  for (const Case& c : cases) {
    const QLabel* label = Child<QLabel>(c.name);
    // Child has already recorded the failure; skipping lets the remaining labels still be checked.
    if (!label) continue;
    EXPECT_EQ(label->text(), c.text) << c.name;
    EXPECT_EQ(label->geometry(), c.place) << c.name;
  }
  EXPECT_TRUE(Child<QLabel>("LabelBrand")->font().bold());
  for (const char* link : {"LabelWeb", "LabelBaidu"}) {
    const QLabel* label = Child<QLabel>(link);
    EXPECT_TRUE(label->font().underline()) << link;
    // The colour is read through the label's own foreground role, whichever palette role that is.
    EXPECT_EQ(label->palette().color(label->foregroundRole()), QColor(Qt::blue)) << link;
    EXPECT_EQ(label->cursor().shape(), Qt::PointingHandCursor) << link;
  }
  EXPECT_EQ(Child<QFrame>("ButtonAbout")->geometry(), QRect(171, 154, 73, 24));
}

TEST_F(AboutWindow, LogoShowsTheProgramIcon) {
  EXPECT_FALSE(AppIcon().pixmap(32, 32).isNull());
  const QLabel* logo = Child<QLabel>("ImageLogo");
  ASSERT_NE(logo, nullptr);
  EXPECT_FALSE(logo->pixmap().isNull());
}

TEST_F(AboutWindow, ButtonLooksPressedWhileHeldAndItsClickHidesTheWindow) {
  about_.show();
  QFrame* button = Child<QFrame>("ButtonAbout");
  ASSERT_NE(button, nullptr);

  // The right button gives the pressed look too, but its release must leave the window open.
  SendMouse(button, QEvent::MouseButtonPress, Qt::RightButton);
  EXPECT_EQ(button->frameShadow(), QFrame::Sunken);
  SendMouse(button, QEvent::MouseButtonRelease, Qt::RightButton);
  EXPECT_EQ(button->frameShadow(), QFrame::Raised);
  EXPECT_TRUE(about_.isVisible()) << "only the left button clicks";

  Click(button);
  EXPECT_EQ(button->frameShadow(), QFrame::Raised);
  EXPECT_FALSE(about_.isVisible());
}

TEST_F(AboutWindow, BothLinksOpenTheShippedUserGuide) {
  // QTextBrowser::setSource is a slot taking the URL, so it can stand in for the desktop.
  QTextBrowser opened;
  QDesktopServices::setUrlHandler(QStringLiteral("file"), &opened, "setSource");
  for (const char* name : {"LabelWeb", "LabelBaidu"}) {
    // Emptied before each click, so the second link cannot pass on the address left by the first.
    opened.setSource(QUrl());
    Click(Child<QLabel>(name));
    EXPECT_EQ(opened.source(), UserGuideUrl()) << name;
  }
  // The handler points at a local object, so it is removed before that object goes out of scope.
  QDesktopServices::unsetUrlHandler(QStringLiteral("file"));
}

TEST(WebLinks, LeadToTheGuideBesideTheProgram) {
  // No fixture here, so the application has to be started by hand.
  App();
  const QString guide = UserGuideUrl().toLocalFile();
  EXPECT_TRUE(guide.endsWith(QStringLiteral("/share/doc/veltrax/README.md")))
      << guide.toStdString();
  for (const WebLink& link : {kShopUrl, kHomeUrl, kForumUrl}) EXPECT_EQ(link.Url(), UserGuideUrl());
  EXPECT_TRUE(QFileInfo(guide).isFile()) << "the build places the guide there";
}

}  // namespace
}  // namespace vev::app

/*
 * Measures whether the window's texts can be read on light and dark desktops. The first tests
 * check the contrast arithmetic and the lifting of colours on their own; most others show real
 * windows, grab them as images and compare palette colours with what is painted. The palette
 * belongs to the whole application, so the fixture restores it after each test, and events must be
 * processed after a change before colours are read.
 */
#include <gtest/gtest.h>

#include <QApplication>
#include <QComboBox>
#include <QHash>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QStyleFactory>
#include <QTemporaryDir>
#include <QTest>
#include <QToolButton>
#include <vector>

#include "app/design_colours.h"
#include "app/form_about.h"
#include "app/form_main.h"
#include "app/main_widgets.h"
#include "app/panel_label.h"
#include "app/settings.h"
#include "app_fixture.h"

namespace vev::app {
namespace {

using testing::RecordSpec;

TEST(DesignColours, ContrastIsMeasuredAsWcagDoes) {
  const struct {
    QColor a, b;
    double ratio;
  } cases[] = {
      {Qt::black, Qt::white, 21.0}, {Qt::white, Qt::white, 1.0}, {Qt::blue, Qt::white, 8.59},
      {Qt::red, Qt::white, 4.0},    {Qt::white, Qt::red, 4.0},
  };
  for (const auto& c : cases) {
    EXPECT_NEAR(ContrastRatio(c.a, c.b), c.ratio, 0.01)
        << c.a.name().toStdString() << " on " << c.b.name().toStdString();
  }
}

// Red on 0xefefef has a ratio of only about 3.5 and must still come back unchanged, while pure
// blue on the dark grey has about 1.4 and must be lifted. The hue is checked loosely: blue must
// stay the strongest channel, and yellow must keep more red than blue.
TEST(DesignColours, ReadableColoursStayAsDesignedAndOthersAreLiftedKeepingTheirHue) {
  EXPECT_EQ(ReadableOn(Qt::blue, Qt::white), QColor(Qt::blue));
  EXPECT_EQ(ReadableOn(Qt::red, QColor(0xef, 0xef, 0xef)), QColor(Qt::red));

  const QColor dark(0x35, 0x35, 0x35);
  const QColor blue = ReadableOn(Qt::blue, dark);
  EXPECT_GE(ContrastRatio(blue, dark), kComfortableContrast);
  EXPECT_GT(blue.blue(), blue.red());
  EXPECT_GT(blue.blue(), blue.green());

  const QColor yellow = ReadableOn(QColor(255, 230, 110), Qt::white);  // lifted toward black
  EXPECT_GE(ContrastRatio(yellow, Qt::white), kComfortableContrast);
  EXPECT_GT(yellow.red(), yellow.blue());
}

// The colour covering most of image: the background its texts are drawn on.
QColor MostCommonColour(const QImage& image) {
  QHash<QRgb, int> counts;
  for (int y = 0; y < image.height(); ++y) {
    for (int x = 0; x < image.width(); ++x) ++counts[image.pixel(x, y)];
  }
  QRgb most = 0;
  // Starting at -1 lets the first colour counted win; of equally common colours the one met first
  // in the hash's order is kept.
  int most_count = -1;
  for (auto it = counts.cbegin(); it != counts.cend(); ++it) {
    if (it.value() > most_count) std::tie(most, most_count) = std::pair{it.key(), it.value()};
  }
  return QColor::fromRgb(most);
}

// A dark desktop palette, of the kind dark themes give.
QPalette DarkPalette() {
  QPalette p;
  const QColor window(0x35, 0x35, 0x35), base(0x23, 0x23, 0x23), text(0xee, 0xee, 0xee);
  for (auto role : {QPalette::Window, QPalette::Button, QPalette::AlternateBase}) {
    p.setColor(role, window);
  }
  p.setColor(QPalette::Base, base);
  for (auto role : {QPalette::WindowText, QPalette::Text, QPalette::ButtonText}) {
    p.setColor(role, text);
  }
  p.setColor(QPalette::Highlight, QColor(0x2a, 0x82, 0xda));
  p.setColor(QPalette::HighlightedText, Qt::white);
  return p;
}

// Each test starts with cleared settings and one book, so nothing remembered earlier changes the
// window. light_ is read when the fixture is built, before the test sets a palette of its own, and
// TearDown puts it back.
class WindowPalette : public ::testing::Test {
 protected:
  void SetUp() override {
    testing::TestApp();
    AppSettings().Clear();
    ASSERT_TRUE(dir_.isValid());
    folder_ = dir_.path() + "/";
    testing::WriteBook(folder_ + "a.vev", "", {RecordSpec{"标题", "正文"}});
  }
  void TearDown() override { QApplication::setPalette(light_); }

  void Show(FormMain& window) {
    window.show();
    Settle();
  }

  // Each text the design colours, with the role its colour is in: measured against what is
  // actually painted under it in the window.
  std::vector<std::pair<QWidget*, QPalette::ColorRole>> DesignTexts(const MainControls& c) {
    std::vector<std::pair<QWidget*, QPalette::ColorRole>> texts;
    // The role has to be the one the widget's text is painted with, since the check reads the ink
    // from the palette and not from the picture.
    for (QWidget* w : std::initializer_list<QWidget*>{
             c.btn_save, c.btn_font, c.btn_bold, c.btn_about, c.btn_min, c.btn_exit,
             c.panel_key_hash, c.panel_book_hash, c.panel_ad, c.panel_head_source,
             c.panel_head_book, c.panel_pwd_head}) {
      texts.emplace_back(w, QPalette::WindowText);
    }
    for (QWidget* w : std::initializer_list<QWidget*>{c.speed_del, c.speed_add, c.list_book}) {
      texts.emplace_back(w, QPalette::ButtonText);
    }
    for (QWidget* w : std::initializer_list<QWidget*>{c.edit_key, c.edit_book_name, c.edit_cap,
                                                      c.edit_info, c.memo_source}) {
      texts.emplace_back(w, QPalette::Text);
    }
    return texts;
  }

  // The desktop's palette reaches the window through posted events, and the window adapts its
  // colours after them.
  static void Settle() {
    for (int round = 0; round < 3; ++round) QCoreApplication::processEvents();
  }

  using Texts = std::vector<std::pair<QWidget*, QPalette::ColorRole>>;

  void ExpectReadable(FormMain& window, const char* when) {
    ExpectReadable(window, DesignTexts(window.Controls()), when);
  }

  void ExpectReadable(QWidget& window, const Texts& texts, const char* when) {
    Settle();
    const QImage shot = window.grab().toImage();
    // Widgets are placed in logical pixels but the picture is in device pixels, so position and
    // size are scaled: at a ratio of 2 a button of 103 by 24 covers 206 by 48 pixels.
    const qreal ratio = shot.devicePixelRatio();
    for (const auto& [widget, role] : texts) {
      const QRect place(widget->mapTo(&window, QPoint(0, 0)), widget->size());
      const QRect pixels(place.topLeft() * ratio, place.size() * ratio);
      // The ground comes from the picture and the ink from the palette, because smoothed glyph
      // edges blend the two and leave few pixels of the pure ink.
      const QColor ground = MostCommonColour(shot.copy(pixels));
      const QColor ink = widget->palette().color(role);
      EXPECT_GE(ContrastRatio(ink, ground), kReadableContrast)
          << when << ": " << widget->objectName().toStdString() << " " << ink.name().toStdString()
          << " on " << ground.name().toStdString();
    }
  }

  const QPalette light_ = QApplication::palette();
  QTemporaryDir dir_;
  QString folder_;
};

TEST_F(WindowPalette, DesignColoursStayReadableOnADarkPalette) {
  QApplication::setPalette(DarkPalette());
  FormMain window(folder_);
  Show(window);
  ExpectReadable(window, "key accepted");
  window.Controls().edit_key->setText("wrong");  // headers and the password turn blue
  ExpectReadable(window, "password typed");
  // The book was written with an empty password, so loading it with this one is refused; the
  // result is dropped because only the colours it leaves matter.
  window.Session().books.SetPassword("wrong");
  (void)window.Session().books.LoadBook((folder_ + "a.vev").toStdString(),
                                        true);  // red fingerprints
  ExpectReadable(window, "key refused");
}

// A flat button with the keyboard's focus shows it by a frame that reads on the window, on a light
// desktop and on a dark one.
TEST_F(WindowPalette, AFlatButtonWithTheFocusShowsAFrame) {
  for (const QPalette& palette : {light_, DarkPalette()}) {
    QApplication::setPalette(palette);
    FormMain window(folder_);
    Show(window);
    // A widget gets the keyboard's focus only in the active window, so activation is awaited
    // before setFocus.
    window.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
    QToolButton* button = window.Controls().speed_copy;
    const QImage plain = button->grab().toImage();
    button->setFocus(Qt::TabFocusReason);
    ASSERT_TRUE(button->hasFocus());
    const QImage focused = button->grab().toImage();
    const QColor ground = MostCommonColour(plain);
    // Two points on the outermost pixels are sampled, the middle of the left edge and the middle
    // of the bottom one; each must contrast with the button's ground and differ from the picture
    // taken before the focus came.
    for (const QPoint edge :
         {QPoint(0, focused.height() / 2), QPoint(focused.width() / 2, focused.height() - 1)}) {
      const QColor frame = focused.pixelColor(edge);
      EXPECT_GE(ContrastRatio(frame, ground), kReadableContrast)
          << frame.name().toStdString() << " on " << ground.name().toStdString();
      EXPECT_NE(plain.pixelColor(edge), frame);
    }
  }
}

// Every box and list is the design's white box, the filter box and the record list too: none
// turns dark with a dark desktop while the others stay white, and a hint shown in an empty box
// reads on it.
TEST_F(WindowPalette, TheBoxesAndListsAreAllTheDesignsWhiteBoxes) {
  QApplication::setPalette(DarkPalette());
  FormMain window(folder_);
  Show(window);
  const MainControls& c = window.Controls();
  const QColor base(Qt::white);
  for (QWidget* box : std::initializer_list<QWidget*>{
           c.edit_key, c.edit_book_name, c.edit_cap, c.edit_info, c.memo_source, c.list_cap,
           c.list_book, window.findChild<QWidget*>(QStringLiteral("EditFilter"))}) {
    EXPECT_EQ(box->palette().color(QPalette::Base), base) << box->objectName().toStdString();
    EXPECT_GE(ContrastRatio(box->palette().color(QPalette::PlaceholderText), base),
              kReadableContrast)
        << box->objectName().toStdString();
  }
  // A combo box may be painted with the Button role instead of Base, so that one must be white
  // too.
  EXPECT_EQ(c.list_book->palette().color(QPalette::Button), base);
}

TEST_F(WindowPalette, TheAboutWindowStaysReadableOnADarkPalette) {
  QApplication::setPalette(DarkPalette());
  FormAbout about;
  about.show();
  Texts texts;
  for (QLabel* label : about.findChildren<QLabel*>()) {
    if (!label->text().isEmpty()) texts.emplace_back(label, QPalette::WindowText);
  }
  // Without a label to measure, the loop in ExpectReadable would check nothing and the test would
  // pass.
  ASSERT_FALSE(texts.empty());
  ExpectReadable(about, texts, "about");
}

TEST_F(WindowPalette, ColoursFollowThePaletteWhenTheDesktopChangesIt) {
  FormMain window(folder_);
  Show(window);
  const QWidget* fingerprint = window.Controls().panel_key_hash;
  ASSERT_EQ(fingerprint->palette().color(QPalette::WindowText), QColor(Qt::blue));

  QApplication::setPalette(DarkPalette());
  ExpectReadable(window, "turned dark");
  EXPECT_NE(fingerprint->palette().color(QPalette::WindowText), QColor(Qt::blue));

  QApplication::setPalette(light_);
  Settle();
  // Exactly the designed blue has to return, so each adaptation must start from the design's
  // colour; starting from the lifted one would leave a different shade.
  EXPECT_EQ(fingerprint->palette().color(QPalette::WindowText), QColor(Qt::blue));
}

TEST_F(WindowPalette, DesignedSizesAreLogicalPixelsDrawnTwiceAsLargeOnADoubleDensityScreen) {
  FormMain window(folder_);
  Show(window);
  // The doubled sizes below hold only at a ratio of 2, so the test stops here if the program runs
  // at another.
  ASSERT_EQ(window.devicePixelRatio(), 2.0) << "the program runs with QT_SCALE_FACTOR=2";
  const MainControls& c = window.Controls();
  EXPECT_EQ(c.btn_save->geometry(), QRect(3, 3, 103, 24));
  EXPECT_EQ(c.panel_console->height(), 30);
  EXPECT_EQ(c.speed_del->geometry(), QRect(117, 2, 31, 14));
  const QImage shot = window.grab().toImage();
  EXPECT_EQ(shot.size(), window.size() * 2);
  const QImage button = c.btn_save->grab().toImage();
  EXPECT_EQ(button.size(), QSize(206, 48));
}

}  // namespace
}  // namespace vev::app

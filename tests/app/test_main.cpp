// The QApplication of a GUI test program lives on main's stack, so it is gone before static
// objects (Qt's input devices among them) are destroyed at exit.
#include <gtest/gtest.h>

#include <QApplication>

#include "app/settings.h"

namespace {

// Windows remember their options when they close; each test starts from defaults all the same.
class FreshSettings : public ::testing::EmptyTestEventListener {
  void OnTestStart(const ::testing::TestInfo&) override { vev::app::AppSettings().Clear(); }
};

}  // namespace

int main(int argc, char** argv) {
  if (!qEnvironmentVariableIsSet("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication app(argc, argv);
  ::testing::InitGoogleTest(&argc, argv);
  ::testing::UnitTest::GetInstance()->listeners().Append(new FreshSettings);
  return RUN_ALL_TESTS();
}

#pragma once

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QUrl>

namespace vev::app {

// The user guide ships beside the program: the build copies it to build/share/doc/veltrax/ and
// the install to <prefix>/share/doc/veltrax/, so the same path from bin/ finds it in both.
inline constexpr char kUserGuidePath[] = "../share/doc/veltrax/README.md";

// A file URL of the user guide. When the guide is missing the URL still names where it belongs;
// opening it then fails quietly, as every link of the window does.
[[nodiscard]] inline QUrl UserGuideUrl() {
  const QDir program_folder(QCoreApplication::applicationDirPath());
  const QString path = QDir::cleanPath(program_folder.absoluteFilePath(kUserGuidePath));
  return QUrl::fromLocalFile(QFileInfo(path).absoluteFilePath());
}

// An address the window opens. The project has no web pages of its own, so every link leads to
// the user guide; put a real address here once a page exists. Converts to QUrl, so it can be
// handed to QDesktopServices::openUrl as it is.
struct WebLink {
  const char* address = nullptr;  // nullptr: the user guide

  [[nodiscard]] QUrl Url() const {
    return address ? QUrl(QString::fromUtf8(address)) : UserGuideUrl();
  }
  operator QUrl() const { return Url(); }  // NOLINT(google-explicit-constructor)
};

inline constexpr WebLink kShopUrl{};   // PanelAD, the strip under the editor
inline constexpr WebLink kHomeUrl{};   // LabelWeb in the About window
inline constexpr WebLink kForumUrl{};  // LabelBaidu in the About window

// Caption of PanelAD; it advertises the guide the strip opens.
inline constexpr char kAdCaption[] = QT_TRANSLATE_NOOP("MainLayout", "使用说明：点击打开用户指南");

}  // namespace vev::app

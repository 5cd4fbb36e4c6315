#pragma once

#include <gtest/gtest.h>

#include <QApplication>
#include <QMenuBar>
#include <QString>
#include <QTemporaryDir>
#include <memory>
#include <string>
#include <vector>

#include "app/form_main.h"

namespace vev::app::testing {

// The QApplication that test_main.cpp makes, on the offscreen platform unless told otherwise.
QApplication& TestApp();

// GBK bytes of a UTF-8 literal.
std::string Gbk(const char* utf8);

struct RecordSpec {
  std::string title;  // UTF-8
  std::string body;   // UTF-8
  std::string wrap = "YES";
};

// Writes a book under password (UTF-8) to path, made with the format and cipher functions.
void WriteBook(const QString& path, const std::string& password,
               const std::vector<RecordSpec>& records);

// The deciphered bodies of the records of the book at path, read back by a fresh engine.
std::vector<std::string> ReadBodies(const QString& folder, const QString& book_name,
                                    const std::string& password);

// A UTF-8 literal as a QString.
inline QString U(const char* utf8) {
  return QString::fromUtf8(utf8);
}

// Expects every menu of bar and every item in it to have an access key ('&'), none twice in
// one menu, so that each letter picks one item.
void ExpectDistinctAccessKeys(const QMenuBar& bar);

// A test of the main window over a book folder of its own, with settings at their defaults.
class WindowTest : public ::testing::Test {
 protected:
  void SetUp() override;

  // The window over the book folder, shown or not; every question is answered by the test:
  // the unsaved-changes question with unsaved_answer_ (counted), yes to yes-or-no questions,
  // errors collected, and no file chosen in a file dialog.
  FormMain& MakeWindow();
  FormMain& MakeShownWindow();

  const MainControls& C() const { return window_->Controls(); }
  QAction* Item(const char* name) const { return window_->Menus().Item(U(name)); }

  QTemporaryDir dir_;
  QString folder_;
  std::unique_ptr<FormMain> window_;
  int unsaved_questions_ = 0;
  UnsavedAnswer unsaved_answer_ = UnsavedAnswer::kCancel;
  QStringList errors_;
};

}  // namespace vev::app::testing

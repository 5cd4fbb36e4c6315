#pragma once

#include <QApplication>
#include <QString>
#include <QTemporaryDir>
#include <string>
#include <vector>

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

}  // namespace vev::app::testing

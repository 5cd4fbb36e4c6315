#pragma once

#include <QString>
#include <optional>
#include <string>
#include <string_view>

class QLineEdit;
class QPlainTextEdit;
class QWidget;

namespace vev::app {

using TextFunction = std::string (*)(std::string_view);
using Conversion = std::optional<std::string> (*)(std::string_view);

// Sets the editor's whole text to f(text) when that differs, so an unchanged result marks
// nothing as edited.
void ApplyToEditorText(QPlainTextEdit& editor, TextFunction f);

// Converts the editor's whole text and the title box with one conversion. When either fails,
// both stay as they were and false comes back.
[[nodiscard]] bool ConvertRecord(QPlainTextEdit& editor, QLineEdit& title, Conversion convert);

// The selection of a text box (QLineEdit or QPlainTextEdit) replaced by f(selection); nothing
// happens without a selection or for any other widget.
void ApplyToSelection(QWidget* box, TextFunction f);
// False when the conversion failed; the box is then unchanged.
[[nodiscard]] bool ConvertSelection(QWidget* box, Conversion convert);

// ASCII letters changed, every other byte kept; a GBK two-byte character is copied whole.
std::string UpperCaseAscii(std::string_view gbk);
std::string LowerCaseAscii(std::string_view gbk);

// Selected text of a text box, and whole-text selection; empty / nothing for other widgets.
QString SelectedTextOf(const QWidget* box);
void SelectAllOf(QWidget* box);

// Characters 0 to 32 removed at both ends; the rest opened the way the desktop opens it
// (a web address, a file or a folder). The outcome is not reported.
QString ShellTarget(const QString& text);
void ShellOpen(const QString& text);

}  // namespace vev::app

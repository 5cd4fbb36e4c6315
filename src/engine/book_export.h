#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "engine/result.h"

namespace vev::engine {

class Book;

// A book's records taken out for export: plain values, so that the window can make them on
// its thread and write them on a worker. Texts are GBK bytes, as stored.
struct ExportedRecord {
  std::string title;
  std::string info;
  std::string text;
  bool is_text = true;  // false: the record holds a book of its own, which is not exported
};

struct BookExport {
  std::string name;  // shown as the document's title (GBK)
  std::vector<ExportedRecord> records;
};

// The records of an open book; name from its TITLE field, else fallback_name (GBK).
BookExport ExportOf(const Book& book, std::string_view fallback_name);

// How exported text is written: UTF-8 with LF or CR LF line breaks, or GBK with CR LF.
enum class TextForm { kUtf8Lf, kUtf8CrLf, kGbkCrLf };
// Book text in that form; every line break (CR LF, CR or LF) becomes the form's.
std::string TextIn(std::string_view gbk, TextForm form);

enum class ExportFormat { kMarkdown, kHtml, kText };

// One Markdown file: the book's name as the top heading, a "## title" heading per record, the
// information line in italics, and the text as it is, fenced when Markdown would read it
// otherwise (syntax characters, or lines it would join into one paragraph). UTF-8.
std::string MarkdownOf(const BookExport& book, bool crlf);
// One self-contained HTML file: a table of contents of the titles, then each record with its
// information and its text escaped, its line breaks kept. UTF-8.
std::string HtmlOf(const BookExport& book, bool crlf);

struct ExportedFile {
  std::string name;  // a file name (UTF-8): "NNN title.txt"
  std::string bytes;
};
// One text file per record, named from its number and title made safe for a file name.
std::vector<ExportedFile> TextFilesOf(const BookExport& book, TextForm form);

// Writes the export to out (a file, or for kText a new folder), every file new and readable
// by this user only (0600, folders 0700). An existing out is refused (kRefused) unless force,
// and a book file never replaced. md and html are always UTF-8; form's line breaks apply.
[[nodiscard]] Result WriteBookExport(const BookExport& book, ExportFormat format, TextForm form,
                                     const std::string& out, bool force);

}  // namespace vev::engine

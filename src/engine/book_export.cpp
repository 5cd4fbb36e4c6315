/*
 * Turns a book's records into one Markdown document, one HTML document or a folder of numbered
 * text files. ExportOf is the step that reads the Book; the renderers work on the BookExport it
 * returns and need no book or key. For the UTF-8 forms, line breaks become LF while the text is
 * still GBK, the bytes are then converted, headings are folded to one line and escaped, and CR LF
 * goes in last over the finished document. WriteBookExport picks the renderer and sends each
 * result through ExportText.
 */
#include "engine/book_export.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>

#include "engine/book.h"
#include "engine/book_fields.h"
#include "engine/book_file.h"
#include "engine/book_search.h"
#include "engine/text_rules.h"
#include "format/field_names.h"
#include "text/gb_codec.h"

namespace vev::engine {
namespace {

// Every line break (CR LF, CR or LF) as LF.
std::string UnixBreaks(std::string_view text) {
  // Works on GBK bytes directly: the second byte of a GBK character is 0x40 or higher, so it is
  // never taken for CR or LF.
  std::string out;
  out.reserve(text.size());
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] != '\r') {
      // A CR before an LF is dropped, because the LF is copied on its own turn; a lone CR, also at
      // the very end, becomes LF. "a\r\nb\rc" gives "a\nb\nc".
      out += text[i];
    } else if (i + 1 == text.size() || text[i + 1] != '\n') {
      out += '\n';
    }
  }
  return out;
}

// Expects text whose breaks are all LF already: a CR LF coming in would leave as CR CR LF.
std::string WithBreaks(std::string lf, bool crlf) {
  if (!crlf) return lf;
  std::string out;
  out.reserve(lf.size() + lf.size() / 16);
  for (const char c : lf) {
    if (c == '\n') out += '\r';
    out += c;
  }
  return out;
}

std::string Utf8Lf(std::string_view gbk) {
  return text::Utf8FromBytes(UnixBreaks(gbk));
}

// Replaces LF alone, so the text must have been through Utf8Lf first. A break left in a title
// would end a Markdown heading early.
std::string OneLine(std::string text) {
  std::replace_if(
      text.begin(), text.end(), [](char c) { return c == '\n'; }, ' ');
  return text;
}

// Whether Markdown would show text otherwise than it is: characters that start syntax, a
// line that starts a block, or two lines that it would join into one paragraph.
bool NeedsFence(std::string_view text) {
  // One such character anywhere is enough, even where Markdown might leave it alone: an unneeded
  // fence still shows the text unchanged.
  if (text.find_first_of("\\`*_[]<>|&!~") != std::string_view::npos) return true;
  bool previous_has_text = false;
  std::size_t start = 0;
  while (start <= text.size()) {
    std::size_t end = text.find('\n', start);
    if (end == std::string_view::npos) end = text.size();
    const std::string_view line = text.substr(start, end - start);
    const bool has_text = line.find_first_not_of(" \t") != std::string_view::npos;
    if (has_text) {
      // Only a blank line between them keeps two lines apart: "one\ntwo" needs a fence,
      // "one\n\ntwo" goes on to the other checks.
      if (previous_has_text) return true;
      if (line[0] == ' ' || line[0] == '\t') return true;
      if (std::string_view("#>-+=").find(line[0]) != std::string_view::npos) return true;
      // Digits followed by a dot or bracket start a numbered list: "12. x" has its first non-digit
      // at 2, a dot, and is fenced. "12 x" is not, and a line of digits alone gives npos.
      const std::size_t digits = line.find_first_not_of("0123456789");
      if (digits != 0 && digits != std::string_view::npos &&
          (line[digits] == '.' || line[digits] == ')')) {
        return true;
      }
      // Two spaces at the end of a line are Markdown's hard line break and would not be shown as
      // spaces.
      if (line.size() >= 2 && line.substr(line.size() - 2) == "  ") return true;
    }
    previous_has_text = has_text;
    start = end + 1;
  }
  return false;
}

// A fence longer than any run of backticks in text.
std::string FenceFor(std::string_view text) {
  std::size_t longest = 0, run = 0;
  for (const char c : text) {
    run = c == '`' ? run + 1 : 0;
    longest = std::max(longest, run);
  }
  // Three backticks are the shortest fence Markdown knows; a text with a run of four gets five, so
  // no line inside can close the fence.
  return std::string(std::max<std::size_t>(3, longest + 1), '`');
}

// Text in a heading or in italics: its syntax characters escaped.
std::string MarkdownInline(std::string_view text) {
  std::string out;
  for (const char c : text) {
    if (std::string_view("\\`*_[]<>#|!~&").find(c) != std::string_view::npos) out += '\\';
    out += c;
  }
  return out;
}

// One pass over the input, so the ampersands of the entities it writes are not escaped again.
std::string HtmlEscaped(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (const char c : text) {
    switch (c) {
      case '&':
        out += "&amp;";
        break;
      case '<':
        out += "&lt;";
        break;
      case '>':
        out += "&gt;";
        break;
      case '"':
        out += "&quot;";
        break;
      case '\'':
        out += "&#39;";
        break;
      default:
        out += c;
    }
  }
  return out;
}

// Put into the documents without escaping, so it must stay free of Markdown and HTML syntax
// characters.
constexpr std::string_view kNotExported = "(this record holds a book of its own; not exported)";

// A title as part of a file name: no folder separators, control characters or leading dots,
// at most 80 bytes of UTF-8 cut on a character.
std::string SafeFileTitle(std::string_view gbk) {
  std::string title(TrimLowBytes(CutAtCharBoundary(gbk, 80)));
  for (char& c : title) {
    const auto byte = static_cast<unsigned char>(c);
    if (byte < 0x20 || byte == 0x7F || c == '/' || c == '\\') c = '_';
  }
  // For a title of nothing but dots the search gives npos and erase empties it; TextFilesOf then
  // names the file by its number alone.
  title.erase(0, title.find_first_not_of('.'));
  return text::Utf8FromBytes(title);
}

Result WriteNew(const std::string& path, std::string_view bytes, bool force) {
  return ExportText(bytes, path, force);
}

}  // namespace

// Deciphers each record's information and text into the result, so the whole book is held in
// memory as plain text.
BookExport ExportOf(const Book& book, std::string_view fallback_name) {
  BookExport out;
  out.name = HeaderTag(book, format::kTitleTag);
  // A TITLE made up only of bytes that TrimLowBytes strips counts as missing.
  if (TrimLowBytes(out.name).empty()) out.name = fallback_name;
  for (std::size_t i = 0; i < book.RecordCount(); ++i) {
    ExportedRecord record;
    record.title = book.Titles()[i];
    record.info = InfoOf(book, i);
    record.is_text = BodyIsText(HeaderOf(book, i));
    // For an included book text stays empty, and is_text is what tells it from an empty record.
    if (record.is_text) record.text = TextOf(book, i);
    out.records.push_back(std::move(record));
  }
  return out;
}

std::string TextIn(std::string_view gbk, TextForm form) {
  switch (form) {
    case TextForm::kUtf8Lf:
      return Utf8Lf(gbk);
    case TextForm::kUtf8CrLf:
      return WithBreaks(Utf8Lf(gbk), true);
    case TextForm::kGbkCrLf:
      break;
  }
  // The bytes stay GBK here; breaks are still brought to LF first, as WithBreaks requires.
  return WithBreaks(UnixBreaks(gbk), true);
}

std::string MarkdownOf(const BookExport& book, bool crlf) {
  std::string md = "# " + MarkdownInline(OneLine(Utf8Lf(book.name))) + "\n";
  for (const ExportedRecord& record : book.records) {
    md += "\n## " + MarkdownInline(OneLine(Utf8Lf(record.title))) + "\n\n";
    if (const std::string info = OneLine(Utf8Lf(record.info)); !info.empty()) {
      md += "*" + MarkdownInline(info) + "*\n\n";
    }
    if (!record.is_text) {
      md += std::string(kNotExported) + "\n";
      continue;
    }
    std::string text = Utf8Lf(record.text);
    if (text.empty()) continue;
    // The closing fence must start on a line of its own, so text without a final break gets one.
    if (text.back() != '\n') text += '\n';
    if (NeedsFence(text)) {
      const std::string fence = FenceFor(text);
      md += fence + "text\n" + text + fence + "\n";
    } else {
      md += text;
    }
  }
  // Everything up to here uses LF alone, so one pass gives headings, fences and texts the same
  // breaks.
  return WithBreaks(std::move(md), crlf);
}

std::string HtmlOf(const BookExport& book, bool crlf) {
  const std::string name = HtmlEscaped(OneLine(Utf8Lf(book.name)));
  std::string html =
      "<!DOCTYPE html>\n<html>\n<head>\n<meta charset=\"utf-8\">\n<title>" + name +
      "</title>\n<style>\nbody { max-width: 50em; margin: 2em auto; padding: 0 1em; }\n"
      "pre { white-space: pre-wrap; font-family: inherit; }\n.info { font-style: italic; }\n"
      "</style>\n</head>\n<body>\n<h1>" +
      name + "</h1>\n<nav>\n<ol>\n";
  for (std::size_t i = 0; i < book.records.size(); ++i) {
    // Links go by position, not title, so records with equal titles still have distinct targets:
    // the third is "#r3".
    html += "<li><a href=\"#r" + std::to_string(i + 1) + "\">" +
            HtmlEscaped(OneLine(Utf8Lf(book.records[i].title))) + "</a></li>\n";
  }
  html += "</ol>\n</nav>\n";
  for (std::size_t i = 0; i < book.records.size(); ++i) {
    const ExportedRecord& record = book.records[i];
    html += "<section id=\"r" + std::to_string(i + 1) + "\">\n<h2>" +
            HtmlEscaped(OneLine(Utf8Lf(record.title))) + "</h2>\n";
    if (const std::string info = OneLine(Utf8Lf(record.info)); !info.empty()) {
      html += "<p class=\"info\">" + HtmlEscaped(info) + "</p>\n";
    }
    html += record.is_text ? "<pre>" + HtmlEscaped(Utf8Lf(record.text)) + "</pre>\n"
                           : "<p>" + std::string(kNotExported) + "</p>\n";
    html += "</section>\n";
  }
  html += "</body>\n</html>\n";
  return WithBreaks(std::move(html), crlf);
}

std::vector<ExportedFile> TextFilesOf(const BookExport& book, TextForm form) {
  // At least three digits, more when the count needs them, so names sort in record order: record 7
  // is "007" in a book of 50 and "0007" in one of 1200.
  const std::size_t width = std::max<std::size_t>(3, std::to_string(book.records.size()).size());
  std::vector<ExportedFile> files;
  for (std::size_t i = 0; i < book.records.size(); ++i) {
    const ExportedRecord& record = book.records[i];
    // A skipped record still uses up its number, so file numbers match positions in the book.
    // Being distinct, they also keep equal titles from colliding.
    if (!record.is_text) continue;
    std::string number = std::to_string(i + 1);
    number.insert(0, width - number.size(), '0');
    const std::string title = SafeFileTitle(record.title);
    files.push_back(
        {number + (title.empty() ? "" : " " + title) + ".txt", TextIn(record.text, form)});
  }
  return files;
}

Result WriteBookExport(const BookExport& book, ExportFormat format, TextForm form,
                       const std::string& out, bool force) {
  // Markdown and HTML take only the line breaks from form: kGbkCrLf gives them UTF-8 with CR LF.
  const bool crlf = form != TextForm::kUtf8Lf;
  switch (format) {
    case ExportFormat::kMarkdown:
      return WriteNew(out, MarkdownOf(book, crlf), force);
    case ExportFormat::kHtml:
      return WriteNew(out, HtmlOf(book, crlf), force);
    case ExportFormat::kText:
      break;
  }
  struct stat st {};
  // lstat does not follow links, so a link to a folder is refused even with force. With force an
  // existing folder is used as it is, and files in it under other names stay.
  if (::lstat(out.c_str(), &st) == 0) {
    if (!force || !S_ISDIR(st.st_mode)) return Result::kRefused;
  } else if (::mkdir(out.c_str(), 0700) != 0) {
    return Result::kWriteFailed;
  }
  for (const ExportedFile& file : TextFilesOf(book, form)) {
    if (Result written = WriteNew(out + "/" + file.name, file.bytes, force);
        written != Result::kOk) {
      // Stops at the first file that fails; those written before it remain in the folder.
      return written;
    }
  }
  return Result::kOk;
}

}  // namespace vev::engine

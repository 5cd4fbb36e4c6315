/*
 * Lays out exported text records in one QTextDocument and renders such a document to PDF. A single
 * cursor moves through the whole document, each record being added where the last one ended. The
 * PDF is built in memory first, so the target path is not touched until all its bytes exist.
 */
#include "app/book_printing.h"

#include <QBuffer>
#include <QFile>
#include <QPageSize>
#include <QPdfWriter>
#include <QTextBlockFormat>
#include <QTextCharFormat>
#include <QTextCursor>
#include <QTextDocument>

#include "app/gbk_text.h"
#include "engine/book.h"

namespace vev::app {
namespace {

void AddRecord(QTextCursor& cursor, const engine::ExportedRecord& record, bool first) {
  QTextBlockFormat heading;
  heading.setHeadingLevel(2);
  heading.setTopMargin(first ? 0 : 18);
  heading.setBottomMargin(6);
  QTextCharFormat heading_text;
  heading_text.setFontWeight(QFont::Bold);
  heading_text.setFontPointSize(14);
  // A new document already has one empty block, which the first heading uses; inserting another
  // would leave a blank paragraph on top.
  if (!first) cursor.insertBlock();
  cursor.setBlockFormat(heading);
  cursor.insertText(QStringFromBytes(record.title), heading_text);

  QTextCharFormat body;
  body.setFontPointSize(10.5);
  if (!record.info.empty()) {
    QTextCharFormat info = body;
    info.setFontItalic(true);
    // The fresh block format drops the heading's level and margins, which the new paragraph would
    // otherwise inherit.
    cursor.insertBlock(QTextBlockFormat(), info);
    cursor.insertText(QStringFromBytes(record.info), info);
  }
  // Each line of the text is a paragraph of its own, wrapped at the page's edge.
  cursor.insertBlock(QTextBlockFormat(), body);
  QString text = QStringFromBytes(record.text);
  // "\r\n" must go first: replacing lone "\r" before it would turn one line end into two.
  text.replace(QStringLiteral("\r\n"), QStringLiteral("\n")).replace(QChar('\r'), QChar('\n'));
  cursor.insertText(text, body);
}

}  // namespace

std::unique_ptr<QTextDocument> PrintableDocument(const engine::BookExport& book) {
  auto document = std::make_unique<QTextDocument>();
  document->setMetaInformation(QTextDocument::DocumentTitle, QStringFromBytes(book.name));
  QTextOption wrap = document->defaultTextOption();
  // Breaking inside a word is allowed as a last resort, so a long unbroken run does not pass the
  // page's edge.
  wrap.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
  document->setDefaultTextOption(wrap);
  QTextCursor cursor(document.get());
  bool first = true;
  for (const engine::ExportedRecord& record : book.records) {
    if (!record.is_text) continue;
    AddRecord(cursor, record, first);
    // Cleared only after a record was added, so skipped records at the start do not cost the first
    // heading its place.
    first = false;
  }
  return document;
}

engine::Result WritePdf(QTextDocument& document, const QString& path, const QString& title) {
  QByteArray pdf;
  QBuffer buffer(&pdf);
  buffer.open(QIODevice::WriteOnly);
  {
    // The inner scope destroys the writer before `pdf` is read below, so the bytes are complete by
    // then.
    QPdfWriter writer(&buffer);
    writer.setTitle(title);
    writer.setCreator(QStringLiteral("VELTRAX"));
    writer.setPageSize(QPageSize(QPageSize::A4));
    writer.setResolution(300);
    document.print(&writer);
  }
  // Written whole under a temporary name and renamed into place, as every export is.
  return engine::ExportText(std::string_view(pdf.constData(), static_cast<std::size_t>(pdf.size())),
                            QFile::encodeName(path).toStdString(), /*force=*/true);
}

}  // namespace vev::app

#pragma once

#include <QString>
#include <memory>

#include "engine/book_export.h"
#include "engine/result.h"

class QPagedPaintDevice;
class QTextDocument;

// Records laid out for paper: each record's title as a heading, its information in italics and
// its text wrapped to the page, for a printer or a PDF file.
namespace vev::app {

// What is printed: the record shown, or every record of the book.
enum class PrintScope { kRecord, kBook };

// The records as a document of pages; texts of the export are GBK.
std::unique_ptr<QTextDocument> PrintableDocument(const engine::BookExport& book);

// Writes the document as a PDF to path, readable by its owner only, its fonts embedded so that
// its text stays selectable. A file at path is replaced whole, never written in place, and a
// book file never (kRefused); kWriteFailed leaves what was there.
[[nodiscard]] engine::Result WritePdf(QTextDocument& document, const QString& path,
                                      const QString& title);

}  // namespace vev::app

#pragma once

// Painting a laid-out document: one layout, painted the same way on the
// screen, a printer and a PDF file.

#include "Report.h"

class QPainter;
class QPagedPaintDevice;
class QPrinter;

namespace rpt {

// Paints one page into Target (device coordinates of the painter), scaling
// millimetres to it.
void PaintPage(const LaidOutDocument& Document, int PageIndex, QPainter& Painter, const QRectF& Target);

// Paints every page on a paged device (a printer, a QPdfWriter), one device
// page per document page, with the document's page layout.
void PaintDocument(const LaidOutDocument& Document, QPagedPaintDevice& Device);

// The same for the pages FirstPage to LastPage (indexes from 0).
void PaintPages(const LaidOutDocument& Document, QPagedPaintDevice& Device, int FirstPage, int LastPage);

// Writes the document as a PDF file; false with Error set when the file
// cannot be written.
bool WritePdf(const LaidOutDocument& Document, const QString& FileName, QString* Error = nullptr);

// Sends the document to a printer the caller has made (and set up).
void Print(const LaidOutDocument& Document, QPrinter& Printer);

} // namespace rpt

#pragma once

// Painting a laid-out document: one layout, painted the same way on the
// screen, a printer and a PDF file.

#include "Report.h"

#include <functional>

class QPainter;
class QPagedPaintDevice;
class QPrinter;

namespace rpt {

// Paints one page into Target (device coordinates of the painter), scaling
// millimetres to it.
void PaintPage(const LaidOutDocument& Document, int PageIndex, QPainter& Painter, const QRectF& Target);

// Told after each page is painted: the pages done and the pages to paint.
// Answering false stops the work after that page.
using PageProgress = std::function<bool(int Done, int Total)>;

// Paints every page on a paged device (a printer, a QPdfWriter), one device
// page per document page, with the document's page layout.
void PaintDocument(const LaidOutDocument& Document, QPagedPaintDevice& Device);

// The same for the pages FirstPage to LastPage (indexes from 0).
// False when Progress stopped it (Error left empty) or when the device could
// not be painted on (Error says so).
bool PaintPages(const LaidOutDocument& Document, QPagedPaintDevice& Device, int FirstPage, int LastPage,
                const PageProgress& Progress = {}, QString* Error = nullptr);

// Writes the document as a PDF file, replacing the file only when the whole
// document is written. False with Error set when the file cannot be written;
// false with Error empty when Progress stopped it (the file is left as it
// was).
bool WritePdf(const LaidOutDocument& Document, const QString& FileName, QString* Error = nullptr,
              const PageProgress& Progress = {});

// Text measured as the renderer draws it: the width of Text on one line, and
// the height it takes when wrapped at word boundaries to WidthMm (one line
// when it fits), both in millimetres.
double TextWidthMm(const QString& Text, const QFont& Font);
double TextHeightMm(const QString& Text, const QFont& Font, double WidthMm);

// Sends the document to a printer the caller has made (and set up).
void Print(const LaidOutDocument& Document, QPrinter& Printer);

} // namespace rpt

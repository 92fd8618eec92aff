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

// Writes the report as a PDF file while it is laid out: each page is
// painted into the file as soon as it is made and then dropped, so a long
// report needs the memory of one page. The report is laid out twice (the
// first pass only counts the pages, for "page x of y" and the progress), so
// its hooks must give the same pages on every pass: when they do not, the
// file is not written and Error says so. The file is replaced only when
// the whole report is written, as above; a hook's exception leaves it as it
// was and goes on to the caller.
bool WritePdf(Report& Report, const QString& FileName, QString* Error = nullptr,
              const PageProgress& Progress = {});

// Text measured as the renderer draws it: the width of Text on one line, and
// the height it takes when wrapped at word boundaries to WidthMm (one line
// when it fits), both in millimetres.
double TextWidthMm(const QString& Text, const QFont& Font);
double TextHeightMm(const QString& Text, const QFont& Font, double WidthMm);
// Whether Text stands whole on one line of WidthMm, as TextWidthMm measures
// it; a short text of digits and separators is answered without shaping it.
bool FitsOnOneLine(const QString& Text, const QFont& Font, double WidthMm);
// Whether Text is written with figures only: digits, their separators and
// signs, the marks of dates and times, and spaces.
bool IsFigureText(const QString& Text);

// Whether a kept document's pages have their texts shaped by a second
// thread ahead of the painter (on by default). The pages come out the same
// either way; tests compare the two.
void SetShapingAheadForTest(bool On);
// The texts drawn from glyphs shaped ahead since the last call above.
int TextsDrawnAheadForTest();

// Sends the document to a printer the caller has made (and set up).
void Print(const LaidOutDocument& Document, QPrinter& Printer);
// The same, laying the report out page by page as WritePdf(Report&) does.
bool Print(Report& Report, QPrinter& Printer, QString* Error = nullptr);

} // namespace rpt

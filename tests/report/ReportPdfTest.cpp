/*
 * Builds small reports in memory, lays them out with Prepare and checks what comes out when the
 * result is written as a PDF, printed or painted on a device. Success is judged from outside the
 * library: from the file's raw bytes, and from what pdftotext and pdfinfo read back, with the rest
 * of a test skipped where the tool is not installed. Failure is judged by two things together: a
 * false return with a reason in the error string is a failure, while a false return with an empty
 * string is a run stopped by its progress callback. Files already on disk must survive both.
 */
#include "Report.h"
#include "ReportRenderer.h"

#include "FullDisk.h"

#include <QFile>
#include <QPdfWriter>
#include <QPrinter>
#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace rpt;

namespace {

// Arabic letters only, in logical order whichever way the PDF reader gave
// them: presentation forms folded to letters, everything else dropped.
QString arabicLetters(const QString& text)
{
    // The range runs from hamza to yeh, so spaces, digits, Latin letters and vowel marks go. A
    // title of two words becomes one run of letters, and the reader's spacing cannot break a
    // match.
    QString out;
    for (QChar c : text.normalized(QString::NormalizationForm_KC))
        if (c.unicode() >= 0x0621 && c.unicode() <= 0x064A)
            out += c;
    return out;
}

// Takes its argument by value, so the caller's string stays as it was. Callers fold the text with
// arabicLetters first and then look for both orders, since a PDF reader may give right-to-left
// text as stored or as seen.
QString reversed(QString s)
{
    std::reverse(s.begin(), s.end());
    return s;
}

} // namespace

// A two-page statement written as a PDF: pdftotext reads back the Arabic
// title, the amounts and the page footer of each page.
TEST(ReportPdf, WritesAPdfThatReadsBackWithArabicTitleAndAmounts)
{
    Report report;
    report.Title = QStringLiteral("كشف حساب");
    // Width and height are given upright and the orientation turns them, so the page is 290 mm
    // wide and 210 mm high. The 30 rows of 8 mm need 240 mm, more than one page has, which is
    // where the second page comes from.
    report.Page = PageSetup::Custom(210, 290, QPageLayout::Landscape);
    TableRowSource rows({QStringLiteral("Details"), QStringLiteral("Debit")});
    // The amounts run from 1500.00 in steps of 1000.25: row 2 holds 2500.25 and row 30 holds 1500
    // + 29 * 1000.25 = 30507.25. These are the figures looked for in the text further down.
    for (int i = 0; i < 30; ++i)
        rows.AddRow({QStringLiteral("دفعة رقم %1").arg(i + 1), 1500.0 + i * 1000.25});
    report.Source = &rows;
    ReportBand* title = report.AddBand(BandKind::Title, QStringLiteral("RLBand1"), 20);
    ReportItem* rlTitle = title->AddLabel(QStringLiteral("rlTitle"), QRectF(0, 0, 270, 15), QStringLiteral("تقرير اليومية"));
    rlTitle->Alignment = Qt::AlignCenter;
    rlTitle->Font.setPointSize(18);
    rlTitle->Font.setBold(true);
    ReportBand* header = report.AddBand(BandKind::ColumnHeader, QStringLiteral("RLBand2"), 8);
    header->Color = QColor(217, 207, 207);
    header->AddLabel(QStringLiteral("laDetails"), QRectF(100, 0, 170, 8), QStringLiteral("التفاصيل"));
    header->AddLabel(QStringLiteral("laDebit"), QRectF(0, 0, 90, 8), QStringLiteral("مدين"));
    ReportBand* detail = report.AddBand(BandKind::Detail, QStringLiteral("RLBand3"), 8);
    detail->AddField(QStringLiteral("dbDetails"), QRectF(100, 0, 170, 8), QStringLiteral("Details"));
    ReportItem* debit = detail->AddField(QStringLiteral("dbDebit"), QRectF(0, 0, 90, 8), QStringLiteral("Debit"),
                                         QStringLiteral(",0.00"));
    debit->Alignment = Qt::AlignLeft | Qt::AlignVCenter;
    // The line has no height and lies at 8 mm, the full height of the band, so it rules off the
    // bottom edge of each row.
    ReportItem* line = detail->AddItem(ItemKind::Line, QStringLiteral("lnDots"), QRectF(0, 8, 270, 0));
    line->LineStyle = Qt::DotLine;
    ReportBand* footer = report.AddBand(BandKind::PageFooter, QStringLiteral("RLBand6"), 8);
    ReportItem* page = footer->AddItem(ItemKind::SystemField, QStringLiteral("lrPage"), QRectF(0, 0, 270, 8));
    // Text is only the part before the number. System keeps its default here, and the footers are
    // expected to read "Page 1" and "Page 2".
    page->Text = QStringLiteral("Page ");
    page->Alignment = Qt::AlignCenter;
    page->RightToLeft = false;

    const LaidOutDocument doc = report.Prepare();
    ASSERT_EQ(doc.PageCount(), 2);

    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString file = dir.filePath(QStringLiteral("statement.pdf"));
    QString error;
    ASSERT_TRUE(WritePdf(doc, file, &error)) << error.toStdString();
    QFile pdf(file);
    ASSERT_TRUE(pdf.open(QIODevice::ReadOnly));
    const QByteArray bytes = pdf.readAll();
    EXPECT_TRUE(bytes.startsWith("%PDF"));
    // The font's name is searched for in the raw bytes, so this holds only while the PDF leaves
    // its font names uncompressed.
    EXPECT_TRUE(bytes.contains("NotoSansArabic")) << "the Arabic font is embedded";

    // A file that cannot be written reports why.
    EXPECT_FALSE(WritePdf(doc, dir.filePath(QStringLiteral("missing/x.pdf")), &error));
    // The string now holds a reason, and it is passed on uncleared to the cancelled write below.
    // That write has to empty it itself for the later isEmpty check to hold.
    EXPECT_FALSE(error.isEmpty());

    // Pages are counted off as they are painted; stopping after the first
    // leaves the file that was there, and says no error.
    QList<QPair<int, int>> told;
    const QString kept = dir.filePath(QStringLiteral("kept.pdf"));
    {
        // The inner block closes the file, so the old contents are on disk before WritePdf is
        // given the same path.
        QFile old(kept);
        ASSERT_TRUE(old.open(QIODevice::WriteOnly));
        old.write("old contents");
    }
    EXPECT_FALSE(WritePdf(doc, kept, &error, [&told](int Done, int Total) {
        // The call comes after a page is painted, with the pages done so far and the total.
        // Returning false stops the write, so {1, 2} is the only pair seen.
        told.append({Done, Total});
        return false;
    }));
    EXPECT_TRUE(error.isEmpty());
    EXPECT_EQ(told, (QList<QPair<int, int>>{{1, 2}}));
    {
        QFile old(kept);
        ASSERT_TRUE(old.open(QIODevice::ReadOnly));
        EXPECT_EQ(old.readAll(), QByteArray("old contents"));
    }
    told.clear();
    ASSERT_TRUE(WritePdf(doc, kept, &error, [&told](int Done, int Total) {
        told.append({Done, Total});
        return true;
    }));
    // With true returned each time, the callback is also told of the last page, and this time the
    // old file is replaced.
    EXPECT_EQ(told, (QList<QPair<int, int>>{{1, 2}, {2, 2}}));

    // The checks that need no outside tool come before this point, so they run even where the test
    // ends as skipped.
    const QString pdftotext = QStandardPaths::findExecutable(QStringLiteral("pdftotext"));
    if (pdftotext.isEmpty())
        GTEST_SKIP() << "pdftotext is not installed";
    QProcess p;
    p.start(pdftotext, {file, QStringLiteral("-")});
    ASSERT_TRUE(p.waitForFinished(30000));
    const QString text = QString::fromUtf8(p.readAllStandardOutput()).normalized(QString::NormalizationForm_KC);
    // pdftotext ends each page with a form feed, so two pages split into three parts, the last one
    // empty. That is why the size is checked as at least 2.
    const QStringList pages = text.split(QChar(0x0C));
    ASSERT_GE(pages.size(), 2);

    const QString titleLetters = arabicLetters(QStringLiteral("تقرير اليومية"));
    const QString firstPage = arabicLetters(pages[0]);
    EXPECT_TRUE(firstPage.contains(titleLetters) || firstPage.contains(reversed(titleLetters)))
        << text.toStdString();
    // The title band belongs to the first page alone, so its letters must be missing from the
    // second in either order.
    EXPECT_FALSE(arabicLetters(pages[1]).contains(titleLetters) || arabicLetters(pages[1]).contains(reversed(titleLetters)));
    for (const char* amount : {"1,500.00", "2,500.25", "30,507.25"})
        EXPECT_TRUE(text.contains(QLatin1String(amount))) << amount << "\n" << text.toStdString();
    EXPECT_TRUE(pages[0].contains(QStringLiteral("Page 1")));
    EXPECT_TRUE(pages[1].contains(QStringLiteral("Page 2")));
}

// A printer (here one that prints to a file) gets the document's paper and
// only the pages chosen in the print dialog, whether it is sent the laid-out
// document or the report laid out as it prints.
TEST(ReportPdf, PrintSendsTheChosenPagesOnTheDocumentsPaper)
{
    Report report;
    report.Page = PageSetup::Custom(210, 290, QPageLayout::Landscape);
    TableRowSource rows({QStringLiteral("N")});
    for (int i = 0; i < 50; ++i)
        rows.AddRow({i});
    // The report holds a pointer to the rows. They must outlive not only Prepare but also the
    // streamed Print below, which reads them again.
    report.Source = &rows;
    ReportBand* detail = report.AddBand(BandKind::Detail, QStringLiteral("detail"), 10);
    detail->AddField(QStringLiteral("dbN"), QRectF(0, 0, 100, 10), QStringLiteral("N"));
    const LaidOutDocument doc = report.Prepare();
    // 50 rows of 10 mm need 500 mm and a page is 210 mm high, so two pages cannot hold them.
    ASSERT_EQ(doc.PageCount(), 3);

    const QString pdfinfo = QStandardPaths::findExecutable(QStringLiteral("pdfinfo"));
    if (pdfinfo.isEmpty())
        GTEST_SKIP() << "pdfinfo is not installed";
    QTemporaryDir dir;
    // The ends of the range count from 1 and are both included: 2 to 3 gives two pages, 3 to 3
    // gives one. The expected count is kept as text because it goes straight into the pattern for
    // pdfinfo's output.
    struct Case { bool range; int from, to; const char* pages; };
    for (const bool streamed : {false, true})
        for (const Case& c : {Case{false, 0, 0, "3"}, Case{true, 2, 3, "2"}, Case{true, 3, 3, "1"}}) {
            const QString file = dir.filePath(QStringLiteral("printed%1%2%3.pdf").arg(streamed).arg(c.from).arg(c.to));
            {
                // The printer lives only in this block, so it is done with the file before pdfinfo
                // opens it.
                QPrinter printer(QPrinter::HighResolution);
                printer.setOutputFormat(QPrinter::PdfFormat);
                printer.setOutputFileName(file);
                if (c.range) {
                    printer.setPrintRange(QPrinter::PageRange);
                    printer.setFromTo(c.from, c.to);
                }
                if (streamed) {
                    QString error;
                    EXPECT_TRUE(Print(report, printer, &error)) << error.toStdString();
                } else {
                    Print(doc, printer);
                }
            }
            QProcess p;
            p.start(pdfinfo, {file});
            ASSERT_TRUE(p.waitForFinished(30000));
            const QString info = QString::fromUtf8(p.readAllStandardOutput());
            // The line break in the pattern ends the number, so an expected 3 does not match a
            // count of 30.
            EXPECT_TRUE(info.contains(QRegularExpression(QStringLiteral("Pages:\\s+%1\\n").arg(QLatin1String(c.pages)))))
                << streamed << " " << c.from << "-" << c.to << info.toStdString();
            // 290 x 210 mm = 822 x 595 pt.
            EXPECT_TRUE(info.contains(
                QRegularExpression(QStringLiteral("Page size:\\s+82[12](\\.\\d+)? x 59[45](\\.\\d+)? pts"))))
                << info.toStdString();
        }
}

// A device that cannot be painted on (a PDF whose folder does not exist) is
// a failure with a reason, never a finished document nor a cancelled one.
TEST(ReportPdf, ADeviceThatCannotBePaintedOnIsAFailureWithItsReason)
{
    Report report;
    TableRowSource rows({QStringLiteral("N")});
    rows.AddRow({1});
    report.Source = &rows;
    report.AddBand(BandKind::Detail, QStringLiteral("detail"), 10)
        ->AddField(QStringLiteral("dbN"), QRectF(0, 0, 100, 10), QStringLiteral("N"));
    const LaidOutDocument doc = report.Prepare();

    QTemporaryDir dir;
    // Creating the writer tells nothing about the bad path. The failure has to show when
    // PaintPages tries to paint.
    QPdfWriter writer(dir.filePath(QStringLiteral("missing/folder/out.pdf")));
    QString error;
    // Pages count from 0 here, with the last one included, unlike the range set on a printer.
    EXPECT_FALSE(PaintPages(doc, writer, 0, doc.PageCount() - 1, {}, &error));
    EXPECT_FALSE(error.isEmpty());
}

// A PDF saved over an older file on a full disk: the older file stays as it
// was, the writer says why, and nothing half-written is left beside it.
TEST(ReportPdf, APdfOnAFullDiskKeepsTheOlderFileAndSaysWhy)
{
    Report report;
    report.Title = QStringLiteral("كشف حساب");
    ReportBand* title = report.AddBand(BandKind::Title, QStringLiteral("RLBand1"), 20);
    title->AddLabel(QStringLiteral("rlTitle"), QRectF(0, 0, 180, 15), QStringLiteral("تقرير اليومية"));
    const LaidOutDocument doc = report.Prepare();
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    FullDisk::forEachKind(dir.filePath(QStringLiteral("out")), [&](FullDisk& disk) {
        // The older file is put in place before the disk is filled, while there is still room for
        // it.
        const QString file = disk.put(QStringLiteral("statement.pdf"), "older statement");
        disk.fill(500);
        QString error;
        EXPECT_FALSE(WritePdf(doc, file, &error));
        EXPECT_TRUE(error.startsWith(file + QStringLiteral(": "))) << error.toStdString();
        EXPECT_EQ(disk.contents(QStringLiteral("statement.pdf")), QByteArray("older statement"));
        // A temporary file left over from the failed write would show up as a second entry.
        EXPECT_EQ(disk.entries(), QStringList{QStringLiteral("statement.pdf")});
        disk.makeRoom();
        // The same document and path work once there is room, so the failure left nothing behind
        // that blocks a later write.
        EXPECT_TRUE(WritePdf(doc, file, &error)) << error.toStdString();
        EXPECT_TRUE(disk.contents(QStringLiteral("statement.pdf")).startsWith("%PDF"));
    });
}

#include "Report.h"
#include "ReportRenderer.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <stdexcept>

using namespace rpt;

namespace {

// A statement of Rows lines over several pages: title, column header, lines
// whose amount a hook writes, totals, and a footer with "page x of y".
struct Statement
{
    Report report;
    TableRowSource rows{{QStringLiteral("Details"), QStringLiteral("Debit")}};
    ReportBand* detail;
    ReportItem* amount;

    explicit Statement(int Rows)
    {
        report.Title = QStringLiteral("كشف حساب");
        report.Page = PageSetup::Custom(210, 290, QPageLayout::Landscape);
        for (int i = 0; i < Rows; ++i)
            rows.AddRow({QStringLiteral("دفعة رقم %1").arg(i + 1), 1500.0 + i * 1000.25});
        report.Source = &rows;
        report.AddBand(BandKind::Title, QStringLiteral("RLBand1"), 20)
            ->AddLabel(QStringLiteral("rlTitle"), QRectF(0, 0, 270, 15), QStringLiteral("تقرير اليومية"));
        ReportBand* header = report.AddBand(BandKind::ColumnHeader, QStringLiteral("RLBand2"), 8);
        header->Color = QColor(217, 207, 207);
        header->AddLabel(QStringLiteral("laDetails"), QRectF(100, 0, 170, 8), QStringLiteral("التفاصيل"));
        detail = report.AddBand(BandKind::Detail, QStringLiteral("RLBand3"), 8);
        detail->AddField(QStringLiteral("dbDetails"), QRectF(100, 0, 170, 8), QStringLiteral("Details"));
        amount = detail->AddField(QStringLiteral("dbDebit"), QRectF(0, 0, 90, 8), QStringLiteral("Debit"),
                                  QStringLiteral(",0.00"));
        amount->BeforePrint = [](ReportItem&, QString& Text, bool&) { Text = QStringLiteral("(%1)").arg(Text); };
        detail->AddItem(ItemKind::Line, QStringLiteral("lnDots"), QRectF(0, 8, 270, 0))->LineStyle = Qt::DotLine;
        report.AddBand(BandKind::Summary, QStringLiteral("rbTotal"), 10)
            ->AddLabel(QStringLiteral("laTotal"), QRectF(0, 0, 270, 10), QStringLiteral("المجموع"));
        ReportBand* footer = report.AddBand(BandKind::PageFooter, QStringLiteral("RLBand6"), 8);
        ReportItem* page = footer->AddItem(ItemKind::SystemField, QStringLiteral("lrPage"), QRectF(150, 0, 30, 8));
        page->Text = QStringLiteral("Page ");
        page->RightToLeft = false;
        ReportItem* last = footer->AddItem(ItemKind::SystemField, QStringLiteral("lrLast"), QRectF(100, 0, 30, 8));
        last->Text = QStringLiteral("of ");
        last->System = SystemValue::LastPageNumber;
        last->RightToLeft = false;
    }
};

QByteArray contents(const QString& file)
{
    QFile f(file);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

void writeFile(const QString& file, const QByteArray& data)
{
    QFile f(file);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(data);
}

// The texts of each page of a PDF file as pdftotext reads them.
QStringList pdfPages(const QString& pdftotext, const QString& file)
{
    QProcess p;
    p.start(pdftotext, {QStringLiteral("-layout"), file, QStringLiteral("-")});
    if (!p.waitForFinished(60000))
        return {};
    QStringList pages = QString::fromUtf8(p.readAllStandardOutput()).split(QChar(0x0C));
    if (!pages.isEmpty() && pages.last().trimmed().isEmpty())
        pages.removeLast();
    return pages;
}

} // namespace

// Laid out page by page, the report gives the pages of the whole layout,
// item for item, with the page numbers and the total counted beforehand.
TEST(ReportStream, PagesHandedOverOneByOneAreThePagesOfTheWholeLayout)
{
    Statement s(70);
    const LaidOutDocument whole = s.report.Prepare();
    ASSERT_EQ(whole.PageCount(), 4);
    EXPECT_EQ(s.report.CountPages(), 4);

    int expected = 0;
    const int made = s.report.Prepare(
        [&](const LaidOutDocument& Document, const LaidOutPage& Page, int Index) {
            EXPECT_EQ(Index, expected++);
            EXPECT_TRUE(Document.Pages.isEmpty()) << "no page is kept";
            const LaidOutPage& same = whole.Pages[Index];
            EXPECT_EQ(Page.Bands.size(), same.Bands.size()) << "page " << Index;
            EXPECT_EQ(Page.Items.size(), same.Items.size()) << "page " << Index;
            for (int i = 0; i < std::min(Page.Items.size(), same.Items.size()); ++i) {
                EXPECT_EQ(Page.Items[i].String, same.Items[i].String) << "page " << Index << " item " << i;
                EXPECT_EQ(Page.Items[i].RectMm, same.Items[i].RectMm) << "page " << Index << " item " << i;
            }
            return true;
        },
        4);
    EXPECT_EQ(made, 4);
    EXPECT_EQ(expected, 4);

    // A roll is one page as long as its content, known once it is made.
    Statement roll(5);
    roll.report.Page = PageSetup::RollOf(80);
    const double length = roll.report.Prepare().Page.SizeMm.height();
    double told = 0;
    roll.report.Prepare([&](const LaidOutDocument& Document, const LaidOutPage&, int) {
        told = Document.Page.SizeMm.height();
        return true;
    });
    EXPECT_DOUBLE_EQ(told, length);
}

// The PDF written while the report is laid out is the document written from
// the whole layout: the same pages, with the same texts, "page x of y" and
// totals, and the progress counts the pages off against the counted total.
TEST(ReportStream, ThePdfWrittenPageByPageIsTheSameDocument)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString fromLayout = dir.filePath(QStringLiteral("layout.pdf"));
    const QString streamed = dir.filePath(QStringLiteral("streamed.pdf"));
    Statement s(70);
    QString error;
    ASSERT_TRUE(WritePdf(s.report.Prepare(), fromLayout, &error)) << error.toStdString();
    QList<QPair<int, int>> told;
    ASSERT_TRUE(WritePdf(s.report, streamed, &error, [&told](int Done, int Total) {
        told.append({Done, Total});
        return true;
    })) << error.toStdString();
    EXPECT_TRUE(error.isEmpty());
    EXPECT_EQ(told, (QList<QPair<int, int>>{{1, 4}, {2, 4}, {3, 4}, {4, 4}}));
    EXPECT_TRUE(contents(streamed).startsWith("%PDF"));

    const QString pdftotext = QStandardPaths::findExecutable(QStringLiteral("pdftotext"));
    if (pdftotext.isEmpty())
        GTEST_SKIP() << "pdftotext is not installed";
    const QStringList expected = pdfPages(pdftotext, fromLayout);
    const QStringList pages = pdfPages(pdftotext, streamed);
    ASSERT_EQ(expected.size(), 4);
    EXPECT_EQ(pages, expected);
    for (int p = 0; p < pages.size(); ++p)
        EXPECT_TRUE(pages[p].contains(QStringLiteral("Page %1").arg(p + 1)) && pages[p].contains(QStringLiteral("of 4")))
            << pages[p].toStdString();
    EXPECT_TRUE(pages.last().contains(QStringLiteral("70,517.25"))) << pages.last().toStdString();
}

// A failure while the report is written leaves the file that was there and
// no half file beside it: a hook that throws on the third page (the error
// goes on to the caller), a stop from the progress, and a report that makes
// other pages on the pass that paints than on the one that counted.
TEST(ReportStream, AFailureWhileWritingLeavesTheOldFileAndNoHalfFile)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString file = dir.filePath(QStringLiteral("statement.pdf"));
    const QByteArray old("old contents");
    const auto onlyTheOldFile = [&] {
        EXPECT_EQ(contents(file), old);
        EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files), QStringList{QStringLiteral("statement.pdf")});
    };
    writeFile(file, old);

    {
        // Line 50 stands on the third page; the pass that counts the pages
        // reads all 70 lines first.
        Statement s(70);
        int lines = 0;
        s.amount->BeforePrint = [&](ReportItem&, QString&, bool&) {
            if (++lines == 70 + 50)
                throw std::runtime_error("the line cannot be read");
        };
        QString error;
        EXPECT_THROW(WritePdf(s.report, file, &error), std::runtime_error);
        onlyTheOldFile();
    }
    {
        Statement s(70);
        QString error = QStringLiteral("x");
        int told = 0;
        EXPECT_FALSE(WritePdf(s.report, file, &error, [&told](int Done, int) {
            told = Done;
            return Done < 2;
        }));
        EXPECT_TRUE(error.isEmpty()) << "a stop is no error";
        EXPECT_EQ(told, 2);
        onlyTheOldFile();
    }
    {
        // Each pass prints 30 more lines than the one before: 5 pages
        // counted, 6 made.
        Statement s(0);
        int pass = 0;
        s.report.Bands().front()->BeforePrint = [&](ReportBand&, bool&) {
            for (int i = 0; i < 30; ++i)
                s.rows.AddRow({QStringLiteral("سطر"), 1.0});
            ++pass;
        };
        for (int i = 0; i < 60; ++i)
            s.rows.AddRow({QStringLiteral("سطر"), 1.0});
        QString error;
        EXPECT_FALSE(WritePdf(s.report, file, &error));
        EXPECT_EQ(pass, 2);
        EXPECT_FALSE(error.isEmpty());
        onlyTheOldFile();
    }
    {
        Statement s(3);
        QString error;
        EXPECT_FALSE(WritePdf(s.report, dir.filePath(QStringLiteral("missing/x.pdf")), &error));
        EXPECT_FALSE(error.isEmpty());
    }
}

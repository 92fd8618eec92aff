/*
 * Shows a laid-out report in a scrolling window, prints it, or saves it as PDF, all from one
 * shared layout that is only read here. Show builds the window, which makes one painted widget per
 * page, and every zoom ends in setZoom, which resizes those widgets. The scroll position is the
 * only record of the current page: page moves set it, and the label is worked out from it. Show
 * and PrintDirect first reject a null document, then offer it to a process-wide test hook, and
 * only then touch windows or printers.
 */
#include "ReportPreview.h"

#include "Prompts.h"
#include "ReportRenderer.h"

#include <QAction>
#include <QApplication>
#include <QDialog>
#include <QFileInfo>
#include <QLabel>
#include <QPainter>
#include <QPrintDialog>
#include <QPrinter>
#include <QProgressDialog>
#include <QPrinterInfo>
#include <QScrollArea>
#include <QScrollBar>
#include <QToolBar>
#include <QVBoxLayout>

namespace {

// A static inside the function is built on first use, so the hook can be set from other start-up
// code whatever the order of initialisation. The reference lets the setter and Show share one
// object.
ReportPreview::Hook& previewHook()
{
    static ReportPreview::Hook hook;
    return hook;
}

ReportPreview::PrintHook& printHook()
{
    static ReportPreview::PrintHook hook;
    return hook;
}

const QString CaptionPreview = QStringLiteral("معاينة التقرير");
const QString CaptionPrint = QStringLiteral("طباعة");
const QString CaptionSavePdf = QStringLiteral("حفظ كملف PDF");
const QString SavePdfFailed = QStringLiteral("تعذر حفظ التقرير في الملف: ");
const QString SavingPdf = QStringLiteral("جاري حفظ التقرير كملف PDF...");
const QString CancelText = QStringLiteral("إلغاء");
const QString CaptionFirst = QStringLiteral("الصفحة الأولى");
const QString CaptionPrior = QStringLiteral("الصفحة السابقة");
const QString CaptionNext = QStringLiteral("الصفحة التالية");
const QString CaptionLast = QStringLiteral("الصفحة الأخيرة");
const QString CaptionZoomIn = QStringLiteral("تكبير");
const QString CaptionZoomOut = QStringLiteral("تصغير");
const QString CaptionFitWidth = QStringLiteral("ملء العرض");
const QString CaptionClose = QStringLiteral("إغلاق");
// Chained arg() calls fill the lowest-numbered marker first, so the current page must be passed
// before the total.
const QString PageOf = QStringLiteral("صفحة %1 من %2");
const QString PdfFilter = QStringLiteral("ملف PDF (*.pdf)");

// One page of the document, painted from the layout at the view's zoom.
class PageView : public QWidget
{
public:
    PageView(const rpt::LaidOutDocument* document, int page, QWidget* parent)
        : QWidget(parent), m_document(document), m_page(page)
    {
        // Qt no longer clears the background, so paintEvent has to cover the whole widget itself;
        // its white fill does that.
        setAttribute(Qt::WA_OpaquePaintEvent);
    }

    void setZoom(double pixelsPerMm)
    {
        const QSizeF mm = m_document->Page.PageSizeMm();
        // At 96 dpi and zoom 1 there are 96 / 25.4 = 3.78 pixels per mm, so a 210 x 297 mm page
        // becomes 794 x 1123. The lower bound of 1 keeps a tiny or empty page size from giving a
        // widget without area.
        setFixedSize(qMax(1, qRound(mm.width() * pixelsPerMm)), qMax(1, qRound(mm.height() * pixelsPerMm)));
        update();
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        painter.fillRect(rect(), Qt::white);
        rpt::PaintPage(*m_document, m_page, painter, QRectF(rect()));
        painter.setPen(QColor(160, 160, 160));
        // drawRect with a one-pixel pen reaches one pixel past the rectangle's width and height;
        // without the -1 the right and bottom edges would be clipped.
        painter.drawRect(rect().adjusted(0, 0, -1, -1));
    }

private:
    // Not owned: the window's shared pointer keeps the layout alive while its pages can be
    // painted.
    const rpt::LaidOutDocument* m_document;
    int m_page;
};

// The preview window: the pages one under the other, with print, save as
// PDF, page moves and zoom.
class ReportPreviewWindow : public QDialog
{
public:
    ReportPreviewWindow(std::shared_ptr<const rpt::LaidOutDocument> document, QWidget* parent)
        : QDialog(parent), m_document(std::move(document))
    {
        setObjectName(QStringLiteral("ReportPreview"));
        setWindowTitle(m_document->Title.isEmpty() ? CaptionPreview : m_document->Title);
        setWindowFlags(windowFlags() | Qt::WindowMinMaxButtonsHint);
        // The window frees itself when closed, so it must be created with new, and nobody may keep
        // using the pointer after that.
        setAttribute(Qt::WA_DeleteOnClose);

        auto* layout = new QVBoxLayout(this);
        layout->setContentsMargins(0, 0, 0, 0);
        layout->setSpacing(0);
        auto* tools = new QToolBar(this);
        tools->setObjectName(QStringLiteral("tbPreview"));
        tools->setToolButtonStyle(Qt::ToolButtonTextOnly);
        layout->addWidget(tools);

        auto add = [&](const char* name, const QString& text, void (ReportPreviewWindow::*slot)()) {
            QAction* action = tools->addAction(text);
            action->setObjectName(QLatin1String(name));
            connect(action, &QAction::triggered, this, slot);
            return action;
        };
        add("acPrint", CaptionPrint, &ReportPreviewWindow::printDocument);
        add("acSavePdf", CaptionSavePdf, &ReportPreviewWindow::savePdf);
        tools->addSeparator();
        add("acFirst", CaptionFirst, &ReportPreviewWindow::firstPage);
        add("acPrior", CaptionPrior, &ReportPreviewWindow::priorPage);
        laPage = new QLabel(tools);
        laPage->setObjectName(QStringLiteral("laPage"));
        laPage->setTextFormat(Qt::PlainText);
        laPage->setContentsMargins(8, 0, 8, 0);
        tools->addWidget(laPage);
        add("acNext", CaptionNext, &ReportPreviewWindow::nextPage);
        add("acLast", CaptionLast, &ReportPreviewWindow::lastPage);
        tools->addSeparator();
        add("acZoomIn", CaptionZoomIn, &ReportPreviewWindow::zoomIn);
        add("acZoomOut", CaptionZoomOut, &ReportPreviewWindow::zoomOut);
        add("acFitWidth", CaptionFitWidth, &ReportPreviewWindow::fitWidth);
        tools->addSeparator();
        add("acClose", CaptionClose, &ReportPreviewWindow::closeWindow);

        m_scroll = new QScrollArea(this);
        m_scroll->setObjectName(QStringLiteral("saPages"));
        m_scroll->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
        m_scroll->setBackgroundRole(QPalette::Dark);
        auto* pages = new QWidget(m_scroll);
        auto* column = new QVBoxLayout(pages);
        column->setSpacing(12);
        column->setContentsMargins(12, 12, 12, 12);
        for (int i = 0; i < m_document->PageCount(); ++i) {
            auto* page = new PageView(m_document.get(), i, pages);
            page->setObjectName(QStringLiteral("page%1").arg(i + 1));
            column->addWidget(page, 0, Qt::AlignHCenter);
            m_pages.append(page);
        }
        m_scroll->setWidget(pages);
        // The column widget follows the viewport's width, so pages narrower than the window stay
        // centred; larger pages bring scroll bars.
        m_scroll->setWidgetResizable(true);
        layout->addWidget(m_scroll, 1);
        connect(m_scroll->verticalScrollBar(), &QScrollBar::valueChanged, this, [this] { updatePageLabel(); });

        resize(1000, 760);
        setZoom(1.0);
    }

    void setZoom(double factor)
    {
        // Zooming in from 1.0 reaches 4.77 after seven steps, and the eighth, 5.96, is cut to 5.0.
        // One step out from there gives 4.0.
        m_zoom = qBound(0.2, factor, 5.0);
        const double pixelsPerMm = m_zoom * logicalDpiX() / 25.4;
        for (PageView* page : m_pages)
            page->setZoom(pixelsPerMm);
        updatePageLabel();
    }

protected:
    void showEvent(QShowEvent* event) override
    {
        QDialog::showEvent(event);
        // A window can get further show events, for instance after being hidden. The flag keeps
        // those from undoing the zoom the user chose.
        if (!m_fitted) {
            // The whole width of the page at first, never larger than life.
            m_fitted = true;
            fitWidth();
            if (m_zoom > 1.0)
                setZoom(1.0);
        }
    }

private:
    // The current page is the first whose bottom edge lies at or below a line one third down the
    // viewport. Scrolled to 1000 with a viewport 600 high, the line is at 1200: a first page
    // ending at 1134 is passed over and the second is returned. With no pages the result is -1,
    // which callers must allow for.
    int currentPage() const
    {
        const int y = m_scroll->verticalScrollBar()->value() + m_scroll->viewport()->height() / 3;
        for (int i = 0; i < m_pages.size(); ++i)
            if (m_pages[i]->geometry().bottom() >= y)
                return i;
        return int(m_pages.size()) - 1;
    }

    // Indexes out of range are ignored, so the previous and next actions need no checks of their
    // own at either end or in an empty document.
    void showPage(int index)
    {
        if (index < 0 || index >= m_pages.size())
            return;
        // Leaves the 12-pixel gap visible above the page; for the first page, whose top is at 12,
        // this gives 0.
        m_scroll->verticalScrollBar()->setValue(m_pages[index]->geometry().top() - 12);
        updatePageLabel();
    }

    void updatePageLabel()
    {
        laPage->setText(PageOf.arg(m_pages.isEmpty() ? 0 : currentPage() + 1).arg(m_document->PageCount()));
    }

    void firstPage() { showPage(0); }
    void priorPage() { showPage(currentPage() - 1); }
    void nextPage() { showPage(currentPage() + 1); }
    void lastPage() { showPage(int(m_pages.size()) - 1); }
    void zoomIn() { setZoom(m_zoom * 1.25); }
    void zoomOut() { setZoom(m_zoom / 1.25); }
    void fitWidth()
    {
        const double widthMm = m_document->Page.PageSizeMm().width();
        // The column's left and right margins, 12 pixels each, must match the 24 here.
        const int available = m_scroll->viewport()->width() - 24;
        // Inverts the sum in setZoom. With 476 pixels available and a 210 mm page, 794 pixels wide
        // at 96 dpi, the zoom is about 0.6. The checks prevent a division by zero and a negative
        // zoom.
        if (widthMm > 0 && available > 0)
            setZoom(available / (widthMm * logicalDpiX() / 25.4));
    }
    void closeWindow() { close(); }

    void printDocument()
    {
        // Made here, when the user prints: making a printer can stall while
        // printers are discovered.
        QPrinter printer(QPrinter::HighResolution);
        // Set before the dialog opens, so that it starts from the report's own paper and the
        // user's changes there come last.
        printer.setPageLayout(m_document->Page.ToPageLayout());
        if (!m_document->Title.isEmpty())
            printer.setDocName(m_document->Title);
        QPrintDialog dialog(&printer, this);
        dialog.setMinMax(1, qMax(1, m_document->PageCount()));
        if (dialog.exec() != QDialog::Accepted)
            return;
        rpt::Print(*m_document, printer);
    }

    void savePdf()
    {
        QString file = prompts().saveFile(this, CaptionSavePdf, QString(), PdfFilter);
        if (file.isEmpty())
            return;
        if (QFileInfo(file).suffix().isEmpty())
            file += QStringLiteral(".pdf");
        // A long report takes a while: its pages are counted off and the
        // user may stop; a stopped save leaves the file as it was.
        QProgressDialog progress(SavingPdf, CancelText, 0, m_document->PageCount(), this);
        progress.setObjectName(QStringLiteral("pdSavePdf"));
        progress.setWindowTitle(CaptionSavePdf);
        progress.setWindowModality(Qt::WindowModal);
        progress.setMinimumDuration(500);
        // Left on, these two would reset and hide the dialog as soon as the last page is counted;
        // it is closed below instead, once WritePdf has returned.
        progress.setAutoClose(false);
        progress.setAutoReset(false);
        QString error;
        const bool written = rpt::WritePdf(*m_document, file, &error, [&progress](int Done, int) {
            progress.setValue(Done);
            // The save runs on the interface thread, so a click on Cancel is only noticed if
            // events are handled between pages. Returning false asks the writer to stop.
            QCoreApplication::processEvents();
            return !progress.wasCanceled();
        });
        progress.close();
        // A false result without an error text ends quietly.
        if (!written && !error.isEmpty())
            prompts().message(this, CaptionSavePdf, SavePdfFailed + file + QLatin1Char('\n') + error,
                              Prompts::Icon::Critical);
    }

    std::shared_ptr<const rpt::LaidOutDocument> m_document;
    QScrollArea* m_scroll = nullptr;
    QLabel* laPage = nullptr;
    // In page order, so a position here is also the page index in the layout; the widgets belong
    // to their parent.
    QList<PageView*> m_pages;
    double m_zoom = 1.0;
    bool m_fitted = false;
};

} // namespace

void ReportPreview::Show(std::shared_ptr<const rpt::LaidOutDocument> Document, bool Modal, QWidget* Parent)
{
    if (!Document)
        return;
    if (previewHook()) {
        previewHook()(std::move(Document), Modal);
        return;
    }
    // A null Parent does no harm to ownership, as the window deletes itself on closing.
    auto* window = new ReportPreviewWindow(std::move(Document), Parent);
    if (Modal) {
        window->exec();
    } else {
        window->setModal(false);
        window->show();
    }
}

void ReportPreview::SetHookForTest(Hook H)
{
    previewHook() = std::move(H);
}

void ReportPreview::PrintDirect(std::shared_ptr<const rpt::LaidOutDocument> Document, QWidget* Parent)
{
    if (!Document)
        return;
    if (printHook()) {
        printHook()(std::move(Document));
        return;
    }
    // Checked after the hook, so a test with a print hook needs no printer. With only the preview
    // hook set and no default printer, the request reaches that hook through Show, as modal.
    if (QPrinterInfo::defaultPrinter().isNull()) {
        Show(std::move(Document), true, Parent);
        return;
    }
    QPrinter printer(QPrinter::HighResolution);
    printer.setPageLayout(Document->Page.ToPageLayout());
    if (!Document->Title.isEmpty())
        printer.setDocName(Document->Title);
    rpt::Print(*Document, printer);
}

void ReportPreview::SetPrintHookForTest(PrintHook H)
{
    printHook() = std::move(H);
}

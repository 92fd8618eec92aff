/*
 * Builds a one-band report in the constructor and reuses it for each picture. SetPicture finds the
 * band and image by name and resizes both, Prepare lays the page out, and Preview shows the result
 * and then drops the picture, so SetPicture must run before each Preview.
 */
#include "TfmImageViewer.h"

#include "ReportPreview.h"

TfmImageViewer* fmImageViewer = nullptr;

namespace {

constexpr double BandMargin = 38;    // report pixels
// The page width of 794 less a margin of 38 on both sides.
constexpr double DesignWidth = 718;
constexpr double DesignHeight = 808;

} // namespace

TfmImageViewer::TfmImageViewer(QWidget* parent)
    : QWidget(parent)
{
    setObjectName(QStringLiteral("fmImageViewer"));
    setWindowTitle(QStringLiteral("وثيقة"));
    RLReport1.Title = QStringLiteral("وثيقة");
    // At 96 pixels an inch this is about 210 x 297 mm.
    RLReport1.Page = rpt::PageSetup::Custom(PixelsToMm(794), PixelsToMm(1123), QPageLayout::Portrait);
    const double margin = PixelsToMm(BandMargin);
    RLReport1.Page.MarginsMm = QMarginsF(margin, margin, margin, margin);
    rpt::ReportBand* band = RLReport1.AddBand(rpt::BandKind::Title, QStringLiteral("RLBand1"), PixelsToMm(DesignHeight));
    rpt::ReportItem* image = band->AddItem(rpt::ItemKind::Image, QStringLiteral("RLImage1"),
                                           QRectF(0, 0, PixelsToMm(DesignWidth), PixelsToMm(DesignHeight)));
    image->Sizing = rpt::ImageSizing::Stretch;
}

TfmImageViewer::~TfmImageViewer()
{
    // Another viewer's pointer is left alone.
    if (fmImageViewer == this)
        fmImageViewer = nullptr;
}

QSize TfmImageViewer::PrintSize(int W, int H, bool& Stretch)
{
    const bool landscape = W > 700 && W > H;
    if ((landscape && W > 1100) || (!landscape && H > 700)) {
        // The larger ratio wins, so both sides stay within their limits: 1000 x 2000 gives
        // max(1.25, 2) = 2 and prints at 500 x 1000.
        const double scale = landscape ? std::max(W / 1005.0, H / 700.0) : std::max(W / 800.0, H / 1000.0);
        Stretch = true;
        return QSize(int(W / scale), int(H / scale));
    }
    Stretch = false;
    return QSize(W, H);
}

void TfmImageViewer::SetPicture(const QImage& Picture)
{
    rpt::ReportItem* image = RLReport1.Item(QStringLiteral("RLImage1"));
    rpt::ReportBand* band = RLReport1.Band(QStringLiteral("RLBand1"));
    image->Image = Picture;
    bool stretch = false;
    const QSize size = PrintSize(Picture.width(), Picture.height(), stretch);
    // Stretching suits unscaled pictures too, because the rectangle already has the size to print.
    image->Sizing = rpt::ImageSizing::Stretch;
    image->Rect = QRectF(0, 0, PixelsToMm(size.width()), PixelsToMm(size.height()));
    // The band grows with its picture.
    band->HeightMm = std::max(PixelsToMm(1), PixelsToMm(size.height()));
}

std::shared_ptr<const rpt::LaidOutDocument> TfmImageViewer::Prepare()
{
    return std::make_shared<const rpt::LaidOutDocument>(RLReport1.Prepare());
}

void TfmImageViewer::Preview()
{
    auto document = Prepare();
    // Cleared only after Prepare, which needs the image for the layout.
    RLReport1.Item(QStringLiteral("RLImage1"))->Image = QImage();
    ReportPreview::Show(document, false);
}

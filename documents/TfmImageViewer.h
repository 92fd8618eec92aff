#pragma once

#include "Report.h"

#include <QImage>
#include <QSize>
#include <QWidget>
#include <memory>

// The print page of an archived picture: one A4 page whose title band holds
// the picture at its top left, scaled down to the page when it is large.
// Made once, owned by the application, in fmImageViewer.
class TfmImageViewer : public QWidget
{
    Q_OBJECT
public:
    explicit TfmImageViewer(QWidget* parent = nullptr);
    ~TfmImageViewer() override;

    rpt::Report RLReport1;

    // The printed size of a W x H picture, and whether it is stretched.
    static QSize PrintSize(int W, int H, bool& Stretch);
    // Puts the picture on the page at PrintSize.
    void SetPicture(const QImage& Picture);
    // The laid-out page.
    std::shared_ptr<const rpt::LaidOutDocument> Prepare();
    // Lays the page out and shows it in the preview; the picture is cleared
    // afterwards.
    void Preview();

    // The report's pixels (96 an inch) in millimetres.
    static double PixelsToMm(double Pixels) { return Pixels * 25.4 / 96.0; }
};

extern TfmImageViewer* fmImageViewer;

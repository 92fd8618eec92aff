#pragma once

#include "Report.h"

#include <QImage>
#include <QWidget>
#include <memory>

// The printed journal entry: the report frTrans on a paper 210 mm wide and
// 290 mm high. Its detail band walks the lines as the entry details window
// shows them, so it is filled only through TfmTransDetails::bbReportClick.
// One instance lives in fmTransReport from start-up until the program ends.
class TfmTransReport : public QWidget
{
    Q_OBJECT
public:
    explicit TfmTransReport(QWidget* parent = nullptr);
    ~TfmTransReport() override;

    // The report. Header values are the labels laEntityName, lrDate, laNum,
    // laEntryID, laTransType, laGroup, laTransTime, laInsertionTime, laUser,
    // lrCurrency and laDetails (title band), with the captions laNumName and
    // laEntryIDName; the totals laDebitTotal and laCreditTotal; the picture
    // imAttachment (band bPicture) and the logo imLogo (page footer).
    rpt::Report frTrans;

    // The detail band's rows, columns CODE, ACCOUNTNAME, DEBIT, CREDIT and
    // DETAILS, walked from the first; none for null.
    void SetLines(std::unique_ptr<rpt::RowSource> Lines);
    // The attached picture. A picture wider than the image's design width
    // (794 pixels) prints at half its size, stretched; a narrower one at its
    // own size. The band is as high as the image plus 2 pixels. Without a
    // picture the image is hidden and the band is 1 pixel high.
    void SetPicture(const QImage* Picture);

    // Sets the text of a label of the report.
    void SetText(const QString& ItemName, const QString& Text);

    // Lays the report out; an entry without lines prints nothing (no page).
    std::shared_ptr<const rpt::LaidOutDocument> Prepare();

    // The design width of the picture, in pixels.
    static constexpr int PictureDesignWidth = 794;
    // Millimetres of one pixel of the designer (96 pixels an inch).
    static double PixelsToMm(double Pixels) { return Pixels * 25.4 / 96.0; }

private:
    void build();
    // DEBIT and CREDIT: with the configured decimals when the value has a
    // fraction, otherwise without decimals; thousands separated.
    QString lineAmount(const QString& FieldName) const;

    std::unique_ptr<rpt::RowSource> m_source;
};

extern TfmTransReport* fmTransReport;

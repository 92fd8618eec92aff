#pragma once

#include "WidgetDeclarations.h"

#include <QDateTime>
#include <QWidget>

// The point of sale's sales totals ("جملة المبيعات"): the quantities and
// amounts sold and returned over a range of whole days, and their net, with
// a printed form. Several may be open at once; each frees itself when
// closed. It writes nothing.
class TfmSalesCash : public QWidget
{
    Q_OBJECT
public:
    explicit TfmSalesCash(QWidget* parent = nullptr);
    ~TfmSalesCash() override;

    // Both days on the server's today, in the calendar of the settings, and
    // the totals computed.
    void Prepare();
    // The six figures of the chosen days (both included), over applied
    // actions only.
    void CalcSalesCash();
    // Prints the figures through the shared printed form, then closes.
    void bbReportClick();

    QDateTime FromDate;
    QDateTime ToDate;

    THejriDatePicker* deFromDate;
    THejriDatePicker* deToDate;
    QLineEdit* edTotalSales;
    QLineEdit* edSalesPrice;
    QLineEdit* edWithdraw;
    QLineEdit* edWithdrawPrice;
    QLineEdit* edTotalCount;
    QLineEdit* edTotalPrice;
    QPushButton* bbRefresh;
    QPushButton* bbReport;
    QPushButton* BitBtn2;
};

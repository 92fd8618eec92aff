#pragma once

#include "Report.h"

#include <QObject>
#include <memory>

// The printed information sheet of one account or branch (A4 portrait).
// Made by the information sheet's print button and kept until that window
// closes.
class TfmAccountInfoRep : public QObject
{
    Q_OBJECT
public:
    explicit TfmAccountInfoRep(QObject* parent = nullptr);
    ~TfmAccountInfoRep() override;

    // Fills the sheet for the account and previews it. Nothing is shown for
    // an account that does not exist.
    void Execute(int AccountID);
    // Fills the sheet and lays it out; an empty document for an account that
    // does not exist.
    std::shared_ptr<const rpt::LaidOutDocument> Prepare(int AccountID);

    // Labels: rlTitle, rlHeading, and the values rlCreditDebitType, rlCode,
    // rlDescription, rlDate, rlGroup, rlParent, rlBalance, rlCreditDebit,
    // rlCurrency, rlPrintDate; the logo imLogo.
    rpt::Report rpAccountInfo;

private:
    void build();
    void setText(const QString& Item, const QString& Text);
};

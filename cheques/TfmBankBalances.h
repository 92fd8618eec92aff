#pragma once

#include "Report.h"

#include <QtGlobal>

#include <memory>

// The printed bank balances: for every bank the user may see (no group or
// one of the user's groups, and a ledger account the user may see), its
// ledger balance, its waiting outgoing and incoming cheques and what the
// balance will be once they are cashed, with the sum of those totals. Every
// figure is read, in smallest units, before the report is laid out.
// The cheques window (and the multi-cheque entry inside it) keeps one
// instance for as long as it is open.
class TfmBankBalances
{
public:
    TfmBankBalances();

    // Reads the banks and their figures and shows the preview; False (after
    // the error dialog) when a figure cannot be read.
    bool ShowReport();
    // Reads and lays out; nullptr (after the error dialog) on a failure.
    std::shared_ptr<const rpt::LaidOutDocument> Prepare();

    // One bank's figures, in smallest units of the posting precision.
    struct BankFigures
    {
        int BankID = 0;
        QString BankName;
        QString AccountNo;
        qint64 Balance = 0;    // debit - credit of the bank's account
        qint64 Outgoing = 0;   // waiting outgoing and local cheques
        qint64 Incoming = 0;   // waiting incoming cheques
        qint64 Total = 0;      // Balance + Incoming - Outgoing
    };
    // The banks the user may see, with their figures; False with Error
    // when one cannot be read.
    static bool ReadBanks(int UserID, QList<BankFigures>& Banks, QString& Error);

    // The sum of the banks' totals of the last run, in smallest units.
    qint64 Total = 0;

    rpt::Report frBankBalances;

private:
    void build();
    rpt::TableRowSource rows;
};

#pragma once

#include <QDate>
#include <QString>

// One report run: what to report on and how. Filled by the report-parameters
// dialog or from a stored report template, copied by value into the runner.
// A fresh description has every option off and both dates on today, so a
// template without dates never walks an undefined range.
struct TReportProperties
{
    QString Title;
    int ReportType = 0;            // 0 .. 7; a template stores ReportType + 1
    bool SelectAccounts = false;   // the accounts were chosen in the dialog
    bool AllAccounts = false;      // no account chosen: all accounts
    bool IncludeDate = false;      // limited to FromDate .. ToDate
    bool IncludeDetails = false;   // the ledger statement prints its lines
    bool DisplayZero = false;      // summaries list zero balances too
    bool DisplayCreditDebit = false; // summaries show the debit and credit totals
    QDate FromDate = QDate::currentDate();
    QDate ToDate = QDate::currentDate();   // inclusive
    QString SearchText;
    bool IncludeArchive = false;   // every entry type, not only 1 and 2
    bool ShowBalance = false;      // running balance column of the statement
    bool FilterByUser = false;
    QString FilterUserName;
    QString FileName;              // target of the ledger file (type 7)
};

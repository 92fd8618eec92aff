#pragma once

// The entries list (report type 3): one block per journal entry of the chosen
// accounts and period, with the entry's numbers, title, times, author and
// value, its lines drawn in a debit and a credit column. Only the entries of
// the user's groups are listed. A new report per run, freed by the next run.
//
// Two statements make the whole report: the entries, with their titles, and
// the lines of all of them, with their accounts.

#include "Report.h"
#include "TReportProperties.h"

#include <QDateTime>
#include <QHash>
#include <QList>
#include <QObject>

#include <memory>

class FbQuery;

class TfmTransList : public QObject
{
    Q_OBJECT
public:
    explicit TfmTransList(QObject* parent = nullptr);
    ~TfmTransList() override;

    // Portrait A4.
    rpt::Report RLReport1;

    // Title band.
    rpt::ReportBand* RLBand1;
    rpt::ReportItem* rlTitle;
    rpt::ReportItem* laEntityName;
    rpt::ReportItem* lrDate;
    rpt::ReportItem* laFromDate;
    rpt::ReportItem* laToDate;
    rpt::ReportItem* laUser;
    rpt::ReportItem* laAccount;
    rpt::ReportItem* laSearchLabel;
    rpt::ReportItem* laSearch;
    // One entry.
    rpt::ReportBand* rbDetails;
    rpt::ReportItem* laEntryID;
    rpt::ReportItem* laNumName;
    rpt::ReportItem* laEntryIDName;
    rpt::ReportItem* laNum;
    rpt::ReportItem* laTitle;
    rpt::ReportItem* laTransTime;
    rpt::ReportItem* laInsertionTime;
    rpt::ReportItem* laTransUser;
    rpt::ReportItem* laCurrency;
    rpt::ReportItem* laValue;
    rpt::ReportItem* laValue1;   // "مدين"
    rpt::ReportItem* laValue2;   // "دائن"
    rpt::ReportItem* RLDraw5;
    // Footer.
    rpt::ReportBand* RLBand3;
    rpt::ReportItem* imLogo;

    // The entries (sqTransList) and, for all of them, their lines.
    FbQuery* sqTransList;
    FbQuery* sqDetails;
    QString AccountIDs;

    // The design height of the entry band and the distance between two lines
    // of one column (millimetres).
    static constexpr double DesignHeight = 41;
    static constexpr double LineStep = 13.2;

    // Fills the header, reads the entries and their lines and shows the
    // preview. Account lists are ids made by the program; anything else
    // throws std::invalid_argument. Database errors pass to the caller.
    void Execute(const QString& AccountIDs, const QString& AccountsCaption, const QString& BranchIDs,
                 const TReportProperties& Props);

    std::shared_ptr<const rpt::LaidOutDocument> Prepare();

    // Event handlers.
    void lrDateBeforePrint(rpt::ReportItem& Item, QString& Text, bool& PrintIt);
    void rbDetailsBeforePrint(rpt::ReportBand& Band, bool& PrintIt);
    // Lays the entry's lines out in the band.
    void PrintDetails(int EntryID);

private:
    void buildReport();

    struct Line
    {
        double Debit = 0;
        double Credit = 0;
        QString Details;
        QString UserName;
        QDateTime TransTime;
        QDateTime InsertionTime;
        QString Account;   // the account's caption
    };
    QHash<int, QList<Line>> m_lines;
    std::unique_ptr<rpt::RowSource> Datasource1;
};

// The entries list of the last run (owned by the report runner).
extern TfmTransList* fmTransList;

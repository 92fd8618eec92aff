#pragma once

#include "Report.h"
#include "TAccount.h"

#include <QHash>
#include <QList>
#include <QObject>
#include <memory>


// The printed chart of accounts: every enabled account and branch that the
// user may see, depth first (branches before accounts, then by code), each
// indented by its level. A new one is made for each print.
class TfmTreeReport : public QObject
{
    Q_OBJECT
public:
    explicit TfmTreeReport(QObject* parent = nullptr);
    ~TfmTreeReport() override;

    // Fills the chart and previews it.
    void Execute();
    // Fills the chart (the table of rows) and lays it out.
    std::shared_ptr<const rpt::LaidOutDocument> Prepare();
    // Appends the enabled children of ParentID that the user may see, each
    // at Level, and after each branch its own children at Level + 1.
    void AddChildren(int ParentID, int Level);

    // The in-memory table: AccountID, AccountName (the caption, at most 200
    // characters), AccountType, Level.
    rpt::TableRowSource Table{{QStringLiteral("AccountID"), QStringLiteral("AccountName"),
                               QStringLiteral("AccountType"), QStringLiteral("Level")}};

    // Labels laEntityName, laDate, laHeading; the detail items rlAccount and
    // rlLevel; the logo imLogo in the title band and imFooterLogo in the footer.
    rpt::Report rpTree;

    // Report units of the designer (96 an inch) in millimetres from the
    // printable area's left edge.
    static double UnitsToMm(double Units);

private:
    void build();
    // The visible enabled accounts by parent, in the order of the chart.
    QHash<int, QList<TAccountInfo>> m_children;
};

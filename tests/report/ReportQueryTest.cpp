/*
 * Checks that a report can print straight from a database query. Accounts are inserted and read
 * back over one connection, a row source wraps the query, and Prepare turns its rows into named
 * text items to compare. The same report is prepared three times: over a filled, an empty and a
 * closed query.
 */
#include "Report.h"

#include "FbConnection.h"
#include "FbQuery.h"
#include "TestDatabase.h"

#include <gtest/gtest.h>

using namespace rpt;

namespace {

class ReportQuery : public DbTest
{
};

// Nothing is committed here; the test reads the rows back through the same connection.
void addAccount(FbConnection* c, int id, const QString& code, const QString& name)
{
    FbQuery q(c);
    q.setSql(QStringLiteral("insert into Accounts (AccountID, ParentAccountID, AccountType, Code, AccountName, Enabled) "
                            "values (:ID, 0, 0, :Code, :Name, 1)"));
    q.setParam(QStringLiteral("ID"), id);
    q.setParam(QStringLiteral("Code"), code);
    q.setParam(QStringLiteral("Name"), name);
    q.execSql();
}

} // namespace

// The detail band walks an open query from its first row, whatever row the
// query stood on; fields are found by case-insensitive name and NULL prints
// nothing.
TEST_F(ReportQuery, DetailBandWalksAnOpenQuery)
{
    addAccount(conn, 9001, QStringLiteral("A-1"), QStringLiteral("الصندوق"));
    addAccount(conn, 9002, QStringLiteral("A-2"), QStringLiteral("البنك"));
    addAccount(conn, 9003, QStringLiteral("A-3"), QStringLiteral("العملاء"));

    FbQuery q(conn);
    // The middle row, 9002, gets a NULL amount between two numeric ones, and the ordering makes
    // the lists below comparable by position.
    q.setSql(QStringLiteral("select AccountID, Code, AccountName, "
                            "case when AccountID = 9002 then null else AccountID * 1.5 end as Amount "
                            "from Accounts where AccountID between :Low and :High order by AccountID"));
    q.setParam(QStringLiteral("Low"), 9001);
    q.setParam(QStringLiteral("High"), 9003);
    q.open();
    // Leaves the query on 9003, so a walk that began at the current row would miss the first two.
    q.last();

    QueryRowSource source(&q);
    Report report;
    report.Source = &source;
    ReportBand* detail = report.AddBand(BandKind::Detail, QStringLiteral("RLBand3"), 10);
    detail->AddField(QStringLiteral("dbName"), QRectF(100, 0, 90, 10), QStringLiteral("accountname"));
    detail->AddField(QStringLiteral("dbAmount"), QRectF(0, 0, 40, 10), QStringLiteral("AMOUNT"), QStringLiteral(",0.00"));
    detail->AddField(QStringLiteral("dbMissing"), QRectF(50, 0, 40, 10), QStringLiteral("NoSuchField"));
    QList<int> recNos;
    // The hook stays set for the later Prepare calls too, so what it captures by reference must
    // outlive them.
    detail->BeforePrint = [&](ReportBand&, bool&) { recNos.append(source.RecNo()); };

    const LaidOutDocument doc = report.Prepare();
    QStringList names, amounts, missing;
    for (const Primitive& p : doc.ItemsNamed(QStringLiteral("dbName")))
        names.append(p.String);
    for (const Primitive& p : doc.ItemsNamed(QStringLiteral("dbAmount")))
        amounts.append(p.String);
    for (const Primitive& p : doc.ItemsNamed(QStringLiteral("dbMissing")))
        missing.append(p.String);
    EXPECT_EQ(names, (QStringList{QStringLiteral("الصندوق"), QStringLiteral("البنك"), QStringLiteral("العملاء")}));
    // 9001 * 1.5 = 13501.5, which the format ",0.00" prints as 13,501.50.
    EXPECT_EQ(amounts, (QStringList{QStringLiteral("13,501.50"), QString(), QStringLiteral("13,504.50")}));
    // An unknown field still yields one item per row, with empty text.
    EXPECT_EQ(missing, (QStringList{QString(), QString(), QString()}));
    EXPECT_EQ(recNos, (QList<int>{0, 1, 2}));

    // An empty result: no detail band; a closed query likewise.
    q.setParam(QStringLiteral("Low"), 1);
    // Between 1 and 0 matches no row; reopening runs the select with the new bounds.
    q.setParam(QStringLiteral("High"), 0);
    q.close();
    q.open();
    EXPECT_TRUE(report.Prepare().ItemsNamed(QStringLiteral("dbName")).isEmpty());
    q.close();
    EXPECT_TRUE(report.Prepare().ItemsNamed(QStringLiteral("dbName")).isEmpty());
}

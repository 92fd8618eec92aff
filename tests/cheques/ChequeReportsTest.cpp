// The cheque reports laid out from the cheques window's buttons on a real
// database: the bank balances (exact figures, sides, colours, the banks and
// accounts the user may see), the cheque list with its total and the
// history of one cheque.

#include "ChequeFixture.h"

#include "ReportPreview.h"
#include "ScriptedPrompts.h"
#include "ReportRenderer.h"
#include "TfmAccountsTree.h"
#include "TfmBankBalances.h"
#include "TfmChequesMod.h"
#include "TfmErrorDlg.h"

#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>

#include <memory>
#include <vector>

namespace {

class ChequeReportsTest : public ChequeFixture
{
protected:
    ScopedScriptedPrompts prompts;
    TfmChequesMod* window = nullptr;
    std::vector<std::shared_ptr<const rpt::LaidOutDocument>> shown;

    void SetUp() override
    {
        ChequeFixture::SetUp();
        TfmErrorDlg::Mode = TfmErrorDlg::ShowMode::Open;
        fmAccountsTree = new TfmAccountsTree();
        ReportPreview::SetHookForTest(
            [this](std::shared_ptr<const rpt::LaidOutDocument> d, bool) { shown.push_back(d); });
    }

    void TearDown() override
    {
        if (window)
            window->close();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        ReportPreview::SetHookForTest({});
        delete fmAccountsTree;
        fmAccountsTree = nullptr;
        TfmErrorDlg::Mode = TfmErrorDlg::ShowMode::Exec;
        ChequeFixture::TearDown();
    }

    void open()
    {
        window = new TfmChequesMod();
        window->show();
    }

    // A two-line entry posted through the data module, committed.
    void post(int debit, int credit, double value)
    {
        const int entry = dmData->GetNewEntryID();
        ASSERT_GT(entry, 0);
        ASSERT_TRUE(dmData->AddTransTitle(entry, Group, QStringLiteral("opening"), 1, 0, value, QDateTime(), QString()));
        ASSERT_TRUE(dmData->AddTrans(debit, entry, 1, QStringLiteral("opening"), 0, value, QDateTime()));
        ASSERT_TRUE(dmData->AddTrans(credit, entry, 1, QStringLiteral("opening"), value, 0, QDateTime()));
        ASSERT_TRUE(dmData->CheckEntry(entry, true)) << dmData->LastError.toStdString();
    }

    const rpt::LaidOutDocument& last() const { return *shown.back(); }

    // The text of an item in each detail row, in order.
    QStringList column(const QString& item) const
    {
        QStringList texts;
        for (const rpt::Primitive& p : last().ItemsNamed(item))
            texts << p.String;
        return texts;
    }
    const rpt::Primitive item(const QString& name, int index = 0) const { return last().ItemsNamed(name).at(index); }

    // The background of each detail row, in order.
    QList<QColor> rowColours() const
    {
        QList<QColor> colours;
        for (const rpt::LaidOutPage& page : last().Pages)
            for (const rpt::Primitive& p : page.Items)
                if (p.Kind == rpt::Primitive::Rect && p.BandName == QLatin1String("Detail"))
                    colours << p.BackColor;
        return colours;
    }
};

TEST_F(ChequeReportsTest, BankBalancesAreExactWithTheirSidesAndColours)
{
    execAll({
        "insert into Accounts (AccountID, ParentAccountID, AccountName, Enabled, Code, AccountType) values (12, 9, 'Bank two', 1, '19', 1)",
        "insert into Accounts (AccountID, ParentAccountID, AccountName, Enabled, Code, AccountType) values (13, 9, 'Bank three', 1, '20', 1)",
        "insert into Accounts (AccountID, ParentAccountID, AccountName, Enabled, Code, AccountType) values (14, 9, 'Their bank', 1, '21', 1)",
        "insert into Accounts (AccountID, ParentAccountID, AccountName, Enabled, Code, AccountType, IsPrivate, GroupID) values (30, 0, 'Secret', 1, '3', 2, 1, 20)",
        "insert into Accounts (AccountID, ParentAccountID, AccountName, Enabled, Code, AccountType) values (31, 30, 'Hidden bank', 1, '31', 1)",
    });
    conn->transaction()->commit();
    // The first bank: 10,000 on the debit side, 4,000 going out, 1,500 coming
    // in, with cents that doubles would lose in a sum.
    post(BankAcc, Cash, 9999.9);
    post(BankAcc, Cash, 0.1);
    insert(TChequeDirection::cdOutgoing, 3999.95, 11);
    insert(TChequeDirection::cdOutgoing, 0.05, 12);
    insert(TChequeDirection::cdIncoming, 1500, 13);
    // A cashed cheque waits no more.
    const int cashed = insert(TChequeDirection::cdOutgoing, 700, 14);
    testdb::exec(conn, QStringLiteral("update Cheques set StateID = 2 where ChequeID = :C"), {{QStringLiteral("C"), cashed}});
    conn->transaction()->commit();
    const int second = addBank(QStringLiteral("Credit bank"), 12);
    post(Cash, 12, 2000);
    addBank(QStringLiteral("Empty bank"), 13);
    addBank(QStringLiteral("Their bank"), 14, OtherGroup);   // another group's
    addBank(QStringLiteral("Hidden bank"), 31);              // on an account the clerk may not see
    ASSERT_GT(second, bankID);

    open();
    QTest::mouseClick(window->bbInsertMultiCheques1, Qt::LeftButton);
    ASSERT_EQ(shown.size(), 1u);
    ASSERT_NE(window->BankBalances, nullptr);
    EXPECT_EQ(column(QStringLiteral("rdBankName")),
              QStringList({QStringLiteral("البنك العربي"), QStringLiteral("Credit bank"), QStringLiteral("Empty bank")}));
    EXPECT_EQ(column(QStringLiteral("laBalance")),
              QStringList({QStringLiteral("10,000  مدين"), QStringLiteral("2,000  دائن"), QStringLiteral("0")}));
    EXPECT_EQ(column(QStringLiteral("laOriginPendingBalance")),
              QStringList({QStringLiteral("4,000"), QStringLiteral("0"), QStringLiteral("0")}));
    EXPECT_EQ(column(QStringLiteral("laReceivedPendingBalance1")),
              QStringList({QStringLiteral("1,500"), QStringLiteral("0"), QStringLiteral("0")}));
    EXPECT_EQ(column(QStringLiteral("laTotal")),
              QStringList({QStringLiteral("7,500  مدين"), QStringLiteral("2,000  دائن"), QStringLiteral("0")}));
    EXPECT_EQ(column(QStringLiteral("laCurrency")).value(0), QStringLiteral("JD"));

    // Debit green and bold, credit red, bold and underlined, and a zero total
    // plain again after a credit one.
    const rpt::Primitive debit = item(QStringLiteral("laTotal"), 0);
    EXPECT_EQ(debit.Color, QColor(0, 128, 0));
    EXPECT_TRUE(debit.Font.bold());
    EXPECT_FALSE(debit.Font.underline());
    const rpt::Primitive credit = item(QStringLiteral("laTotal"), 1);
    EXPECT_EQ(credit.Color, QColor(Qt::red));
    EXPECT_TRUE(credit.Font.bold());
    EXPECT_TRUE(credit.Font.underline());
    const rpt::Primitive zero = item(QStringLiteral("laTotal"), 2);
    EXPECT_EQ(zero.Color, QColor(Qt::black));
    EXPECT_FALSE(zero.Font.bold());
    EXPECT_FALSE(zero.Font.underline());

    // The summary, and rows white, grey, white.
    EXPECT_EQ(item(QStringLiteral("laSummary")).String, QStringLiteral("5,500 مدين"));
    EXPECT_EQ(item(QStringLiteral("laSummary")).Color, QColor(0, 128, 0));
    EXPECT_EQ(window->BankBalances->Total, 550000);
    EXPECT_EQ(rowColours(), QList<QColor>({Qt::white, QColor(221, 221, 221), Qt::white}));
    EXPECT_EQ(last().Page.Orientation, QPageLayout::Landscape);

    // A second run starts its total afresh, from the same form.
    TfmBankBalances* form = window->BankBalances;
    QTest::mouseClick(window->bbInsertMultiCheques1, Qt::LeftButton);
    ASSERT_EQ(shown.size(), 2u);
    EXPECT_EQ(window->BankBalances, form);
    EXPECT_EQ(item(QStringLiteral("laSummary")).String, QStringLiteral("5,500 مدين"));

    // Written as a PDF.
    QTemporaryDir dir;
    QString error;
    ASSERT_TRUE(rpt::WritePdf(last(), dir.filePath(QStringLiteral("banks.pdf")), &error)) << error.toStdString();
    EXPECT_GT(QFileInfo(dir.filePath(QStringLiteral("banks.pdf"))).size(), 1000);
}

} // namespace

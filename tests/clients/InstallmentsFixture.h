#pragma once

// A small ledger for the instalment tests: a logged-in clerk of group 10, a
// colleague of the same group, an outsider of group 11 and a user without a
// group; two clients with accounts under a branch, one without an account,
// one whose account lies under a branch private to group 30 (the clerk is not
// in it) stored by a member of groups 10 and 30; a cash account to receive
// payments.

#include "ModuleFixture.h"
#include "ReportPreview.h"
#include "TClient.h"
#include "TInstallment.h"

#include <memory>
#include <tuple>
#include <vector>

class InstallmentsFixture : public ModuleFixture
{
protected:
    static constexpr int ClerkID = 500;
    static constexpr int ReaderID = 501;
    static constexpr int ColleagueID = 503;
    static constexpr int OutsiderID = 504;
    static constexpr int LonerID = 505;
    static constexpr int MemberID = 507;     // groups 10 and 30: sees the private branch
    static constexpr int CashID = 1;
    static constexpr int ClientAccID = 2;
    static constexpr int OtherAccID = 3;
    static constexpr int BranchID = 9;
    static constexpr int HiddenAccID = 21;
    static constexpr int ClientID = 1;       // account 2
    static constexpr int OtherClientID = 2;  // account 3
    static constexpr int NoAccountClientID = 3;
    static constexpr int HiddenClientID = 4; // account 21, private branch

    void SetUp() override
    {
        ModuleFixture::SetUp();
        execAll({
            "insert into Groups (GroupID, GroupName, EntryAllowed) values (10, 'ten', 1)",
            "insert into Groups (GroupID, GroupName, EntryAllowed) values (11, 'eleven', 1)",
            "insert into Groups (GroupID, GroupName, EntryAllowed) values (30, 'thirty', 1)",
            "insert into Roles (RoleName, Functions) values ('clerks', 'client,acc')",
            "insert into Roles (RoleName, Functions) values ('readers', 'clientrdr,accrdr')",
            "insert into Users (UserID, Login, FullName, Role) values (500, 'Clerk', 'The clerk', 'clerks')",
            "insert into Users (UserID, Login, FullName, Role) values (501, 'Reader', 'Reads only', 'readers')",
            "insert into Users (UserID, Login, FullName, Role) values (503, 'Colleague', 'Same group', 'clerks')",
            "insert into Users (UserID, Login, FullName, Role) values (504, 'Outsider', 'Other group', 'clerks')",
            "insert into Users (UserID, Login, FullName, Role) values (505, 'Loner', 'No group', 'clerks')",
            "insert into UserGroups (UserID, GroupID) values (500, 10)",
            "insert into UserGroups (UserID, GroupID) values (501, 10)",
            "insert into UserGroups (UserID, GroupID) values (503, 10)",
            "insert into UserGroups (UserID, GroupID) values (504, 11)",
            "insert into Users (UserID, Login, FullName, Role) values (507, 'Member', 'Of the private branch', 'clerks')",
            "insert into UserGroups (UserID, GroupID) values (507, 10)",
            "insert into UserGroups (UserID, GroupID) values (507, 30)",
            "insert into Accounts (AccountID, ParentAccountID, AccountName, Enabled, Code, AccountType) values (8, 0, 'Assets', 1, '1', 2)",
            "insert into Accounts (AccountID, ParentAccountID, AccountName, Enabled, Code, AccountType) values (1, 8, 'Cash', 1, '11', 1)",
            "insert into Accounts (AccountID, ParentAccountID, AccountName, Enabled, Code, AccountType) values (9, 8, 'Clients', 1, '12', 2)",
            "insert into Accounts (AccountID, ParentAccountID, AccountName, Enabled, Code, AccountType) values (2, 9, 'Client one', 1, 'CL-2', 1)",
            "insert into Accounts (AccountID, ParentAccountID, AccountName, Enabled, Code, AccountType) values (3, 9, 'Client two', 1, 'CL-3', 1)",
            "insert into Accounts (AccountID, ParentAccountID, AccountName, Enabled, Code, AccountType, IsPrivate, GroupID) values (20, 0, 'Secret', 1, '2', 2, 1, 30)",
            "insert into Accounts (AccountID, ParentAccountID, AccountName, Enabled, Code, AccountType) values (21, 20, 'Hidden', 1, '21', 1)",
            "insert into ClientGroups (GroupID, GroupName, BranchAccountID) values (1, 'Retail', 9)",
        });
        // New accounts are numbered after the ones above.
        testdb::exec(conn, QStringLiteral("set generator AccountIDGen to 100"));
        startOnOpenDate();
        // As the start-up wires it: the data module's own reports.
        dmData->onShowError = [](const QString& module, const QString& title, const QString& detail, bool warning) {
            TfmMain::ShowError(module, title, detail, warning);
        };
        // The clients, stored as the client dialog stores them (ClientIDs 1 to
        // 4), by a member of the private branch's group.
        login(MemberID, QStringLiteral("Member"));
        TClient clients(dmData->IBConnection1, dmData->SQLTransaction1);
        for (auto [name, card, account] : {std::tuple{"Client one", "75", ClientAccID},
                                           std::tuple{"Client two", "76", OtherAccID},
                                           std::tuple{"No account", "77", -1},
                                           std::tuple{"Secret client", "78", HiddenAccID}})
            EXPECT_TRUE(clients.InsertClient(QString::fromUtf8(name), QString(), QString::fromUtf8(card), QString(),
                                             QString(), QString(), QString(), 1, account))
                << clients.GetLastError().toStdString();
        login(ClerkID, QStringLiteral("Clerk"));
        ReportPreview::SetHookForTest([this](std::shared_ptr<const rpt::LaidOutDocument> d, bool) {
            previews.push_back(std::move(d));
        });
    }

    // The texts of an item, in placement order over every page.
    static QStringList texts(const rpt::LaidOutDocument& d, const QString& itemName)
    {
        QStringList r;
        for (const rpt::Primitive& p : d.ItemsNamed(itemName))
            r.append(p.String);
        return r;
    }
    static QString text(const rpt::LaidOutDocument& d, const QString& itemName)
    {
        return texts(d, itemName).join(QLatin1Char('/'));
    }

    void TearDown() override
    {
        ReportPreview::SetHookForTest({});
        AppTest::TearDown();
    }

    void login(int userID, const QString& name, const QString& role = QStringLiteral("clerks"))
    {
        loginOnOpenDate(userID, name, role);
    }

    std::unique_ptr<TInstallment> store()
    {
        return std::make_unique<TInstallment>(dmData->IBConnection1, dmData->SQLTransaction1);
    }

    // A plan stored as the new-plan dialog stores it: the plan, its parts
    // (due on the given days), the total check. Its InstallmentID, or -1.
    int addPlan(int clientID, double total, const QList<double>& values, const QList<QDate>& days,
                int userID = ClerkID, const QString& title = QStringLiteral("خطة"))
    {
        auto s = store();
        TInstallmentInfo info;
        info.ClientID = clientID;
        info.Title = title;
        info.Number = int(values.size());
        info.TotalValue = total;
        info.UserID = userID;
        const int id = s->InsertNewInstallment(info);
        EXPECT_GT(id, 0) << s->GetLastError().toStdString();
        if (id <= 0)
            return -1;
        const int accountID = dmData->GetClientAccountID(clientID);
        for (int i = 0; i < values.size(); ++i) {
            TInstallmentPart part;
            part.InstallmentID = id;
            part.DueDate = QDateTime(days.value(i, QDate(2024, 2, 1)), QTime(0, 0));
            part.PartValue = values[i];
            part.DebitAccID = accountID;
            part.CreditAccID = -1;
            part.EntryID = 0;
            part.Comments = QStringLiteral("part %1").arg(i + 1);
            EXPECT_TRUE(s->InsertInstallmentPart(part)) << s->GetLastError().toStdString();
        }
        if (!s->CheckInstallmentTotal(id)) {
            dmData->SQLTransaction1->rollbackQuietly();
            return -1;
        }
        return id;
    }

    QList<int> partIDs(int installmentID)
    {
        QList<int> ids;
        for (const QString& r : committed(QStringLiteral("select ID from InstallmentParts where InstallmentID = :I "
                                                         "order by ID"),
                                          {{QStringLiteral("I"), installmentID}}))
            ids.append(r.toInt());
        return ids;
    }

    // The lines of an entry as "account|debit|credit|details", debit first.
    QStringList lines(int EntryID)
    {
        return committed(QStringLiteral("select AccountID, Debit, Credit, Details from Trans "
                                        "where EntryID = :E order by Debit desc, TransID"),
                         {{QStringLiteral("E"), EntryID}});
    }

    // "StateID|DebitAccID|CreditAccID|EntryID|Comments" of a part, committed.
    QString partRow(int partID)
    {
        return committed(QStringLiteral("select StateID, DebitAccID, CreditAccID, EntryID, Comments from "
                                        "InstallmentParts where ID = :P"),
                         {{QStringLiteral("P"), partID}})
            .value(0);
    }

    std::vector<std::shared_ptr<const rpt::LaidOutDocument>> previews;
};

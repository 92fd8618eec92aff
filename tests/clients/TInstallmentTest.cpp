/*
 * Drives the installment store against a database and checks what was stored as well as what was
 * returned. Plans and their parts go in through addPlan or the store's insert methods, and the
 * tests then pay, cancel, delete or list them. Results are read back through committed, partRow
 * and lines, so work still pending in a transaction does not pass for stored data. The tests share
 * dmData's transaction with the store, which is why a test rolls back or commits explicitly before
 * counting rows.
 */
#include "InstallmentsFixture.h"
#include "JournalList.h"

#include <gtest/gtest.h>

namespace {

// One plan to enter: accepted decides whether the loop expects a stored plan with its parts or a
// refusal that leaves nothing behind.
struct TotalCase {
    const char* name;
    double total;
    QList<double> parts;
    bool accepted;
};

} // namespace

class TInstallmentTest : public InstallmentsFixture
{
};

TEST_F(TInstallmentTest, APlanIsCommittedOnlyWhenItsPartsAddUpToItsTotal)
{
    // Sums are judged in hundredths. Eight parts of 78.13 give 625.04 and eight of 78.12 give
    // 624.96, together exactly 1250, while 50 and 49.99 stop at 99.99. The 10.1 rows are there
    // because 10.1 has no exact binary form, so comparing raw doubles could refuse a correct plan.
    const TotalCase cases[] = {
        {"four quarters", 100, {25, 25, 25, 25}, true},
        {"binary noise of 10.1", 30.3, {10.1, 10.1, 10.1}, true},
        {"one part of 100.1", 100.1, {100.1}, true},
        {"one unit short", 100, {50, 49.99}, false},
        {"1,250 in sixteen whole units", 1250,
         {78.13, 78.13, 78.13, 78.13, 78.13, 78.13, 78.13, 78.13, 78.12, 78.12, 78.12, 78.12, 78.12, 78.12, 78.12,
          78.12},
         true},
        {"1,000 in thirds of whole units", 1000, {333.34, 333.33, 333.33}, true},
    };
    for (const TotalCase& c : cases) {
        SCOPED_TRACE(c.name);
        // Plans accepted by earlier cases stay in the database, so a case is judged by the change
        // in the count and not by the count itself.
        const int before = committed("select count(*) from Installments").value(0).toInt();
        const int id = addPlan(ClientID, c.total, c.parts, {});
        const int after = committed("select count(*) from Installments").value(0).toInt();
        if (c.accepted) {
            EXPECT_GT(id, 0);
            EXPECT_EQ(after, before + 1);
            EXPECT_EQ(committed(QStringLiteral("select count(*) from InstallmentParts where InstallmentID = :I"),
                                {{QStringLiteral("I"), id}})
                          .value(0)
                          .toInt(),
                      c.parts.size());
        } else {
            EXPECT_EQ(id, -1);
            EXPECT_EQ(after, before);
            // Accepted plans have left parts of their own by now, so a plain count would not be
            // zero. The query looks for parts whose plan does not exist, which is what a
            // half-undone refusal would leave.
            EXPECT_EQ(committed("select count(*) from InstallmentParts i where not exists (select 1 from "
                                "Installments p where p.InstallmentID = i.InstallmentID)")
                          .value(0)
                          .toInt(),
                      0);
        }
    }
    // The refusal names its cause.
    auto s = store();
    TInstallmentInfo info;
    info.ClientID = ClientID;
    info.Title = QStringLiteral("plan");
    info.Number = 1;
    info.TotalValue = 10;
    // The store takes a plan before its parts exist, so the total cannot be checked at this point;
    // CheckInstallmentTotal is the separate step for that.
    const int id = s->InsertNewInstallment(info);
    ASSERT_GT(id, 0);
    // No part was inserted, so the parts add up to 0 against a total of 10.
    EXPECT_FALSE(s->CheckInstallmentTotal(id));
    EXPECT_EQ(s->GetLastError(), QStringLiteral("قيمة مجموع التقسيط غير مطابق"));
}

// Refusal here depends on precision alone: the amounts are positive and of ordinary size, but have
// more than two decimals.
TEST_F(TInstallmentTest, PlansAndPartsFinerThanTheCurrencysUnitAreRefused)
{
    auto s = store();
    TInstallmentInfo info;
    info.ClientID = ClientID;
    info.Title = QStringLiteral("plan");
    info.Number = 16;
    // Half a hundredth too fine: 1250.00 and 1250.01 are the nearest amounts that can be stored.
    // The store refuses it instead of rounding.
    info.TotalValue = 1250.005;
    EXPECT_EQ(s->InsertNewInstallment(info), -1);
    EXPECT_EQ(s->GetLastError(), QStringLiteral("InsertNewInstallment: القيمة أدق من أصغر وحدة للعملة (0.01)"));
    info.TotalValue = 1250;
    const int id = s->InsertNewInstallment(info);
    ASSERT_GT(id, 0);
    // The first three are what plain division gives: 1250 / 16 = 78.125, 1000 / 3 and 100 / 3. A
    // caller that splits a total must therefore round the parts itself and spread the remainder.
    for (double value : {78.125, 333.333333333333, 33.3333333333333, 12.345}) {
        TInstallmentPart part;
        part.InstallmentID = id;
        part.DueDate = QDateTime(QDate(2024, 2, 1), QTime(0, 0));
        part.PartValue = value;
        EXPECT_FALSE(s->InsertInstallmentPart(part)) << value;
        EXPECT_EQ(s->GetLastError(), QStringLiteral("InsertInstallmentPart: القيمة أدق من أصغر وحدة للعملة (0.01)"))
            << value;
    }
    // The valid plan of 1250 is still pending at this point. Rolling back drops it, which is why
    // the count that follows can be zero.
    dmData->SQLTransaction1->rollbackQuietly();
    EXPECT_EQ(committed("select count(*) from Installments").value(0).toInt(), 0);
}

TEST_F(TInstallmentTest, APartStoredFinerThanTheUnitIsPaidByAnEntryOfWholeUnits)
{
    // An older version stored 1,250 in sixteen parts of 78.125.
    const int id = addPlan(ClientID, 78.13, {78.13}, {});
    ASSERT_GT(id, 0);
    // The store would refuse 78.125, so the plan is entered with 78.13 and the finer value is then
    // written straight into the table.
    execAll({"update InstallmentParts set PartValue = 78.125"});
    // Commits the direct update before the store reads the part through its own work.
    conn->transaction()->commit();
    auto s = store();
    const QList<int> parts = partIDs(id);
    ASSERT_TRUE(s->PayPart(parts[0], CashID, ClientAccID, QStringLiteral("old"), true)) << s->GetLastError().toStdString();
    // The fourth cell of partRow is the ID of the entry that paid the part.
    const int entryID = partRow(parts[0]).split(QLatin1Char('|')).value(3).toInt();
    // 78.125 lies halfway between two units and is posted as 78.13. The title and both lines must
    // carry the same rounded amount, or the entry would not balance.
    EXPECT_EQ(committed(QStringLiteral("select TransValue from TransTitles where EntryID = :E"),
                        {{QStringLiteral("E"), entryID}}),
              QStringList{QStringLiteral("78.13")});
    EXPECT_EQ(lines(entryID), (QStringList{QStringLiteral("1|78.13|0|أقساط: old"), QStringLiteral("2|0|78.13|أقساط: old")}));
}

TEST_F(TInstallmentTest, APlanKeepsItsCreatorAndLoginAndItsPartsStartUnpaid)
{
    const int id = addPlan(ClientID, 50, {20, 30}, {QDate(2024, 3, 1), QDate(2024, 4, 1)});
    ASSERT_GT(id, 0);
    // The cells are the client, the number of parts, the total, the creating user's ID and the
    // database login. The last two are recorded separately: 500 is the user of the program, SYSDBA
    // the connection.
    EXPECT_EQ(committed(QStringLiteral("select ClientID, Number, TotalValue, UserID, UserName from Installments "
                                       "where InstallmentID = :I"),
                        {{QStringLiteral("I"), id}}),
              QStringList{QStringLiteral("1|2|50|500|SYSDBA")});
    const QList<int> parts = partIDs(id);
    ASSERT_EQ(parts.size(), 2);
    // The cells are state, client's account, receiving account, entry ID and comment. A new part
    // already knows the client's account, but has no receiving account and 0 for its entry.
    EXPECT_EQ(partRow(parts[0]), QStringLiteral("0|2|NULL|0|part 1"));

    auto s = store();
    TInstallmentInfo info;
    // The name and account belong to the client, not to the plan columns checked above; the read
    // brings them in along with the plan.
    ASSERT_TRUE(s->GetInstallmentInfo(id, info));
    EXPECT_EQ(info.ClientName, QStringLiteral("Client one"));
    EXPECT_EQ(info.AccountID, ClientAccID);
    TParts read;
    ASSERT_TRUE(s->GetInstallmentParts(read, id));
    ASSERT_EQ(read.size(), 2);
    EXPECT_EQ(read[1].DueDate, QDateTime(QDate(2024, 4, 1), QTime(0, 0)));
    EXPECT_EQ(read[1].PartValue, 30);
    // Title and ClientID are the plan's, repeated on the part so that a list of parts can be shown
    // without reading the plan again.
    EXPECT_EQ(read[1].Title, QStringLiteral("خطة"));
    EXPECT_EQ(read[1].ClientID, ClientID);

    // The failed lookup reuses info from the successful one, so the return value is what tells
    // them apart, not the contents of info.
    EXPECT_FALSE(s->GetInstallmentInfo(id + 100, info));
    TInstallmentPart part;
    EXPECT_FALSE(s->GetPart(99999, part));
    EXPECT_EQ(s->GetLastError(), TInstallment::PartMissingText);
}

TEST_F(TInstallmentTest, TheStoreRefusesWhatItCannotKeep)
{
    auto s = store();
    TInstallmentInfo good;
    good.ClientID = ClientID;
    good.Title = QStringLiteral("plan");
    good.Number = 2;
    good.TotalValue = 10;

    struct PlanCase { const char* name; TInstallmentInfo info; };
    // The bad plans are copies of good with one field spoiled, so a refusal can be put down to
    // that field.
    TInstallmentInfo zero = good;
    zero.TotalValue = 0;
    TInstallmentInfo negative = good;
    negative.TotalValue = -5;
    TInstallmentInfo longTitle = good;
    // 201 Arabic letters take 402 bytes in UTF-8, so this title is too long whether characters or
    // bytes are counted against a limit of 200.
    longTitle.Title = QString(201, QChar(0x0628));
    TInstallmentInfo noClient = good;
    noClient.ClientID = 999;
    TInstallmentInfo noParts = good;
    noParts.Number = 0;
    for (const PlanCase& c : {PlanCase{"zero", zero}, PlanCase{"negative", negative}, PlanCase{"long title", longTitle},
                              PlanCase{"no client", noClient}, PlanCase{"no parts", noParts}}) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(s->InsertNewInstallment(c.info), -1);
        // The prefix names the refusing method, so the check does not depend on the wording for
        // the individual cause.
        EXPECT_TRUE(s->GetLastError().startsWith(QStringLiteral("InsertNewInstallment: ")));
    }

    // Inserting the unspoiled plan proves that the five refusals came from the changed fields and
    // that the store still works after them.
    const int id = s->InsertNewInstallment(good);
    ASSERT_GT(id, 0);
    TInstallmentPart part;
    part.InstallmentID = id;
    part.DueDate = QDateTime(QDate(2024, 2, 1), QTime(0, 0));
    part.PartValue = 5;
    struct PartCase { const char* name; TInstallmentPart part; };
    TInstallmentPart longComment = part;
    longComment.Comments = QString(151, QLatin1Char('x'));
    TInstallmentPart noPlan = part;
    noPlan.InstallmentID = id + 100;
    TInstallmentPart zeroValue = part;
    zeroValue.PartValue = 0;
    TInstallmentPart noDate = part;
    // A default QDateTime is invalid, which is how a missing due date reaches the store.
    noDate.DueDate = QDateTime();
    for (const PartCase& c : {PartCase{"long comment", longComment}, PartCase{"no plan", noPlan},
                              PartCase{"zero value", zeroValue}, PartCase{"no date", noDate}}) {
        SCOPED_TRACE(c.name);
        EXPECT_FALSE(s->InsertInstallmentPart(c.part));
        EXPECT_TRUE(s->GetLastError().startsWith(QStringLiteral("InsertInstallmentPart: ")));
    }
    // Drops the pending plan so that the commit further down does not store it.
    dmData->SQLTransaction1->rollbackQuietly();

    // A part never goes back to unpaid, and a part that is not there is not
    // changed.
    const QList<int> parts = partIDs(addPlan(ClientID, 5, {5}, {}));
    ASSERT_TRUE(s->CancelPart(parts[0], QStringLiteral("gone")));
    // The part exists and is cancelled, so it is the move back to unpaid that is refused. The next
    // call asks for a valid state but names a part that does not exist.
    EXPECT_FALSE(s->UpdatePartState(parts[0], TInstallment::psUnpaid, QString(), -1, -1, 0));
    EXPECT_FALSE(s->UpdatePartState(99999, TInstallment::psPaid, QString(), -1, -1, -1));
    EXPECT_EQ(s->GetLastError(), TInstallment::PartMissingText);
    // If either refused update had left a change pending, this commit would store it and the row
    // below would differ.
    dmData->Commit();
    // Cancelling clears the client's account that an unpaid part carries, and leaves the entry at
    // 0.
    EXPECT_EQ(partRow(parts[0]), QStringLiteral("2|NULL|NULL|0|gone"));
}

TEST_F(TInstallmentTest, PayingWithAnEntryPostsItAndRecordsBothAccounts)
{
    const int id = addPlan(ClientID, 100.5, {60, 40.5}, {});
    const QList<int> parts = partIDs(id);
    auto s = store();
    // The second part is paid, so the first stays unpaid for the user without a group at the end
    // of the test.
    ASSERT_TRUE(s->PayPart(parts[1], CashID, ClientAccID, QStringLiteral("دفعة"), true)) << s->GetLastError().toStdString();

    // Kept whole, to prove later that the refused second payment and the refused cancellation
    // changed no cell.
    const QString row = partRow(parts[1]);
    const QStringList cells = row.split(QLatin1Char('|'));
    ASSERT_EQ(cells.size(), 5);
    EXPECT_EQ(cells[0], QStringLiteral("1"));
    EXPECT_EQ(cells[1], QStringLiteral("2"));   // the client's account, credited
    EXPECT_EQ(cells[2], QStringLiteral("1"));   // the receiving account, debited
    EXPECT_EQ(cells[4], QStringLiteral("دفعة"));
    const int entryID = cells[3].toInt();
    ASSERT_GT(entryID, 0);
    // The receiving account 1 is debited and the client's account 2 credited with the same 40.5.
    // The caller's comment appears in the entry behind a fixed prefix, but in the part's own row
    // without it.
    EXPECT_EQ(lines(entryID), (QStringList{QStringLiteral("1|40.5|0|أقساط: دفعة"), QStringLiteral("2|0|40.5|أقساط: دفعة")}));
    EXPECT_EQ(committed(QStringLiteral("select Title, TransType, TransValue, GroupID from TransTitles where EntryID = :E"),
                        {{QStringLiteral("E"), entryID}}),
              QStringList{QStringLiteral("أقساط: دفعة|2|40.5|10")});
    EXPECT_EQ(s->PaidPartsCount(id), 1);
    // It belongs to the payer's posting group: the payer's journal lists it.
    EXPECT_TRUE(JournalEntryIDs().contains(entryID));

    // A paid part is paid once and cannot be cancelled.
    EXPECT_FALSE(s->PayPart(parts[1], CashID, ClientAccID, QStringLiteral("again"), true));
    EXPECT_EQ(s->GetLastError(), QStringLiteral("لايُمكن سداد هذا القسط"));
    EXPECT_FALSE(s->CancelPart(parts[1], QStringLiteral("again")));
    EXPECT_EQ(s->GetLastError(), QStringLiteral("لايُمكن إلغاء هذا القسط"));
    EXPECT_EQ(partRow(parts[1]), row);
    EXPECT_EQ(committed("select count(*) from TransTitles").value(0).toInt(), 1);

    // A payer in no group that allows postings posts nothing: the entry
    // would be listed in no journal.
    login(LonerID, QStringLiteral("Loner"));
    auto loner = store();
    EXPECT_FALSE(loner->PayPart(parts[0], CashID, ClientAccID, QStringLiteral("loner"), true));
    EXPECT_EQ(loner->GetLastError(), QStringLiteral("ليس لديك اشتراك في مجموعة لذلك يا يُمكن إدراج أي معاملة"));
    EXPECT_EQ(committed("select count(*) from TransTitles").value(0).toInt(), 1);
    // The state alone is compared: 0 means that the part is still unpaid.
    EXPECT_EQ(partRow(parts[0]).section(QLatin1Char('|'), 0, 0), QStringLiteral("0"));
}

TEST_F(TInstallmentTest, PayingWithoutAnEntryAndCancellingAreCommittedAtOnce)
{
    const int id = addPlan(ClientID, 30, {10, 10, 10}, {});
    const QList<int> parts = partIDs(id);
    auto s = store();
    // With false as the last argument the part is settled without posting, although both accounts
    // are passed.
    ASSERT_TRUE(s->PayPart(parts[0], CashID, ClientAccID, QStringLiteral("by hand"), false));
    ASSERT_TRUE(s->CancelPart(parts[1], QStringLiteral("forgiven")));
    // A later rollback elsewhere cannot undo them.
    dmData->SQLTransaction1->rollbackQuietly();

    // State 3 with entry -1 marks a part paid by hand, as opposed to state 1 with a real entry ID.
    // Neither account is kept, since nothing was posted to them.
    EXPECT_EQ(partRow(parts[0]), QStringLiteral("3|NULL|NULL|-1|by hand"));
    EXPECT_EQ(partRow(parts[1]), QStringLiteral("2|NULL|NULL|0|forgiven"));
    EXPECT_EQ(committed("select count(*) from Trans").value(0).toInt(), 0);
    // Neither the part paid by hand nor the cancelled one is counted; in the posting test above,
    // the part paid with an entry was.
    EXPECT_EQ(s->PaidPartsCount(id), 0);

    // A settled part is final in both directions: a cancelled one cannot be paid, even without an
    // entry, and one paid by hand cannot be cancelled.
    EXPECT_FALSE(s->PayPart(parts[1], CashID, ClientAccID, QStringLiteral("late"), false));
    EXPECT_EQ(s->GetLastError(), TInstallment::CannotPayText);
    EXPECT_FALSE(s->CancelPart(parts[0], QStringLiteral("late")));
    EXPECT_EQ(s->GetLastError(), TInstallment::CannotCancelText);
    EXPECT_EQ(partRow(parts[1]), QStringLiteral("2|NULL|NULL|0|forgiven"));
}

TEST_F(TInstallmentTest, AFailedPaymentLeavesThePartUnpaidAndNoEntry)
{
    const int id = addPlan(ClientID, 30, {10, 20}, {});
    const QList<int> parts = partIDs(id);
    const QString before = partRow(parts[0]);
    auto s = store();
    // debit and credit are passed to PayPart in that order: the receiving account first, then the
    // client's.
    struct FailCase { const char* name; int debit; int credit; };
    for (const FailCase& c : {FailCase{"a branch cannot take a line", BranchID, ClientAccID},
                              FailCase{"an account hidden from the user", HiddenAccID, ClientAccID},
                              FailCase{"no receiving account", -1, ClientAccID},
                              FailCase{"the same account on both sides", ClientAccID, ClientAccID}}) {
        SCOPED_TRACE(c.name);
        EXPECT_FALSE(s->PayPart(parts[0], c.debit, c.credit, QStringLiteral("x"), true));
        EXPECT_FALSE(s->GetLastError().isEmpty());
        EXPECT_EQ(partRow(parts[0]), before);
        // Lines and titles are counted separately, because an entry consists of both and a failure
        // between the two could leave one without the other.
        EXPECT_EQ(committed("select count(*) from Trans").value(0).toInt(), 0);
        EXPECT_EQ(committed("select count(*) from TransTitles").value(0).toInt(), 0);
        // Nothing of it is pending either: a commit by anyone stores nothing.
        dmData->Commit();
        EXPECT_EQ(partRow(parts[0]), before);
    }
    // A title that cannot be stored (dated before the open date) fails first.
    CurrentPostingOptions().OpenDate = QDateTime(QDate(2999, 1, 1), QTime(0, 0));
    EXPECT_FALSE(s->PayPart(parts[0], CashID, ClientAccID, QStringLiteral("x"), true));
    EXPECT_EQ(partRow(parts[0]), before);
    dmData->Commit();
    EXPECT_EQ(partRow(parts[0]), before);
    EXPECT_EQ(committed("select count(*) from TransTitles").value(0).toInt(), 0);
    CurrentPostingOptions().OpenDate = OpenDate;
    // The part can still be paid afterwards.
    EXPECT_TRUE(s->PayPart(parts[0], CashID, ClientAccID, QStringLiteral("ok"), true)) << s->GetLastError().toStdString();
}

TEST_F(TInstallmentTest, DeletingAPlanTakesItsPartsWithIt)
{
    // The plan that stays has one part and the deleted one has two, so a single part left over
    // shows that the right ones went.
    const int keep = addPlan(OtherClientID, 5, {5}, {});
    const int id = addPlan(ClientID, 30, {10, 20}, {});
    auto s = store();
    ASSERT_TRUE(s->DeleteInstallment(id));
    // Commits the deletion before it is checked through committed reads.
    s->Commit();
    EXPECT_EQ(committed("select InstallmentID from Installments"), QStringList{QString::number(keep)});
    EXPECT_EQ(committed("select count(*) from InstallmentParts").value(0).toInt(), 1);
    EXPECT_FALSE(s->DeleteInstallment(id));
    EXPECT_EQ(s->GetLastError(), TInstallment::PlanMissingText);
}

TEST_F(TInstallmentTest, ListsShowThePlansOfTheViewersGroupsOnly)
{
    // Later plans get earlier due dates: 10, 9 and 8 May. Newest plan first and earliest due first
    // therefore give the same order of IDs.
    const int mine = addPlan(ClientID, 10, {10}, {QDate(2024, 5, 10)}, ClerkID, QStringLiteral("mine"));
    // A plan with creator -1 belongs to no group and is expected in the list of all four viewers.
    const int nobodys = addPlan(ClientID, 10, {10}, {QDate(2024, 5, 9)}, -1, QStringLiteral("nobody's"));
    const int theirs = addPlan(OtherClientID, 10, {10}, {QDate(2024, 5, 8)}, OutsiderID, QStringLiteral("theirs"));
    auto s = store();

    auto planIDs = [](const TInstallments& plans) {
        QList<int> ids;
        for (const TInstallmentInfo& p : plans)
            ids.append(p.InstallmentID);
        return ids;
    };
    auto dueIDs = [](const TParts& parts) {
        QList<int> ids;
        for (const TInstallmentPart& p : parts)
            ids.append(p.InstallmentID);
        return ids;
    };
    struct ViewCase { const char* name; int viewer; QList<int> plans; };
    // Expected plans run from the newest to the oldest. A colleague sees what the creator sees,
    // while a viewer in no group is left with the plan that has no creator.
    for (const ViewCase& c : {ViewCase{"the creator", ClerkID, {nobodys, mine}},
                              ViewCase{"a colleague", ColleagueID, {nobodys, mine}},
                              ViewCase{"another group", OutsiderID, {theirs, nobodys}},
                              ViewCase{"no group", LonerID, {nobodys}}}) {
        SCOPED_TRACE(c.name);
        TInstallments plans;
        ASSERT_TRUE(s->GetLastInstallments(plans, c.viewer));
        EXPECT_EQ(planIDs(plans), c.plans);
        TParts due;
        // With true the date is not used as a limit, so an empty one can be passed.
        ASSERT_TRUE(s->GetDueParts(due, c.viewer, true, QDateTime()));
        QList<int> expected = c.plans;
        // A larger ID means an earlier due date in this test, so descending IDs are ascending due
        // dates.
        std::sort(expected.begin(), expected.end(), [&](int a, int b) { return a > b; });   // by due date
        EXPECT_EQ(dueIDs(due), expected);
    }
    TInstallments ofClient;
    // Two filters apply together: the clerk's plan is hidden from the outsider, and the outsider's
    // own plan belongs to another client.
    ASSERT_TRUE(s->GetClientInstallments(ofClient, OutsiderID, ClientID));
    EXPECT_EQ(planIDs(ofClient), QList<int>{nobodys});
}

TEST_F(TInstallmentTest, DuePartsOfADayEndAtItsStartAndLeavePaidPartsOut)
{
    // The due dates are deliberately not in the order of entry, so that the result shows sorting
    // by date.
    const int id = addPlan(ClientID, 40, {10, 10, 10, 10},
                           {QDate(2024, 5, 10), QDate(2024, 5, 11), QDate(2024, 5, 1), QDate(2024, 4, 1)});
    const QList<int> parts = partIDs(id);
    auto s = store();
    ASSERT_TRUE(s->CancelPart(parts[3], QStringLiteral("gone")));
    TParts due;
    // The time of day must not widen the range: asked at 14:00 on 10 May, the part due at 00:00
    // that day is included and the one due at 00:00 on 11 May is not.
    ASSERT_TRUE(s->GetDueParts(due, ClerkID, false, QDateTime(QDate(2024, 5, 10), QTime(14, 0))));
    QList<int> ids;
    for (const TInstallmentPart& p : due)
        ids.append(p.ID);
    // 1 May comes before 10 May although it was entered later. The part of 1 April would come
    // first if it had not been cancelled.
    EXPECT_EQ(ids, (QList<int>{parts[2], parts[0]}));
}

// The procedure store on a real database: definitions with their items,
// executions with their entries in one unit of work, approval and deletion,
// and the formulas that give the values an execution posts.

#include "ProcFixture.h"

#include "JournalList.h"
#include "ProcFormula.h"
#include "TProcedure.h"

#include <memory>

namespace {

// Gives the tests a store bound to the fixture's connection and transaction, with short builders
// for definitions and executed items.
class TProcedureTest : public ProcFixture
{
protected:
    void SetUp() override
    {
        ProcFixture::SetUp();
        // The base SetUp has to run first, because the store is built from dmData's connection and
        // transaction.
        store = std::make_unique<TProcedure>(dmData->IBConnection1, dmData->SQLTransaction1);
    }

    void TearDown() override
    {
        // The store goes before the base class tears down, so that it does not outlive the
        // connection it was built on.
        store.reset();
        ProcFixture::TearDown();
    }

    static TProcInfo info(const QString& type, const QString& title = QStringLiteral("Fee"))
    {
        TProcInfo p;
        p.ProcTitle = title;
        p.ProcGroupID = ProcGroupID;
        p.EntryType = type;
        return p;
    }

    // Builds an item of a definition. A true calculated puts its value in the combined entry on
    // execution; false gives it an entry of its own.
    static TProcItem item(const QString& name, int debit, int credit, double value, bool calculated = true)
    {
        TProcItem i;
        i.ItemName = name;
        i.DebitAccID = debit;
        i.CreditAccID = credit;
        i.ItemValue = value;
        i.IsCalculated = calculated;
        return i;
    }

    // Counterpart of item for an execution: the accounts must be real ones here, since a marker or
    // -1 cannot be posted to.
    static TProcHistoryItem done(const QString& name, int debit, int credit, double value, bool calculated = true)
    {
        TProcHistoryItem i;
        i.Title = name;
        i.DebitAccID = debit;
        i.CreditAccID = credit;
        i.ItemValue = value;
        i.IsCalculated = calculated;
        return i;
    }

    // Gives 0 when the execution has no entry or does not exist, because neither NULL nor a
    // missing value converts to a number.
    int entryOf(int procHID)
    {
        return committed(QStringLiteral("select EntryID from ProcHistory where ProcHID = :H"),
                         {{QStringLiteral("H"), procHID}})
            .value(0)
            .toInt();
    }

    // A procedure to execute, defined on first use.
    int base()
    {
        // A failed insert leaves -1 behind, so the next call tries again instead of handing out an
        // invalid ID.
        if (m_base <= 0)
            m_base = store->InsertProc(info(QStringLiteral("Na"), QStringLiteral("Base")), {});
        return m_base;
    }

    std::unique_ptr<TProcedure> store;
    // Each test runs on a fresh fixture object, so the ID is not carried over to a test whose
    // database may lack that procedure.
    int m_base = -1;
};

TEST_F(TProcedureTest, EntryTypeCodesAreReadWithoutRegardToCase)
{
    // Case is ignored but blanks are not: "Fx " with a trailing blank is unknown and gives -1, as
    // do the empty and the unlisted code.
    const std::pair<const char*, int> cases[] = {{"Na", 0}, {"FX", 1}, {"va", 2}, {"pC", 3}, {"Fo", 4},
                                                 {"", -1},  {"Fx ", -1}, {"xx", -1}};
    for (const auto& [code, index] : cases)
        EXPECT_EQ(EntryTypeIndex(QString::fromLatin1(code)), index) << code;
    EXPECT_EQ(EntryTypeCode(3), QStringLiteral("Pc"));
    // The codes run from 0 to 4, so 5 is just past the end and must give an empty string, not an
    // out-of-range read.
    EXPECT_TRUE(EntryTypeCode(5).isEmpty());
    // Unlike the type codes, the client marker is recognised with blanks around it as well as in
    // capitals.
    EXPECT_TRUE(IsClientMarker(QStringLiteral("  #CA ")));
}

TEST_F(TProcedureTest, DefinitionIsStoredWithItsItemsAndKeepsThemWhenUnchanged)
{
    // Entered in lower case and stored as "Fx": the code is brought to its standard spelling on
    // the way in.
    TProcInfo p = info(QStringLiteral("fx"));
    p.IncludeClient = true;
    // The first item debits whichever client the procedure is executed for, so it carries the
    // marker in place of an account ID.
    const TProcItems items = {item(QStringLiteral("Fee"), ClientAccountMarker, FeesID, 12.5),
                              item(QStringLiteral("Stamp"), CashID, RevenueID, 1, false)};
    const int id = store->InsertProc(p, items);
    ASSERT_GT(id, 0) << store->LastError.toStdString();
    EXPECT_EQ(committed(QStringLiteral("select ProcTitle, EntryType, IncludeClient, NeedApprove from Procedures")),
              QStringList{"Fee|Fx|1|0"});
    // The marker is stored as a NULL account with #ca in the code column; a fixed account is
    // stored as its ID with a NULL code. Exactly one of the two is filled on the debit side.
    EXPECT_EQ(committed("select ItemName, DebitAccID, CreditAccID, DebitAccCode, CreditAccCode, ItemValue, "
                        "Formula, IsVisible, IsCalculated from ProcItems order by ProcItemID"),
              (QStringList{"Fee|NULL|31|#ca|NULL|12.5|NULL|1|1", "Stamp|1|30|NULL|NULL|1|NULL|1|0"}));
    const QStringList ids = committed("select ProcItemID from ProcItems order by ProcItemID");

    // Unchanged items keep their ids; one changed cell replaces them all.
    p.ProcID = id;
    // Changing the notes gives the update something to write while the items stay equal, which
    // separates the two parts of the update.
    p.Notes = QStringLiteral("monthly");
    ASSERT_TRUE(store->UpdateProc(p, items)) << store->LastError.toStdString();
    EXPECT_EQ(committed("select ProcItemID from ProcItems order by ProcItemID"), ids);
    TProcItems changed = items;
    changed[1].ItemValue = 2;
    ASSERT_TRUE(store->UpdateProc(p, changed));
    // Replacing the items gives them new IDs, so code that holds a ProcItemID must read it again
    // after an update that changes items.
    EXPECT_NE(committed("select ProcItemID from ProcItems order by ProcItemID"), ids);
    TProcItems read;
    ASSERT_TRUE(store->GetProcItems(id, read));
    // Compares whole items, so the marker and the untouched first item must also survive being
    // replaced and read back.
    EXPECT_EQ(read, changed);

    // A type without items stores none.
    const int bare = store->InsertProc(info(QStringLiteral("Na"), QStringLiteral("Visit")), {});
    ASSERT_GT(bare, 0);
    EXPECT_EQ(committed(QStringLiteral("select count(*) from ProcItems where ProcID = :P"), {{"P", bare}}),
              QStringList{"0"});
}

TEST_F(TProcedureTest, DefinitionsThatCannotBeStoredWriteNothing)
{
    // The error text doubles as the switch: a case with a text expects -1 and exactly that
    // message.
    struct Case
    {
        const char* name;
        TProcInfo info;
        TProcItems items;
        QString error;   // empty: accepted
    };
    TProcInfo noGroup = info(QStringLiteral("Fx"));
    noGroup.ProcGroupID = 99;
    const QString sumError = QStringLiteral("مجموع النسب المئوية غير مساوي للمائة");
    // Percentages must reach 100 in hundredths: 33.33 + 33.33 + 33.34 is accepted whatever the
    // double sum gives, and 50 + 49.99 = 99.99 is refused. The other refusals spoil one thing at a
    // time in an otherwise valid definition.
    const Case cases[] = {
        {"percentages 50 30 20", info(QStringLiteral("Pc")),
         {item("a", 1, 31, 50), item("b", 1, 31, 30), item("c", 1, 31, 20)}, {}},
        {"thirds in double", info(QStringLiteral("Pc")),
         {item("a", 1, 31, 33.33), item("b", 1, 31, 33.33), item("c", 1, 31, 33.34)}, {}},
        {"percentages 50 49.99", info(QStringLiteral("Pc")), {item("a", 1, 31, 50), item("b", 1, 31, 49.99)},
         sumError},
        {"blank title", info(QStringLiteral("Fx"), QStringLiteral("  ")), {}, QStringLiteral("لابد من كتابة إسم اﻹجراء")},
        {"unknown type", info(QStringLiteral("Zz")), {}, QStringLiteral("لابد من إختيار طريقة اﻹدخال")},
        {"unknown group", noGroup, {}, QStringLiteral("لابد من إختيار مجموعة")},
        {"unknown account", info(QStringLiteral("Fx")), {item("a", 1, 999, 5)},
         QStringLiteral("الحساب :999 غير صحيح")},
        {"title too long", info(QStringLiteral("Fx"), QString(101, QLatin1Char('x'))), {},
         QStringLiteral("إسم اﻹجراء أطول من 100 حرفاً")},
    };
    for (const Case& c : cases) {
        const int id = store->InsertProc(c.info, c.items);
        if (c.error.isEmpty()) {
            EXPECT_GT(id, 0) << c.name << ": " << store->LastError.toStdString();
        } else {
            EXPECT_EQ(id, -1) << c.name;
            EXPECT_EQ(store->LastError, c.error) << c.name;
        }
    }
    // Two of the eight cases are accepted, so two rows mean that none of the six refusals left a
    // procedure behind.
    EXPECT_EQ(committed("select count(*) from Procedures"), QStringList{"2"});
}

TEST_F(TProcedureTest, FormulasFollowTheirItemsInOrder)
{
    // The first two amounts are typed in and the other three start empty, to be filled by their
    // formulas.
    QStringList cells = {"100", "50", "", "", ""};
    QString error;
    // Items are numbered from 1 and worked out in order, so a formula can use earlier results: 100
    // + 50 = 150, 10 % of 150 = 15, and 150 - 15 = 135, where -4 subtracts item 4. A # leaves its
    // cell as typed.
    ASSERT_TRUE(ProcFormula::Evaluate({"#", "#", "sum(1,2)", "10%(3)", "sum(3,-4)"}, cells, error))
        << error.toStdString();
    EXPECT_EQ(cells, (QStringList{"100", "50", "150", "15", "135"}));
    // Only items 3 and 5 counted.
    EXPECT_EQ(ProcFormula::TotalUnits(cells, {false, false, true, false, true}), 28500);
    EXPECT_EQ(ProcFormula::FormatTotal(1234567), QStringLiteral("12,345.67"));

    // Errors stop the walk; what was written stays.
    const std::pair<QStringList, const char*> bad[] = {
        {{"#", "sum(1,0)"}, "لا يوجد إجراء رقم 0"},
        {{"#", "sum(1,3)"}, "لا يوجد إجراء رقم 3"},
        {{"#", "sum(1,x)"}, "'x' ليس رقماً صحيحاً"},
        {{"#", "y%(1)"}, "'y' ليس رقماً صالحاً"},
    };
    for (const auto& [formulas, text] : bad) {
        QStringList two = {"7", ""};
        EXPECT_FALSE(ProcFormula::Evaluate(formulas, two, error)) << formulas.join(' ').toStdString();
        EXPECT_EQ(error, QString::fromUtf8(text));
    }
    QStringList kept = {"7", "", ""};
    EXPECT_FALSE(ProcFormula::Evaluate({"#", "sum(1)", "sum(9)"}, kept, error));
    // sum(1) had already put 7 into the second cell when sum(9) failed. A caller that needs all or
    // nothing must evaluate a copy.
    EXPECT_EQ(kept, (QStringList{"7", "7", ""}));
    // One unreadable cell voids the whole total; the result is empty and not a sum of the readable
    // cells.
    EXPECT_EQ(ProcFormula::TotalUnits({"1", "x"}), std::nullopt);
}

TEST_F(TProcedureTest, FormulasWithTheLargestNumbersOrNoAmountForAResultAreErrors)
{
    // Item numbers at the ends of 32 and 64 bits, and results that are not
    // finite or no amount a cell can hold.
    const QString noAmount = QStringLiteral("ناتج صيغة اﻹجراء رقم 2 ليس مبلغاً يمكن حسابه");
    // Each case has the formulas, the starting cells and the error. 4294967297 is 2^32 + 1 and
    // would turn into item 1 if cut to 32 bits. 2147483648 and 9223372036854775808 do not fit the
    // signed type of their width once the sign is removed. Twice 1e308 exceeds a double, while
    // 5e15 + 5e15 = 1e16 is finite and still refused as an amount.
    const std::tuple<QStringList, QStringList, QString> cases[] = {
        {{"#", "sum(-2147483648)"}, {"7", ""}, QStringLiteral("لا يوجد إجراء رقم 2147483648")},
        {{"#", "1%(-2147483648)"}, {"7", ""}, QStringLiteral("لا يوجد إجراء رقم 2147483648")},
        {{"#", "sum(2147483647)"}, {"7", ""}, QStringLiteral("لا يوجد إجراء رقم 2147483647")},
        {{"#", "sum(-9223372036854775808)"}, {"7", ""}, QStringLiteral("لا يوجد إجراء رقم 9223372036854775808")},
        {{"#", "sum(1,-4294967297)"}, {"7", ""}, QStringLiteral("لا يوجد إجراء رقم 4294967297")},
        {{"#", "sum(99999999999999999999)"}, {"7", ""}, QStringLiteral("'99999999999999999999' ليس رقماً صحيحاً")},
        {{"#", "1e308%(1,1,1)"}, {"1e10", ""}, noAmount},
        {{"#", "1e308%(1,1,1)"}, {"7", ""}, noAmount},
        {{"#", "sum(1,1)"}, {"1e308", ""}, noAmount},
        {{"#", "sum(1,1)"}, {"5e15", ""}, noAmount},
        {{"#", "sum"}, {"7", ""}, QStringLiteral("'sum' ليس رقماً صحيحاً")},
    };
    for (const auto& [formulas, start, text] : cases) {
        QStringList cells = start;
        QString error;
        EXPECT_FALSE(ProcFormula::Evaluate(formulas, cells, error)) << formulas.join(' ').toStdString();
        EXPECT_EQ(error, text) << formulas.join(' ').toStdString();
        // The failing formula is the second one and # writes nothing, so the cells must be exactly
        // as they started.
        EXPECT_EQ(cells, start) << formulas.join(' ').toStdString();
    }

    // The same formulas are refused when a procedure is stored.
    auto item = [](const char* name, const QString& formula) {
        TProcItem i = TProcedureTest::item(QString::fromLatin1(name), 1, 31, 0);
        i.Formula = formula;
        return i;
    };
    // These formulas are checked without any amounts, so the errors come from the text and from
    // the number of items: 1%(3) fails because the definition has two.
    const std::pair<QString, QString> stored[] = {
        {QStringLiteral("sum(-2147483648)"), QStringLiteral("لا يوجد إجراء رقم 2147483648")},
        {QStringLiteral("1%(3)"), QStringLiteral("لا يوجد إجراء رقم 3")},
        {QStringLiteral("x%(1)"), QStringLiteral("'x' ليس رقماً صالحاً")},
        {QStringLiteral("sum(1,a)"), QStringLiteral("'a' ليس رقماً صحيحاً")},
        {QStringLiteral("sun(1)"), QStringLiteral("الصيغة لابد أن تكون # أو sum(...) أو نسبة مثل 10%(...)")},
    };
    for (const auto& [formula, text] : stored) {
        // The formula under test is the second item, which is why the expected message names item
        // 2.
        EXPECT_EQ(store->InsertProc(info(QStringLiteral("Fo")),
                                    {item("a", "#"), item("b", formula)}),
                  -1)
            << formula.toStdString();
        EXPECT_EQ(store->LastError, QStringLiteral("صيغة اﻹجراء رقم 2 غير صحيحة: ") + text) << formula.toStdString();
    }
    // Blanks inside a formula, decimal percentages, negative item numbers and a capital in Sum are
    // all accepted.
    EXPECT_GT(store->InsertProc(info(QStringLiteral("Fo")),
                                {item("a", "#"), item("b", " 12.5 % ( 1 , -1 ) "), item("c", "Sum(-2,1)")}),
              0)
        << store->LastError.toStdString();
    // The one accepted definition is the only row, so the refused ones stored nothing.
    EXPECT_EQ(committed("select count(*) from Procedures"), QStringList{"1"});
}

TEST_F(TProcedureTest, ApprovedExecutionPostsCombinedAndSeparateEntriesExactly)
{
    // 33.33 % of 300 is computed in double and posts 99.99.
    QStringList cells = {"300", "", ""};
    QString error;
    // The third cell is still empty here. Its # does not read it, so the evaluation succeeds and
    // the amount can be typed in afterwards.
    ASSERT_TRUE(ProcFormula::Evaluate({"#", "33.33%(1)", "#"}, cells, error));
    cells[2] = QStringLiteral("0.1");
    // Covers the three ways an item can go: two are posted together, one of zero is not posted,
    // and the last, with false, gets a separate entry.
    const TProcHistoryItems items = {
        done(QStringLiteral("Service"), ClientAccID, FeesID, ProcFormula::CellNumber(cells[0]).value()),
        done(QStringLiteral("Tax"), ClientAccID, StampsID, ProcFormula::CellNumber(cells[1]).value()),
        done(QStringLiteral("Nothing"), ClientAccID, FeesID, 0),
        done(QStringLiteral("Stamp"), CashID, StampsID, ProcFormula::CellNumber(cells[2]).value(), false),
    };
    const int h = store->Execute(base(), ClientID, TProcedure::StateApproved, QStringLiteral("Visit"),
                                 QStringLiteral("March"), GroupID, items);
    ASSERT_GT(h, 0) << store->LastError.toStdString();

    // Executing in the approved state records the current user as approver at once, with no
    // separate approval.
    EXPECT_EQ(committed(QStringLiteral("select ProcID, ClientID, Title, Details, StateID, ApprovedBy, UserID, GroupID "
                                       "from ProcHistory where ProcHID = :H"),
                        {{"H", h}}),
              QStringList{QString::number(base()) + "|7|Visit|March|1|Clerk|600|10"});
    // The history keeps all four items, the zero one included, so it shows what was executed even
    // where nothing was posted.
    EXPECT_EQ(committed("select Title, DebitAccID, CreditAccID, ItemValue, IsCalculated from ProcItemsHistory "
                        "order by ItemsHistoryID"),
              (QStringList{"Service|2|31|300|1", "Tax|2|32|99.99|1", "Nothing|2|31|0|1", "Stamp|1|32|0.1|0"}));

    const int combined = entryOf(h);
    // An item adds a debit and a credit line of its own, even where two items share an account:
    // the client's account 2 appears twice and is not merged.
    EXPECT_EQ(lines(combined), (QStringList{"2|300|0|Service", "31|0|300|Service", "2|99.99|0|Tax",
                                            "32|0|99.99|Tax"}));
    // 300 + 99.99 = 399.99. The stamp's 0.1 is left out because it is posted separately.
    EXPECT_EQ(committed(QStringLiteral("select Title, TransValue, GroupID, TransType from TransTitles where EntryID = :E"),
                        {{"E", combined}}),
              QStringList{"إجراء: Visit, March|399.99|10|2"});
    // The stamp has its entry of its own, outside the row, in the same group.
    EXPECT_EQ(committed(QStringLiteral("select t.Title, t.TransValue, t.GroupID, l.AccountID, l.Debit, l.Credit, "
                                       "l.Details from TransTitles t join Trans l on l.EntryID = t.EntryID "
                                       "where t.EntryID <> :E order by l.TransID"),
                        {{"E", combined}}),
              (QStringList{"إجراء: Visit, Stamp, March|0.1|10|1|0.1|0|Stamp",
                           "إجراء: Visit, Stamp, March|0.1|10|32|0|0.1|Stamp"}));
    // The value of an execution covers its combined entry: 399.99 is 39999 hundredths, without the
    // stamp.
    EXPECT_EQ(store->GetProcHistoryValueUnits(h), 39999);
    // The journal of the user who executed the procedure lists both.
    const int separate = committed(QStringLiteral("select max(EntryID) from TransTitles")).value(0).toInt();
    EXPECT_NE(separate, combined);
    const QList<int> journal = JournalEntryIDs();
    EXPECT_TRUE(journal.contains(combined));
    EXPECT_TRUE(journal.contains(separate));
}

TEST_F(TProcedureTest, AFailureInTheSecondPassLeavesNothing)
{
    int calls = 0;
    // The hook runs before a separate entry is posted. It returns true on the first call and false
    // on the second, so the failure comes when the combined entry and the first separate one have
    // already been written.
    store->beforeSeparateEntryForTest = [&calls] { return ++calls < 2; };
    const TProcHistoryItems items = {done(QStringLiteral("Service"), ClientAccID, FeesID, 10),
                                     done(QStringLiteral("First"), CashID, StampsID, 1, false),
                                     done(QStringLiteral("Second"), CashID, StampsID, 2, false)};
    EXPECT_EQ(store->Execute(base(), ClientID, TProcedure::StateApproved, QStringLiteral("Visit"), QString(), GroupID,
                             items),
              -1);
    // Two calls prove that the execution got as far as the second separate entry, so there was
    // something to undo.
    EXPECT_EQ(calls, 2);
    EXPECT_TRUE(everything().isEmpty()) << everything().join(' ').toStdString();

    // A branch account refused by the posting itself does the same.
    store->beforeSeparateEntryForTest = nullptr;
    EXPECT_EQ(store->Execute(base(), ClientID, TProcedure::StateApproved, QStringLiteral("Visit"), QString(), GroupID,
                             {done(QStringLiteral("Service"), ClientAccID, FeesID, 10),
                              done(QStringLiteral("Branch"), CashID, RevenueID, 1, false)}),
              -1);
    EXPECT_TRUE(everything().isEmpty());
    // An unresolved account is refused before anything is written.
    EXPECT_EQ(store->Execute(base(), BareClientID, TProcedure::StateAwaiting, QStringLiteral("Visit"), QString(), GroupID,
                             {done(QStringLiteral("Service"), -1, FeesID, 10)}),
              -1);
    // The item's title ends the message, so the user can tell which account is missing.
    EXPECT_EQ(store->LastError, QStringLiteral("تعذر معرفة حساب اﻹجراء: Service"));
    EXPECT_TRUE(everything().isEmpty());
}

TEST_F(TProcedureTest, ExecutionOfAnUnknownProcedureOrClientWritesNothing)
{
    // A client of -1 means none and is allowed, so the unknown procedure is the one thing wrong
    // here.
    EXPECT_EQ(store->Execute(999, -1, TProcedure::StateAwaiting, QStringLiteral("Visit"), QString(), GroupID, {}), -1);
    EXPECT_EQ(store->LastError, QStringLiteral("اﻹجراء غير موجود"));
    // The procedure exists this time, which leaves client 999 as the cause.
    EXPECT_EQ(store->Execute(base(), 999, TProcedure::StateAwaiting, QStringLiteral("Visit"), QString(), GroupID, {}),
              -1);
    EXPECT_EQ(store->LastError, QStringLiteral("العميل غير موجود"));
    EXPECT_TRUE(everything().isEmpty());
}

TEST_F(TProcedureTest, LaterApprovalPostsAndDeletionRemovesTheCombinedEntry)
{
    const TProcHistoryItems items = {done(QStringLiteral("Service"), ClientAccID, FeesID, 40.1),
                                     done(QStringLiteral("Stamp"), CashID, StampsID, 2.5, false)};
    // An execution that waits for approval stores its items but posts nothing: approver, entry and
    // client are all NULL, the client because -1 was passed.
    const int h = store->Execute(base(), -1, TProcedure::StateAwaiting, QStringLiteral("Visit"), QStringLiteral("d"),
                                 GroupID, items);
    ASSERT_GT(h, 0) << store->LastError.toStdString();
    EXPECT_EQ(committed(QStringLiteral("select StateID, ApprovedBy, EntryID, ClientID from ProcHistory")),
              QStringList{"2|NULL|NULL|NULL"});
    EXPECT_EQ(committed("select count(*) from Trans"), QStringList{"0"});

    // Approval replaces the title and details of the waiting row with the ones passed, and posts
    // from the items stored earlier.
    ASSERT_TRUE(store->ApproveProcHistory(h, QStringLiteral("Visit 2"), QStringLiteral("edited"), GroupID))
        << store->LastError.toStdString();
    const QStringList row = committed(QStringLiteral("select StateID, ApprovedBy, Title, Details from ProcHistory"));
    EXPECT_EQ(row, QStringList{"1|Clerk|Visit 2|edited"});
    const int combined = entryOf(h);
    EXPECT_EQ(lines(combined), (QStringList{"2|40.1|0|Service", "31|0|40.1|Service"}));
    // Separate entries are named differently here: at approval the title has the item and the
    // details but not "Visit 2", and the lines repeat it. On direct execution the title includes
    // the procedure's title and the lines have just the item's name. DISTINCT folds the two equal
    // lines into one row.
    EXPECT_EQ(committed(QStringLiteral("select distinct l.Details, t.Title from Trans l join TransTitles t on "
                                       "t.EntryID = l.EntryID where l.EntryID <> :E"),
                        {{"E", combined}}),
              QStringList{"إجراء: Stamp, edited|إجراء: Stamp, edited"});
    // A second approval finds nothing waiting.
    EXPECT_FALSE(store->ApproveProcHistory(h, QStringLiteral("Visit 2"), QString(), GroupID));
    // Two lines from the combined entry and two from the separate one; a second approval that
    // posted again would give eight.
    EXPECT_EQ(committed("select count(*) from Trans"), QStringList{"4"});

    // Deleting takes the row, its items and its combined entry; the separate
    // entry stays in the journal.
    ASSERT_TRUE(store->DeleteProcHistory(h)) << store->LastError.toStdString();
    // Returns a letter for any row left in either table, so an empty list proves that both are
    // empty.
    EXPECT_EQ(committed("select 'h' from ProcHistory union all select 'i' from ProcItemsHistory"), QStringList{});
    EXPECT_EQ(lines(combined), QStringList{});
    // The remaining lines are the stamp's debit and credit.
    EXPECT_EQ(committed("select count(*) from Trans"), QStringList{"2"});
}

TEST_F(TProcedureTest, ApprovalWithNothingToPostStillApproves)
{
    const int h = store->Execute(base(), -1, TProcedure::StateAwaiting, QStringLiteral("Zero"), QString(), GroupID,
                                 {done(QStringLiteral("Service"), ClientAccID, FeesID, 0)});
    ASSERT_GT(h, 0);
    ASSERT_TRUE(store->ApproveProcHistory(h, QStringLiteral("Zero"), QString(), GroupID));
    // Approval must not depend on an entry: the state becomes 1 while EntryID stays NULL, so code
    // that reads an approved row has to allow for that.
    EXPECT_EQ(committed("select StateID, EntryID from ProcHistory"), QStringList{"1|NULL"});
    EXPECT_EQ(committed("select count(*) from TransTitles"), QStringList{"0"});
    // With no entry the value is 0, not an error.
    EXPECT_EQ(store->GetProcHistoryValueUnits(h), 0);
}

TEST_F(TProcedureTest, DeletionStopsWhenItsEntryCannotBeDeleted)
{
    const int h = store->Execute(base(), ClientID, TProcedure::StateApproved, QStringLiteral("Visit"), QString(), GroupID,
                                 {done(QStringLiteral("Service"), ClientAccID, FeesID, 10)});
    ASSERT_GT(h, 0);
    // The books are closed past the entry's day.
    CurrentPostingOptions().OpenDate = QDateTime::currentDateTime().addDays(2);
    EXPECT_FALSE(store->DeleteProcHistory(h));
    EXPECT_FALSE(store->LastError.isEmpty());
    // The counts come in the order of the query: one execution, one item and the two lines of its
    // entry, all still there after the refusal.
    EXPECT_EQ(committed("select count(*) from ProcHistory union all select count(*) from ProcItemsHistory "
                        "union all select count(*) from Trans"),
              (QStringList{"1", "1", "2"}));
}

// A procedure whose entry brought Fees to zero before Fees was closed
// stays: deleting it is refused naming the account, and nothing goes.
TEST_F(TProcedureTest, DeletionStopsWhenItsEntryWouldLeaveAClosedAccountHoldingABalance)
{
    // Posts 10 from the client's account to Fees, which leaves Fees with a balance of 10.
    const int h = store->Execute(base(), ClientID, TProcedure::StateApproved, QStringLiteral("Visit"), QString(), GroupID,
                                 {done(QStringLiteral("Service"), ClientAccID, FeesID, 10)});
    ASSERT_GT(h, 0) << store->LastError.toStdString();
    const int back = dmData->GetNewEntryID();
    // Moves the same 10 back between Fees and Cash, so that Fees stands at zero. The calls are
    // chained because the lines, the title and the final check make one entry, and the first
    // failure stops the rest.
    ASSERT_TRUE(dmData->AddTrans(FeesID, back, 1, QStringLiteral("back"), 0, 10, QDateTime())
                && dmData->AddTrans(CashID, back, 1, QStringLiteral("back"), 10, 0, QDateTime())
                && dmData->AddTransTitle(back, GroupID, QStringLiteral("back"), 1, 0, 10, QDateTime(), QString())
                && dmData->CheckEntry(back, true))
        << dmData->LastError.toStdString();
    // Closing comes after the reversal, while Fees holds nothing. From then on the two entries
    // cancel out on a closed account, and removing one of them would bring back a balance of 10.
    ASSERT_TRUE(dmData->DisableAccount(FeesID, QStringLiteral("31"))) << dmData->LastError.toStdString();
    dmData->Commit();

    EXPECT_FALSE(store->DeleteProcHistory(h));
    EXPECT_EQ(store->LastError,
              QStringLiteral("الحساب \"Fees\" مغلق، وحذف حركاته أو نقلها يترك له رصيداً: لا يُحذف القيد ولا يُعدَّل إلا بعد فتح الحساب"));
    // Would store any part of the deletion still pending, so the counts below also prove that the
    // refusal undid its own work.
    dmData->Commit();
    // Four lines: two from the execution and two from the reversing entry.
    EXPECT_EQ(committed("select count(*) from ProcHistory union all select count(*) from ProcItemsHistory "
                        "union all select count(*) from Trans"),
              (QStringList{"1", "1", "4"}));
}

} // namespace

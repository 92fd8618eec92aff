// The cheque store on a real database: the insertion entry of each kind and
// what a refused insertion leaves, duplicates, the number suggestion from
// cheque books, banks, the waiting sums and the recent-value lists.

#include "ChequeFixture.h"

#include "FbQuery.h"

#include <functional>
#include <memory>
#include <tuple>
#include <utility>
#include <vector>

namespace {

using testdb::exec;

// Adds to the cheque fixture the row counts and the book writer that the tests share. A test acts
// through store, on the connection held by dmData, and checks what was stored through value(),
// lines() and conn. An act that does not commit by itself therefore has to be followed by
// dmData->Commit() before its result can be counted.
class TChequeTest : public ChequeFixture
{
protected:
    // Counts committed rows only: LocalChequePostsNothingAndWaitsForTheCallersCommit reads 0 here
    // after a successful insertion and 1 once dmData->Commit() has run. A test that forgets the
    // commit would see 0 and could take a half-written cheque for a refused one.
    int chequeCount() { return value(QStringLiteral("select count(*) from Cheques")).toInt(); }
    int historyCount() { return value(QStringLiteral("select count(*) from ChequeTrans")).toInt(); }
    int lineCount() { return value(QStringLiteral("select count(*) from Trans")).toInt(); }

    // Stores a book through the store, then sets its excluded numbers by a direct update, and
    // commits so that both are visible to every connection. An ASSERT that fails here ends this
    // helper alone, and the calling test goes on without the book.
    void addBook(int from, int to, bool enabled = true, const QString& exceptions = QString())
    {
        TChequeBook book;
        book.BankID = bankID;
        book.FromChequeNo = from;
        book.ToChequeNo = to;
        book.Enabled = enabled;
        ASSERT_TRUE(store->InsertBook(book)) << store->GetLastError().toStdString();
        // A null string, the default, leaves the column as InsertBook wrote it, while an empty but
        // non-null one would still be written. The update finds the book by its first number
        // alone, so two books of a test that start at the same number would both receive the
        // exclusions.
        if (!exceptions.isNull())
            exec(dmData->IBConnection1, QStringLiteral("update ChequeBooks set Exceptions = :E where FromChequeNo = :F"),
                 {{QStringLiteral("E"), exceptions}, {QStringLiteral("F"), from}});
        dmData->Commit();
    }
};

} // namespace

// Checks the insertion from all sides: the lines of the entry, its title row, the cheque's history
// and the cheque row, then the same through GetCheque(). The outgoing cheque is followed by an
// incoming one, whose entry uses other accounts.
TEST_F(TChequeTest, OutgoingAndIncomingPostTheirInsertionEntry)
{
    // The due date differs from the entry date passed below, so the checks can tell them apart:
    // the entry and the history carry 2030-03-04, and only the cheque's own row carries
    // 2031-05-06.
    const QDateTime due = day(2031, 5, 6);
    int entryID = 0;
    // The account passed first is credited and the second debited: OrigAcc comes out as account 3
    // with credit 500, Supplier as account 5 with debit 500. The last argument, true, makes the
    // call commit by itself, which is why the checks below can read the rows without a
    // dmData->Commit().
    const int id = store->InsertCheque(Group, bankID, 123, QStringLiteral("456"), QStringLiteral("Payee"), 500, due,
                                       day(2030, 3, 4), OrigAcc, Supplier, TChequeDirection::cdOutgoing,
                                       QStringLiteral("rent"), QStringLiteral("البنك العربي"), entryID, true);
    ASSERT_GT(id, 0) << store->GetLastError().toStdString();
    ASSERT_GT(entryID, 0);

    // Committed: another connection sees it.
    EXPECT_EQ(lines(entryID), (QStringList{QStringLiteral("5|500|0|2030-03-04|2|rent"),
                                           QStringLiteral("3|0|500|2030-03-04|2|rent")}));
    // The title is the description "rent" with the word for cheque put before it. The first 500 in
    // the expected row is the amount and the last one is the user, so the two must not be confused
    // when either is changed.
    EXPECT_EQ(testdb::rows(conn, QStringLiteral("select Title, TransType, TransValue, GroupID, UserID from TransTitles "
                                                "where EntryID = :E"),
                           {{QStringLiteral("E"), entryID}}),
              QStringList{QStringLiteral("شيك: rent|2|500|10|500")});
    // A new cheque starts with one history row, which holds state 1, the entry date, no note and
    // the number of the entry just posted.
    EXPECT_EQ(history(id), QStringList{QStringLiteral("1|2030-03-04||%1").arg(entryID)});
    EXPECT_EQ(testdb::rows(conn, QStringLiteral("select BankID, ChequeNum, AccountNo, Title, DebitAccID, CreditAccID, "
                                                "Direction, StateID, BankName, UserID, GroupID, cast(ChequeDate as date) "
                                                "from Cheques where ChequeID = :C"),
                           {{QStringLiteral("C"), id}}),
              QStringList{QStringLiteral("%1|123|456|Payee|5|3|1|1|البنك العربي|500|10|2031-05-06").arg(bankID)});

    TChequeInfo info;
    ASSERT_TRUE(store->GetCheque(id, info));
    EXPECT_EQ(info.Direction, TChequeDirection::cdOutgoing);
    EXPECT_EQ(info.DebitAccID, Supplier);
    EXPECT_EQ(info.GroupID, Group);
    EXPECT_TRUE(info.UpdatedTime.isValid());

    int incomingEntry = 0;
    // Takes the other direction and an amount with a fraction: account 4 is debited and account 6
    // credited, and 250.75 has to come back unrounded from both lines.
    const int incoming = insert(TChequeDirection::cdIncoming, 250.75, 9, today(), QStringLiteral("sale"), &incomingEntry);
    EXPECT_EQ(lines(incomingEntry),
              (QStringList{QStringLiteral("4|250.75|0|%1|2|sale").arg(date(today())),
                           QStringLiteral("6|0|250.75|%1|2|sale").arg(date(today()))}));
    ASSERT_TRUE(store->GetCheque(incoming, info));
    EXPECT_EQ(info.Direction, TChequeDirection::cdIncoming);
    EXPECT_EQ(info.BankName, QStringLiteral("Drawer bank"));
}

TEST_F(TChequeTest, LocalChequePostsNothingAndWaitsForTheCallersCommit)
{
    // Starts at -1 so that the 0 expected below can only have been written by InsertCheque(): 0 is
    // its answer for a cheque that posts no entry.
    int entryID = -1;
    // A local cheque has no account to debit, so -1 is passed and stored as null, as the count of
    // rows with a null DebitAccID shows. The last argument, false, leaves the transaction open for
    // the caller.
    const int id = store->InsertCheque(Group, bankID, 7, QStringLiteral("456"), QStringLiteral("Payee"), 90, today(),
                                       today(), BankAcc, -1, TChequeDirection::cdLocalOutgoing, QStringLiteral("local"),
                                       QStringLiteral("البنك العربي"), entryID, false);
    ASSERT_GT(id, 0) << store->GetLastError().toStdString();
    EXPECT_EQ(entryID, 0);
    EXPECT_EQ(chequeCount(), 0);   // not committed yet

    dmData->Commit();
    EXPECT_EQ(chequeCount(), 1);
    EXPECT_EQ(value(QStringLiteral("select count(*) from Cheques where DebitAccID is null")).toInt(), 1);
    // The history row is written for a local cheque too, with 0 in the place where the other kinds
    // keep the number of their entry.
    EXPECT_EQ(history(id), QStringList{QStringLiteral("1|%1||0").arg(date(today()))});
    EXPECT_EQ(lineCount(), 0);
}

// Runs insertions that must fail one after another on the same database and checks after each that
// no cheque, history row or entry line exists. The final insertion differs from them only in being
// valid, which shows that the refusals came from the value under test and not from the rest of the
// arguments.
TEST_F(TChequeTest, RefusedInsertionsWriteNothing)
{
    struct Case {
        const char* what;
        double value;
        QDateTime entryDate;
        int debit;
        QString title;
        QString error;   // empty: any refusal text
    };
    const QString longTitle(121, QLatin1Char('x'));
    // Each case spoils one argument of an otherwise acceptable insertion: the entry date, the
    // amount (twice), the title or the debit account. A new case should keep to this, or a refusal
    // could come from another check than the one it names.
    const Case cases[] = {
        {"a day before the open date", 10, OpenDate.addDays(-1), Supplier, QStringLiteral("P"),
         QStringLiteral("المعاملات مغلقة في هذا التاريخ")},
        {"a negative amount", -10, today(), Supplier, QStringLiteral("P"), QStringLiteral("لايمكن إدخال قيمة سالبة")},
        {"a zero amount", 0, today(), Supplier, QStringLiteral("P"), QStringLiteral("لابد أن تكون قيمة الشيك أكبر من صفر")},
        {"a title longer than its column", 10, today(), Supplier, longTitle, QString()},
        {"a branch account", 10, today(), Branch, QStringLiteral("P"), QString()},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        int entryID = -1;
        // The due date stays today in every case, and only c.entryDate moves, since it is the
        // entry date that is held against the open date.
        const int id = store->InsertCheque(Group, bankID, 1, QStringLiteral("456"), c.title, c.value, today(), c.entryDate,
                                           OrigAcc, c.debit, TChequeDirection::cdOutgoing, QStringLiteral("d"),
                                           QStringLiteral("b"), entryID, true);
        EXPECT_EQ(id, -1);
        // The first three cases expect an exact message. The long title and the branch account ask
        // only that some reason is given, so rewording those two does not break the test.
        if (!c.error.isEmpty()) {
            EXPECT_EQ(store->GetLastError(), c.error);
        } else {
            EXPECT_FALSE(store->GetLastError().isEmpty());
        }
        dmData->Commit();   // an unrelated commit must not store half of it
        EXPECT_EQ(chequeCount(), 0);
        EXPECT_EQ(historyCount(), 0);
        EXPECT_EQ(lineCount(), 0);
    }

    // On the open date itself it is taken.
    int entryID = -1;
    // The limit is inclusive: OpenDate.addDays(-1) was refused above, and OpenDate itself is
    // accepted with the same cheque number 1, which is still free because none of the refused
    // insertions was kept.
    EXPECT_GT(store->InsertCheque(Group, bankID, 1, QStringLiteral("456"), QStringLiteral("P"), 10, today(), OpenDate,
                                  OrigAcc, Supplier, TChequeDirection::cdOutgoing, QStringLiteral("d"),
                                  QStringLiteral("b"), entryID, true),
              0);
}

// A duplicate is looked for by direction, bank, drawer's account number and cheque number. For
// outgoing cheques the bank is compared by its id, for incoming ones by the name of the drawer's
// bank, so the two halves of the test vary different arguments.
TEST_F(TChequeTest, DuplicatesCountWaitingCashedAndReturnedCheques)
{
    const int outgoing = insert(TChequeDirection::cdOutgoing, 10, 50);
    // The account number is compared without its surrounding spaces, so " 456 " matches the stored
    // "456". The two lines after it change one argument each, the account number and then the
    // bank, and both must find nothing.
    EXPECT_TRUE(store->ChequeExists(TChequeDirection::cdOutgoing, bankID, QString(), QStringLiteral(" 456 "), 50));
    EXPECT_FALSE(store->ChequeExists(TChequeDirection::cdOutgoing, bankID, QString(), QStringLiteral("457"), 50));
    EXPECT_FALSE(store->ChequeExists(TChequeDirection::cdOutgoing, bankID + 1, QString(), QStringLiteral("456"), 50));

    // Returned still counts; withdrawn and reversed do not.
    for (int state : {2, 3, 4, 5}) {
        // One cheque is moved through the states in turn, so each pass replaces the state of the
        // pass before. States 2 and 3 still block the number, while 4 and 5 release it, which is
        // what state <= 3 expresses.
        ASSERT_TRUE(store->SetState(outgoing, state, QString()));
        EXPECT_EQ(store->ChequeExists(TChequeDirection::cdOutgoing, bankID, QString(), QStringLiteral("456"), 50),
                  state <= 3)
            << state;
    }

    // Incoming: compared by the drawer's bank name, whichever bank collects it.
    insert(TChequeDirection::cdIncoming, 10, 60);
    // Passing bankID + 5, which is not the bank the cheque was inserted with, shows that the id
    // plays no part for incoming cheques. The tab after the name is ignored, as the spaces around
    // the account number were.
    EXPECT_TRUE(store->ChequeExists(TChequeDirection::cdIncoming, bankID + 5, QStringLiteral("Drawer bank\t"),
                                    QStringLiteral("456"), 60));
    EXPECT_FALSE(store->ChequeExists(TChequeDirection::cdIncoming, bankID, QStringLiteral("Other bank"),
                                     QStringLiteral("456"), 60));
}

// Follows the suggestion through a growing set of books and cheques. It continues from the highest
// outgoing number used so far, passes over excluded numbers, and moves to a later enabled book
// when the current one is exhausted. The steps build on each other, so their order cannot be
// changed.
TEST_F(TChequeTest, SuggestedNumbersComeFromTheBooks)
{
    // No book at all: nothing to suggest.
    EXPECT_EQ(store->GetNextBookChequeNo(bankID), -1);

    // The exclusions mix a comma, quotes, a space and a leading zero on purpose: 101 and 102 must
    // be recognised in spite of the punctuation, whereas 0104 is compared as it is written and
    // does not exclude 104.
    addBook(100, 150, true, QStringLiteral("101, \"102\" 0104"));
    EXPECT_EQ(store->GetNextBookChequeNo(bankID), 100);   // no cheque of the bank yet

    insert(TChequeDirection::cdOutgoing, 10, 100);
    // 101 and 102 are excluded; "0104" is not 104, and 103 is free.
    EXPECT_EQ(store->GetNextBookChequeNo(bankID), 103);
    // A local cheque uses up a number of the book like any other outgoing one, so the suggestion
    // moves from 103 to 104.
    insert(TChequeDirection::cdLocalOutgoing, 10, 103);
    EXPECT_EQ(store->GetNextBookChequeNo(bankID), 104);

    // Incoming cheques do not count; numbers in a gap wait for the next book.
    insert(TChequeDirection::cdIncoming, 10, 149);
    // Using 150 takes the suggestion past the end of the book although 104 to 149 were never used
    // by an outgoing cheque: free numbers below the highest used one are not offered again.
    insert(TChequeDirection::cdOutgoing, 10, 150);
    EXPECT_EQ(store->GetNextBookChequeNo(bankID), -1);   // every enabled book ends below 151
    addBook(300, 310, false);
    EXPECT_EQ(store->GetNextBookChequeNo(bankID), -1);   // a disabled book is not used
    // The next number would be 151, which lies in no book, so the suggestion jumps to the first
    // number of the next enabled book, 200. The disabled book 300-310 stays out of it.
    addBook(200, 210);
    EXPECT_EQ(store->GetNextBookChequeNo(bankID), 200);

    // Two ways of not being in a book are told apart. 180 falls in the gap between 100-150 and
    // 200-210, so noBook stays false; 211 is beyond the end of the last enabled book, so noBook
    // becomes true, the disabled 300-310 not counting.
    bool noBook = false;
    EXPECT_FALSE(store->IsChequeNoInBook(bankID, 180, noBook));
    EXPECT_FALSE(noBook);
    EXPECT_FALSE(store->IsChequeNoInBook(bankID, 211, noBook));
    EXPECT_TRUE(noBook);
}

// The book is read, changed and written back as a dialog would do it. The exclusions were put in
// by SQL, and the update of the last number must leave them in place.
TEST_F(TChequeTest, EditingABookKeepsItsExcludedNumbers)
{
    addBook(100, 150, true, QStringLiteral("100"));
    TBooks books;
    ASSERT_TRUE(store->GetBooks(bankID, books));
    ASSERT_EQ(books.size(), 1);
    TChequeBook book = books.first();
    book.ToChequeNo = 160;
    ASSERT_TRUE(store->UpdateBook(book));
    dmData->Commit();
    // Joins both columns in one value, so "100/160" proves that the new last number was stored and
    // the exclusion kept by the same update.
    EXPECT_EQ(value(QStringLiteral("select Exceptions || '/' || ToChequeNo from ChequeBooks")).toString(),
              QStringLiteral("100/160"));
    // With no cheque of the bank yet the suggestion would be the book's first number, 100. That
    // one is excluded, so the answer is 101, which shows that the exclusion also applies to the
    // start of a book.
    EXPECT_EQ(store->GetNextBookChequeNo(bankID), 101);

    book.FromChequeNo = 170;   // first number above the last
    EXPECT_FALSE(store->UpdateBook(book));
    EXPECT_FALSE(store->GetLastError().isEmpty());
}

// Two data modules with connections of their own play two users who add books to one bank. The
// second is refused twice for different reasons: first because the other user's work is still
// open, then because the committed book overlaps his own.
TEST_F(TChequeTest, TwoUsersCannotGiveOneBankOverlappingBooks)
{
    // dmData is switched between the two users during the test, so the first one is remembered
    // here. It has to be put back before the end, because second is destroyed when the test
    // returns and dmData would be left pointing at it.
    TdmData* first = dmData;
    auto second = std::make_unique<TdmData>();
    connectMain(second.get());
    // Declared after second, and so destroyed before it: this store works on the connection and
    // the transaction that second owns.
    TCheque theirs(second->IBConnection1, second->SQLTransaction1);
    TChequeBook book;
    book.BankID = bankID;
    book.Enabled = true;

    // Both start before either has written.
    TBooks seen;
    // Reading first opens the second user's view of the bank while it has no books. His later
    // attempt therefore cannot count on what he has seen and must notice the other user's
    // uncommitted book by itself.
    ASSERT_TRUE(theirs.GetBooks(bankID, seen));
    ASSERT_TRUE(seen.isEmpty());
    book.FromChequeNo = 1001;
    book.ToChequeNo = 1050;
    ASSERT_TRUE(store->InsertBook(book)) << store->GetLastError().toStdString();

    // The second user's book meets the first's, still uncommitted: refused.
    dmData = second.get();
    // 1040-1060 shares the numbers 1040 to 1050 with the first user's 1001-1050.
    book.FromChequeNo = 1040;
    book.ToChequeNo = 1060;
    EXPECT_FALSE(theirs.InsertBook(book));
    EXPECT_TRUE(theirs.GetLastError().startsWith(QStringLiteral("دفاتر شيكات هذا البنك يعدّلها مستخدم آخر الآن")))
        << theirs.GetLastError().toStdString();
    // The pointer must be back on the first user before the commit, since dmData->Commit() commits
    // whichever module it points at. With the second one current, the first book would stay
    // uncommitted and the next check would meet the same refusal as before.
    dmData = first;
    dmData->Commit();

    // Tried again once the first is committed: refused, naming that book.
    dmData = second.get();
    EXPECT_FALSE(theirs.InsertBook(book));
    // The number of the book is assigned by the database, so it is read back to build the expected
    // message.
    const int firstBook = value(QStringLiteral("select BookID from ChequeBooks")).toInt();
    EXPECT_EQ(theirs.GetLastError(),
              QStringLiteral("أرقام هذا الدفتر (1040 - 1060) تتداخل مع أرقام دفتر الشيكات رقم %1 (من 1001 إلى 1050) "
                             "لنفس البنك، فقد يُقترح الرقم نفسه مرتين")
                  .arg(firstBook));
    // A book beside it is taken.
    book.FromChequeNo = 1051;
    EXPECT_TRUE(theirs.InsertBook(book)) << theirs.GetLastError().toStdString();
    // Committed through second, as it is his book that was just accepted. It starts at 1051, right
    // after the first book's last number, which shows that books may touch without overlapping.
    second->Commit();
    dmData = first;
    theirs.Query->close();
    EXPECT_EQ(value(QStringLiteral("select list(FromChequeNo || '-' || ToChequeNo) from "
                                   "(select * from ChequeBooks order by FromChequeNo)")).toString(),
              QStringLiteral("1001-1050,1051-1060"));
}

// Covers a bank's life through the store: a missing one, a new one private to a group, the listing
// for each user, and an update. The user is changed on the way because the rights of whoever is
// logged in decide what may be written.
TEST_F(TChequeTest, BanksAreNumberedByTheDatabaseAndFilteredByGroup)
{
    TBankInfo missing;
    EXPECT_FALSE(store->GetBank(bankID + 100, missing));
    EXPECT_EQ(store->GetLastError(), QStringLiteral("رقم البنك غير موجود"));

    TBankInfo bank;
    ASSERT_TRUE(store->GetBank(bankID, bank));
    EXPECT_EQ(bank.AccountID, BankAcc);
    // -1 stands for a bank open to every group. Banks that belong to a group carry that group's id
    // here.
    EXPECT_EQ(bank.GroupID, -1);
    EXPECT_FALSE(bank.BookManagement);

    TBankInfo branchBank = bank;
    // An id of 0 marks the bank as new. The check further down that the listed bank's id is not 0
    // proves that the database gave it a number.
    branchBank.BankID = 0;
    branchBank.BankName = QStringLiteral("Branch bank");
    branchBank.GroupID = OtherGroup;
    branchBank.BookManagement = true;
    // Added by a member of that group, as only he may.
    login(OtherID, QStringLiteral("Other"), QStringLiteral("teller"));
    ASSERT_TRUE(store->InsertBank(branchBank));
    dmData->Commit();
    login(ClerkID, QStringLiteral("Clerk"), QStringLiteral("teller"));

    TBanks banks;
    // The list is made for the user passed in and not for the one logged in: with Clerk logged in
    // throughout, ClerkID gives one bank and OtherID gives two.
    store->GetBanks(banks, ClerkID);
    ASSERT_EQ(banks.size(), 1);   // the other group's bank is not listed
    store->GetBanks(banks, OtherID);
    ASSERT_EQ(banks.size(), 2);
    // The order of the list is not relied on: whichever of the two entries is not the fixture's
    // bank is taken as the new one.
    const TBankInfo& other = banks.at(banks.at(0).BankID == bankID ? 1 : 0);
    EXPECT_NE(other.BankID, 0);
    EXPECT_TRUE(other.BookManagement);

    // No commit is needed before reading the bank back, because GetBank() runs on the same store
    // and sees its own pending update. Clerk may move the bank into Group since it is his own.
    bank.AccountNo = QStringLiteral("888");
    bank.GroupID = Group;
    ASSERT_TRUE(store->UpdateBank(bank));
    ASSERT_TRUE(store->GetBank(bankID, bank));
    EXPECT_EQ(bank.AccountNo, QStringLiteral("888"));
    EXPECT_EQ(bank.GroupID, Group);

    // A name of 101 characters is too long to be stored, and the update must report this by
    // returning false.
    bank.BankName = QString(101, QLatin1Char('b'));
    EXPECT_FALSE(store->UpdateBank(bank));
}

// Both writers of banks must apply the same rules, so each faulty bank goes through InsertBank()
// and then, with the id of an existing bank, through UpdateBank(). A backward book is tried at the
// end.
TEST_F(TChequeTest, ABankWithoutNameOrAccountAndABackwardBookAreRefused)
{
    TBankInfo good;
    ASSERT_TRUE(store->GetBank(bankID, good));
    // The copy starts as a valid new bank, so that the single change made by each case is its only
    // fault.
    good.BankID = 0;
    struct Case {
        const char* name;
        // Receives the test's own copy and spoils one field of it. The name case uses two spaces,
        // so a check for an empty string alone would let it pass.
        std::function<void(TBankInfo&)> change;
        QString text;
    };
    const Case banks[] = {
        {"blank name", [](TBankInfo& b) { b.BankName = QStringLiteral("  "); }, QStringLiteral("لابد من كتابة اسم البنك")},
        {"no ledger account", [](TBankInfo& b) { b.AccountID = -1; }, QStringLiteral("لابد من اختيار حساب البنك")},
    };
    for (const Case& c : banks) {
        SCOPED_TRACE(c.name);
        TBankInfo bank = good;
        c.change(bank);
        EXPECT_FALSE(store->InsertBank(bank));
        EXPECT_EQ(store->GetLastError(), c.text);
        bank.BankID = bankID;
        EXPECT_FALSE(store->UpdateBank(bank));
        EXPECT_EQ(store->GetLastError(), c.text);
    }
    // The commit comes before the checks so that anything a refused call had left pending would be
    // stored and noticed: the bank must still have its account, and no second bank may exist.
    dmData->Commit();
    ASSERT_TRUE(store->GetBank(bankID, good));
    EXPECT_EQ(good.AccountID, BankAcc);
    EXPECT_EQ(value(QStringLiteral("select count(*) from Banks")).toInt(), 1);

    TChequeBook book;
    book.BankID = bankID;
    // 50 to 49 is the smallest possible reversal. By the message expected below, a book whose
    // first and last numbers are equal is allowed.
    book.FromChequeNo = 50;
    book.ToChequeNo = 49;
    book.Enabled = true;
    EXPECT_FALSE(store->InsertBook(book));
    EXPECT_EQ(store->GetLastError(),
              QStringLiteral("أرقام دفتر الشيكات غير صحيحة: لابد أن يكون الرقم الأول أصغر من الرقم الأخير أو مساوياً له"));
    dmData->Commit();
    EXPECT_EQ(value(QStringLiteral("select count(*) from ChequeBooks")).toInt(), 0);
}

// Checks that the sums are added without rounding errors. Adding 0.1 ten times in binary floating
// point gives 0.9999999999999999, so exact comparisons with EXPECT_EQ pass only if the store adds
// in whole hundredths or in decimals.
TEST_F(TChequeTest, WaitingSumsAndBalanceAreExact)
{
    // Both start at -1 so that the zeros below must have been written by GetPendingSums(), even
    // for a bank that has no cheques.
    double outgoing = -1;
    double incoming = -1;
    ASSERT_TRUE(store->GetPendingSums(bankID, outgoing, incoming));
    EXPECT_EQ(outgoing, 0);
    EXPECT_EQ(incoming, 0);

    // Ten cheques of 0.1 and one of 0.2 sum to exactly 1.2; a cashed one is left out.
    for (int i = 0; i < 10; ++i)
        insert(TChequeDirection::cdOutgoing, 0.1, 10 + i);
    insert(TChequeDirection::cdLocalOutgoing, 0.2, 30);
    // State 2 takes the cheque of 7 out of the waiting sums. Had it been counted, outgoing would
    // be 8.2 and not 1.2.
    const int cashed = insert(TChequeDirection::cdOutgoing, 7, 31);
    ASSERT_TRUE(store->SetState(cashed, 2, QString()));
    insert(TChequeDirection::cdIncoming, 12345678901.23, 40);
    insert(TChequeDirection::cdIncoming, 0.01, 41);

    qint64 out = 0;
    qint64 in = 0;
    // The units are hundredths: 10 x 0.1 + 0.2 = 1.2 gives 120, and 12345678901.23 + 0.01 gives
    // 1234567890124, which does not fit 32 bits and needs qint64.
    ASSERT_TRUE(store->GetPendingUnits(bankID, out, in));
    EXPECT_EQ(out, 120);
    EXPECT_EQ(in, 1234567890124);

    double balance = -1;
    ASSERT_TRUE(store->GetBankBalance(bankID, balance, outgoing, incoming));
    EXPECT_EQ(balance, 0);   // nothing cashed into the bank's account yet
    EXPECT_EQ(outgoing, 1.2);
    EXPECT_EQ(incoming, 12345678901.24);
}

// The lists hold different values, newest first, at most 20 of them, and only from cheques of the
// user's groups. The numbers of cheques and of values are chosen so that repetition, the limit and
// the group each leave a trace.
TEST_F(TChequeTest, RecentValuesAreTheUsersGroupsNewestDistinct)
{
    // The 22 cheques give 21 account numbers, since i % 21 brings acc0 back for the last one.
    // Newest first that is acc0, acc20, acc19 and so on down to acc2, which makes 20, and acc1 is
    // dropped. The bank names alternate, and the last cheque has bank1.
    for (int i = 0; i < 22; ++i) {
        int entryID = 0;
        ASSERT_GT(store->InsertCheque(Group, bankID, i, QStringLiteral("acc%1").arg(i % 21), QStringLiteral("T%1").arg(i),
                                      5, today(), today(), Customer, RecAcc, TChequeDirection::cdIncoming,
                                      QStringLiteral("d"), QStringLiteral("bank%1").arg(i % 2), entryID, true),
                  0);
    }
    int entryID = 0;
    // This cheque is newer than all the others but belongs to the other group. If the group were
    // ignored, its values would stand at the head of each list.
    ASSERT_GT(store->InsertCheque(OtherGroup, bankID, 99, QStringLiteral("hidden"), QStringLiteral("Hidden"), 5,
                                  today(), today(), Customer, RecAcc, TChequeDirection::cdIncoming, QStringLiteral("d"),
                                  QStringLiteral("hidden bank"), entryID, true),
              0);

    // The old entry shows that the list is replaced and not appended to: left in place, it would
    // be the first element or make the size 21.
    QStringList list{QStringLiteral("stale")};
    ASSERT_TRUE(store->GetRecentAccountNos(ClerkID, list));
    ASSERT_EQ(list.size(), 20);
    EXPECT_EQ(list.first(), QStringLiteral("acc0"));   // cheque 21 reused acc0 and is the newest
    EXPECT_EQ(list.at(1), QStringLiteral("acc20"));
    EXPECT_FALSE(list.contains(QStringLiteral("hidden")));

    ASSERT_TRUE(store->GetRecentBankNames(ClerkID, list));
    EXPECT_EQ(list, (QStringList{QStringLiteral("bank1"), QStringLiteral("bank0")}));

    // The second argument selects the direction. All cheques here are incoming, so 2 finds T21
    // down to T2 and 1 finds none, which is still a success with an empty list.
    ASSERT_TRUE(store->GetRecentTitles(ClerkID, 2, list));
    EXPECT_EQ(list.size(), 20);
    EXPECT_EQ(list.first(), QStringLiteral("T21"));
    ASSERT_TRUE(store->GetRecentTitles(ClerkID, 1, list));
    EXPECT_TRUE(list.isEmpty());
}

// A write that matches no row raises no error in SQL, so the store has to notice by itself that
// the bank or book has vanished. Each writer must return false and leave a reason.
TEST_F(TChequeTest, ChangesToABankOrBookThatIsGoneAreRefused)
{
    TBankInfo bank;
    ASSERT_TRUE(store->GetBank(bankID, bank));
    TChequeBook book;
    book.BankID = bankID;
    book.FromChequeNo = 1;
    book.ToChequeNo = 10;
    ASSERT_TRUE(store->InsertBook(book));
    dmData->Commit();
    // The object passed to InsertBook() is not relied on to carry the new number, so the id is
    // read back. The update and the deletion need it to address the right book.
    book.BookID = value(QStringLiteral("select max(BookID) from ChequeBooks")).toInt();
    // Another user removes them first.
    testdb::exec(conn, QStringLiteral("delete from ChequeBooks"));
    testdb::exec(conn, QStringLiteral("delete from Banks"));
    conn->transaction()->commit();
    // Ends the store's transaction, so that the writers below start from the state after the
    // deletion.
    dmData->Commit();

    // The lambdas hold bank and book by reference and run only in the loop below. The last one
    // tries to add a book to the deleted bank, and the final count of 0 proves that no orphan was
    // stored.
    const std::pair<const char*, std::function<bool()>> writers[] = {
        {"update bank", [&] { return store->UpdateBank(bank); }},
        {"delete bank", [&] { return store->DeleteBank(bankID); }},
        {"update book", [&] { return store->UpdateBook(book); }},
        {"delete book", [&] { return store->DeleteBook(book.BookID); }},
        {"book of no bank", [&] { return store->InsertBook(book); }},
    };
    for (const auto& [name, writer] : writers) {
        EXPECT_FALSE(writer()) << name;
        EXPECT_FALSE(store->GetLastError().isEmpty()) << name;
    }
    dmData->Commit();
    EXPECT_EQ(value(QStringLiteral("select count(*) from ChequeBooks")).toInt(), 0);
}

namespace {

// The store on each engine, with a branch private to the other clerk's group
// (account 31 under it) and an administrator in both groups.
class ChequeBookPrivacy : public TChequeTest, public ::testing::WithParamInterface<TestDatabase::Mode>
{
protected:
    static constexpr int ChiefID = 504;
    // This account carries no private mark of its own. It is hidden because its parent, account
    // 30, is private to group 20, so the tests also prove that privacy is passed down the tree.
    static constexpr int HiddenAcc = 31;

    TestDatabase::Mode mode() const override { return GetParam(); }

    void SetUp() override
    {
        // The engine is checked before the fixture is built, so a run without a server does not
        // get as far as opening a database.
        ZELKAF_SKIP_WITHOUT_SERVER(GetParam());
        TChequeTest::SetUp();
        execAll({
            "insert into Accounts (AccountID, ParentAccountID, AccountName, Enabled, Code, AccountType, IsPrivate, GroupID) values (30, 0, 'Secret', 1, '3', 2, 1, 20)",
            "insert into Accounts (AccountID, ParentAccountID, AccountName, Enabled, Code, AccountType) values (31, 30, 'Hidden', 1, '31', 1)",
            "insert into Roles (RoleName, Functions) values ('admins', 'sysadm,chq')",
            "insert into Users (UserID, Login, FullName, Role) values (504, 'Chief', 'The administrator', 'admins')",
            "insert into UserGroups (UserID, GroupID) values (504, 10)",
            "insert into UserGroups (UserID, GroupID) values (504, 20)",
        });
        // The rows were written on conn, and the store works on another connection, so they have
        // to be committed before a test can use them.
        conn->transaction()->commit();
    }

    // A bank of the member, open to every group, whose account Column is
    // the private one; stored as the bank dialog stores it (the local
    // cheques' account, which no dialog of this release writes, as an older
    // release left it).
    int privateBank(const QString& Column)
    {
        TBankInfo bank;
        bank.BankName = Column;
        // The hidden account goes into the one field that Column names, and the other fields get
        // public accounts. For LocalAccountID none of the three comparisons holds, so the bank is
        // first stored with public accounts only and altered below.
        bank.AccountID = Column == QLatin1String("AccountID") ? HiddenAcc : BankAcc;
        bank.OrigAccountID = Column == QLatin1String("OrigAccountID") ? HiddenAcc : OrigAcc;
        bank.ReceivedAccountID = Column == QLatin1String("ReceivedAccountID") ? HiddenAcc : RecAcc;
        bank.AccountNo = QStringLiteral("900");
        dmData->Commit();
        // EXPECT is used because the function returns a value, and the ASSERT macros can return
        // only from void functions.
        EXPECT_TRUE(store->InsertBank(bank)) << store->GetLastError().toStdString();
        dmData->Commit();
        // The newest bank has the highest number, so the maximum is the one just committed. The
        // tests use the same way to find a new book or a copied bank.
        const int id = value(QStringLiteral("select max(BankID) from Banks")).toInt();
        // 31 is HiddenAcc, written by direct SQL. The commit on conn publishes the change, and the
        // one on dmData lets the store start afresh and see it.
        if (Column == QLatin1String("LocalAccountID")) {
            exec(conn, QStringLiteral("update Banks set LocalAccountID = 31 where BankID = :B"),
                 {{QStringLiteral("B"), id}});
            conn->transaction()->commit();
            dmData->Commit();
        }
        return id;
    }
};

} // namespace

// A book belongs to its bank: whoever calls the store, an outsider writes no
// book of a bank one of whose accounts he may not see, and learns nothing of
// its books from the refusal (an overlapping book is refused as hidden, not
// as overlapping); the member and the administrator of the group write them.
TEST_P(ChequeBookPrivacy, OnlyWhoMaySeeEveryAccountOfTheBankWritesItsBooks)
{
    // Each pass puts the hidden account in another field of the bank. Banks and books of earlier
    // passes remain, which does no harm: overlaps are judged within one bank, and the query below
    // reads only the books of this one.
    for (const char* column : {"AccountID", "LocalAccountID", "OrigAccountID", "ReceivedAccountID"}) {
        SCOPED_TRACE(column);
        // Other is a member of the private group, so he may store a bank that names the hidden
        // account and give it a book.
        login(OtherID, QStringLiteral("Other"), QStringLiteral("teller"));
        const int bank = privateBank(QString::fromLatin1(column));
        // The fields are the book's id, its bank, the first and last numbers and whether it is
        // enabled. An id of 0 goes with a new book.
        TChequeBook book{0, bank, 1, 10, true};
        ASSERT_TRUE(store->InsertBook(book)) << store->GetLastError().toStdString();
        dmData->Commit();
        book.BookID = value(QStringLiteral("select max(BookID) from ChequeBooks")).toInt();
        // Only the text of the query is kept, and each check runs it again. A book appears as
        // first-last-enabled, so 1 to 10, enabled, reads "1-10-1".
        const QString books = QStringLiteral("select list(FromChequeNo || '-' || ToChequeNo || '-' || Enabled) from "
                                             "(select * from ChequeBooks where BankID = %1 order by BookID)")
                                  .arg(bank);

        login(ClerkID, QStringLiteral("Clerk"), QStringLiteral("teller"));
        // 5-15 meets the stored 1-10. The refusal must still be the one about the hidden account,
        // which means that the right is checked before the overlap.
        TChequeBook overlapping{0, bank, 5, 15, true};
        TChequeBook changed = book;
        changed.ToChequeNo = 12;
        const std::pair<const char*, std::function<bool()>> writes[] = {
            {"insert", [&] { return store->InsertBook(overlapping); }},
            {"update", [&] { return store->UpdateBook(changed); }},
            {"delete", [&] { return store->DeleteBook(book.BookID); }},
        };
        for (const auto& [name, write] : writes) {
            SCOPED_TRACE(name);
            EXPECT_FALSE(write());
            EXPECT_EQ(store->GetLastError(), TCheque::HiddenBookText(QStringLiteral("[31] Hidden")));
            dmData->Commit();
        }
        EXPECT_EQ(value(books).toString(), QStringLiteral("1-10-1"));
        TBooks seen;
        // Listing is not an error for a user without the right: GetBooks() succeeds with an empty
        // list, while asking for one book by its id is refused with a reason.
        ASSERT_TRUE(store->GetBooks(bank, seen));
        EXPECT_TRUE(seen.isEmpty());
        // Read by a store that has refused nothing yet.
        TCheque reader(dmData->IBConnection1, dmData->SQLTransaction1);
        TChequeBook read;
        EXPECT_FALSE(reader.GetBook(book.BookID, read));
        EXPECT_EQ(reader.GetLastError(), TCheque::HiddenBookText(QStringLiteral("[31] Hidden")));

        // The same steps run for the member and then for the administrator, who is in the group as
        // well. Each adds a book, disables it and changes the first book, so the pass must leave
        // the database ready for the next user.
        for (const auto& [id, name, role] :
             {std::tuple{OtherID, "Other", "teller"}, std::tuple{ChiefID, "Chief", "admins"}}) {
            SCOPED_TRACE(name);
            login(id, QString::fromLatin1(name), QString::fromLatin1(role));
            TChequeBook own{0, bank, 100, 110, true};
            ASSERT_TRUE(store->InsertBook(own)) << store->GetLastError().toStdString();
            dmData->Commit();
            own.BookID = value(QStringLiteral("select max(BookID) from ChequeBooks")).toInt();
            own.Enabled = false;
            EXPECT_TRUE(store->UpdateBook(own)) << store->GetLastError().toStdString();
            // This is the very change that was refused to Clerk. Repeating it for the second user
            // is harmless, since 1-12 is written over 1-12.
            EXPECT_TRUE(store->UpdateBook(changed)) << store->GetLastError().toStdString();
            dmData->Commit();
            EXPECT_EQ(value(books).toString(), QStringLiteral("1-12-1,100-110-0"));
            // The added book must go, or the next user's 100-110 would overlap it and be refused.
            EXPECT_TRUE(store->DeleteBook(own.BookID)) << store->GetLastError().toStdString();
            dmData->Commit();
        }
        EXPECT_EQ(value(books).toString(), QStringLiteral("1-12-1"));
    }
}

// Runs each test of the class once per engine. The function at the end turns the parameter into
// the word that closes the test's name, so a failure shows on which engine it happened.
INSTANTIATE_TEST_SUITE_P(Engines, ChequeBookPrivacy,
                         ::testing::Values(TestDatabase::Mode::Embedded, TestDatabase::Mode::Server),
                         [](const ::testing::TestParamInfo<TestDatabase::Mode>& Info) {
                             return Info.param == TestDatabase::Mode::Server ? std::string("Server")
                                                                             : std::string("Embedded");
                         });

namespace {

// The same accounts, for the store's writers of banks.
class BankPrivacy : public ChequeBookPrivacy
{
protected:
    // Every bank with its number and accounts, in the order of their ids.
    QString banks()
    {
        // coalesce() is needed because joining a null gives null and list() leaves nulls out: a
        // bank without a local account would vanish from the snapshot. The bank's group is not
        // part of it, so a test about groups has to check that separately.
        return value(QStringLiteral("select list(BankID || '-' || BankName || '-' || AccountNo || '-' || "
                                    "coalesce(AccountID, 0) || '-' || coalesce(LocalAccountID, 0) || '-' || "
                                    "coalesce(OrigAccountID, 0) || '-' || coalesce(ReceivedAccountID, 0), ',') "
                                    "from (select * from Banks order by BankID)"))
            .toString();
    }
};

} // namespace

// A bank names its accounts: whoever calls the store, an outsider adds no
// bank that names an account he may not see, moves none onto it, and
// changes or deletes none that names it, told which account without what it
// holds; the member and the administrator of the group do all of it.
TEST_P(BankPrivacy, OnlyWhoMaySeeEveryAccountOfABankWritesIt)
{
    // In each pass Other prepares a bank that names the hidden account, Clerk is refused every
    // write, and then the two entitled users do the same writes. The pass ends by deleting the
    // bank, so the next one starts with the fixture's bank alone.
    for (const char* column : {"AccountID", "LocalAccountID", "OrigAccountID", "ReceivedAccountID"}) {
        SCOPED_TRACE(column);
        const QString name = QString::fromLatin1(column);
        login(OtherID, QStringLiteral("Other"), QStringLiteral("teller"));
        const int bank = privateBank(name);
        TBankInfo stored;
        ASSERT_TRUE(store->GetBank(bank, stored));
        TBankInfo changed = stored;
        changed.AccountNo = QStringLiteral("901");
        // The copy keeps the hidden account of the stored bank, so adding it must be refused to
        // Clerk just as changing the original is.
        TBankInfo added = stored;
        added.BankID = 0;
        added.BankName = QStringLiteral("copy");
        // The fixture's public bank moved onto the hidden account (no writer
        // sets the local cheques' account).
        TBankInfo back;
        // Kept unchanged, so that the fixture's bank can be restored after it was moved onto the
        // hidden account.
        ASSERT_TRUE(store->GetBank(bankID, back));
        TBankInfo moved = back;
        moved.AccountID = name == QLatin1String("AccountID") ? HiddenAcc : moved.AccountID;
        moved.OrigAccountID = name == QLatin1String("OrigAccountID") ? HiddenAcc : moved.OrigAccountID;
        moved.ReceivedAccountID = name == QLatin1String("ReceivedAccountID") ? HiddenAcc : moved.ReceivedAccountID;
        const QString before = banks();

        login(ClerkID, QStringLiteral("Clerk"), QStringLiteral("teller"));
        std::vector<std::pair<const char*, std::function<bool()>>> writes = {
            {"update", [&] { return store->UpdateBank(changed); }},
            {"delete", [&] { return store->DeleteBank(bank); }},
        };
        // InsertBank() and UpdateBank() do not write the local cheques' account, so in that pass
        // the added and the moved bank would name no hidden account through them, and there would
        // be nothing to refuse.
        if (name != QLatin1String("LocalAccountID")) {
            writes.push_back({"insert", [&] { return store->InsertBank(added); }});
            writes.push_back({"move", [&] { return store->UpdateBank(moved); }});
        }
        for (const auto& [what, write] : writes) {
            SCOPED_TRACE(what);
            EXPECT_FALSE(write());
            EXPECT_EQ(store->GetLastError(), TCheque::HiddenBankText(QStringLiteral("[31] Hidden")));
            dmData->Commit();
        }
        // Compares the whole table as text, so a refused call that had altered any bank, and not
        // just the one it was given, would be noticed.
        EXPECT_EQ(banks(), before);

        for (const auto& [id, user, role] :
             {std::tuple{OtherID, "Other", "teller"}, std::tuple{ChiefID, "Chief", "admins"}}) {
            SCOPED_TRACE(user);
            login(id, QString::fromLatin1(user), QString::fromLatin1(role));
            // The login name serves as the account number, so the check below tells whose update
            // was stored. A fixed value would already be there from the first user.
            changed.AccountNo = QString::fromLatin1(user);
            EXPECT_TRUE(store->UpdateBank(changed)) << store->GetLastError().toStdString();
            ASSERT_TRUE(store->InsertBank(added)) << store->GetLastError().toStdString();
            dmData->Commit();
            const int copy = value(QStringLiteral("select max(BankID) from Banks")).toInt();
            ASSERT_NE(copy, bank);
            EXPECT_TRUE(store->UpdateBank(moved)) << store->GetLastError().toStdString();
            dmData->Commit();
            EXPECT_EQ(value(QStringLiteral("select AccountNo from Banks where BankID = %1").arg(bank)).toString(),
                      QString::fromLatin1(user));
            // The copy is removed and the fixture's bank put back on its own accounts, so the
            // second user, and after him the next pass, find the same state as the first.
            EXPECT_TRUE(store->DeleteBank(copy)) << store->GetLastError().toStdString();
            EXPECT_TRUE(store->UpdateBank(back)) << store->GetLastError().toStdString();
            dmData->Commit();
        }
        // Runs as the administrator, the last user logged in by the loop. The count of 1 then
        // shows that just the fixture's bank is left.
        EXPECT_TRUE(store->DeleteBank(bank)) << store->GetLastError().toStdString();
        dmData->Commit();
        EXPECT_EQ(value(QStringLiteral("select count(*) from Banks")).toInt(), 1);
    }
}

// A bank of older data whose account is gone is written by the
// administrator alone, as it is listed to him alone.
TEST_P(BankPrivacy, ABankWhoseAccountIsGoneIsWrittenByTheAdministratorAlone)
{
    // Written before the accounts' keys; its outgoing cheques' account was
    // deleted since.
    store.reset();   // its statements on the table let go
    // With the key in place the database would not accept account 999, which does not exist. It
    // has to be dropped before the row can be written.
    dropAccountKeys({"FK_BANKS_ORIGACCOUNTID"});
    store = std::make_unique<TCheque>(dmData->IBConnection1, dmData->SQLTransaction1);
    exec(conn, QStringLiteral("insert into Banks (BankID, BankName, AccountID, OrigAccountID, ReceivedAccountID, "
                              "AccountNo) values (90, 'old', 2, 999, 4, '1')"));
    conn->transaction()->commit();
    dmData->Commit();
    TBankInfo old;
    login(ChiefID, QStringLiteral("Chief"), QStringLiteral("admins"));
    ASSERT_TRUE(store->GetBank(90, old)) << store->GetLastError().toStdString();
    // Only the account number is changed, and the missing account 999 stays in the object. The
    // writers thus have to judge a bank whose account can no longer be looked up.
    old.AccountNo = QStringLiteral("2");
    const QString before = banks();
    // Other is refused as well, although he belongs to the private group: with the account gone
    // there is no group left to which it could be assigned, so membership gives no right here.
    for (const auto& [id, user] : {std::pair{ClerkID, "Clerk"}, std::pair{OtherID, "Other"}}) {
        SCOPED_TRACE(user);
        login(id, QString::fromLatin1(user), QStringLiteral("teller"));
        EXPECT_FALSE(store->UpdateBank(old));
        // The text names the account by its bare number, since a deleted account has no name to
        // show, unlike "[31] Hidden" in the other tests.
        EXPECT_EQ(store->GetLastError(), TCheque::HiddenBankText(QStringLiteral("999")));
        EXPECT_FALSE(store->DeleteBank(90));
        EXPECT_EQ(store->GetLastError(), TCheque::HiddenBankText(QStringLiteral("999")));
        TBankInfo read;
        EXPECT_FALSE(store->GetBank(90, read));
        EXPECT_EQ(store->GetLastError(), TCheque::BankReadText(TCheque::HiddenBankText(QStringLiteral("999"))));
        dmData->Commit();
    }
    EXPECT_EQ(banks(), before);

    login(ChiefID, QStringLiteral("Chief"), QStringLiteral("admins"));
    // The administrator's update succeeds with account 999 still in the bank, so a missing account
    // does not keep him from correcting the rest or, further down, from deleting the bank.
    EXPECT_TRUE(store->UpdateBank(old)) << store->GetLastError().toStdString();
    dmData->Commit();
    EXPECT_EQ(value(QStringLiteral("select AccountNo from Banks where BankID = 90")).toString(), QStringLiteral("2"));
    EXPECT_TRUE(store->DeleteBank(90)) << store->GetLastError().toStdString();
    dmData->Commit();
    EXPECT_EQ(value(QStringLiteral("select count(*) from Banks where BankID = 90")).toInt(), 0);
}

// A bank private to a group is written, with its books, by that group's
// members alone, as it is listed to them alone: whoever calls the store, a
// user outside the group changes, deletes or adds no such bank, moves none
// into the group, and reads or writes none of its books, told that the bank
// is another group's; the members of the group do all of it.
TEST_P(BankPrivacy, ABankPrivateToItsGroupIsWrittenWithItsBooksByItsMembersAlone)
{
    login(OtherID, QStringLiteral("Other"), QStringLiteral("teller"));
    TBankInfo theirs;
    // The new bank starts as a copy of the public one, whose accounts Clerk may see. Its group is
    // then the only possible reason for the refusals that follow.
    ASSERT_TRUE(store->GetBank(bankID, theirs));
    theirs.BankID = 0;
    theirs.BankName = QStringLiteral("Their bank");
    theirs.GroupID = OtherGroup;
    ASSERT_TRUE(store->InsertBank(theirs)) << store->GetLastError().toStdString();
    dmData->Commit();
    theirs.BankID = value(QStringLiteral("select max(BankID) from Banks")).toInt();
    TChequeBook book{0, theirs.BankID, 1, 10, true};
    ASSERT_TRUE(store->InsertBook(book)) << store->GetLastError().toStdString();
    dmData->Commit();
    book.BookID = value(QStringLiteral("select max(BookID) from ChequeBooks")).toInt();
    const QString books = QStringLiteral("select list(FromChequeNo || '-' || ToChequeNo || '-' || Enabled) from "
                                         "(select * from ChequeBooks where BankID = %1 order by BookID)")
                              .arg(theirs.BankID);

    login(ClerkID, QStringLiteral("Clerk"), QStringLiteral("teller"));
    TBankInfo changed = theirs;
    changed.AccountNo = QStringLiteral("901");
    TBankInfo added = theirs;
    added.BankID = 0;
    added.BankName = QStringLiteral("copy");
    TBankInfo ours;
    ASSERT_TRUE(store->GetBank(bankID, ours));
    // This bank is one that Clerk may write. The refusal must come from the group he wants to give
    // it, so the check has to look at the new values as well as the stored ones.
    TBankInfo moved = ours;
    moved.GroupID = OtherGroup;
    const QString before = banks();
    const std::pair<const char*, std::function<bool()>> bankWrites[] = {
        {"update", [&] { return store->UpdateBank(changed); }},
        {"delete", [&] { return store->DeleteBank(theirs.BankID); }},
        {"insert", [&] { return store->InsertBank(added); }},
        {"move into the group", [&] { return store->UpdateBank(moved); }},
    };
    for (const auto& [what, write] : bankWrites) {
        SCOPED_TRACE(what);
        EXPECT_FALSE(write());
        EXPECT_EQ(store->GetLastError(), TCheque::OtherGroupBankText());
        dmData->Commit();
    }
    EXPECT_EQ(banks(), before);
    // banks() does not show the group, so the move is checked here: one bank with a group means
    // that the public one was not moved.
    EXPECT_EQ(value(QStringLiteral("select count(*) from Banks where GroupID is not null")).toInt(), 1);

    // 20-30 does not overlap 1-10, so the insertion has no other fault than the bank's group.
    TChequeBook other{0, theirs.BankID, 20, 30, true};
    TChequeBook shortened = book;
    shortened.ToChequeNo = 5;
    TChequeBook read;
    // The read by a store that has refused nothing yet.
    TCheque reader(dmData->IBConnection1, dmData->SQLTransaction1);
    // Each use is paired with the store that performs it, because the error text belongs to the
    // store object and has to be read from the one that refused.
    const std::tuple<const char*, TCheque*, std::function<bool()>> bookUses[] = {
        {"read", &reader, [&] { return reader.GetBook(book.BookID, read); }},
        {"insert", store.get(), [&] { return store->InsertBook(other); }},
        {"update", store.get(), [&] { return store->UpdateBook(shortened); }},
        {"delete", store.get(), [&] { return store->DeleteBook(book.BookID); }},
    };
    for (const auto& [what, who, use] : bookUses) {
        SCOPED_TRACE(what);
        EXPECT_FALSE(use());
        EXPECT_EQ(who->GetLastError(), TCheque::OtherGroupBookText());
        dmData->Commit();
    }
    EXPECT_EQ(value(books).toString(), QStringLiteral("1-10-1"));
    TBooks seen;
    // As with a hidden account, listing the books of another group's bank succeeds with an empty
    // list.
    ASSERT_TRUE(store->GetBooks(theirs.BankID, seen));
    EXPECT_TRUE(seen.isEmpty());
    // A book that is not there is told as such.
    EXPECT_FALSE(store->GetBook(book.BookID + 100, read));
    EXPECT_EQ(store->GetLastError(), QStringLiteral("دفتر الشيكات غير موجود"));

    for (const auto& [id, user, role] :
         {std::tuple{OtherID, "Other", "teller"}, std::tuple{ChiefID, "Chief", "admins"}}) {
        SCOPED_TRACE(user);
        login(id, QString::fromLatin1(user), QString::fromLatin1(role));
        changed.AccountNo = QString::fromLatin1(user);
        EXPECT_TRUE(store->UpdateBank(changed)) << store->GetLastError().toStdString();
        ASSERT_TRUE(store->InsertBank(added)) << store->GetLastError().toStdString();
        dmData->Commit();
        const int copy = value(QStringLiteral("select max(BankID) from Banks")).toInt();
        // The copy is deleted again so that the second user can add it in the same way and the
        // maximum id finds his own copy.
        EXPECT_TRUE(store->DeleteBank(copy)) << store->GetLastError().toStdString();
        ASSERT_TRUE(store->GetBook(book.BookID, read)) << store->GetLastError().toStdString();
        EXPECT_EQ(read.ToChequeNo, 10);
        ASSERT_TRUE(store->InsertBook(other)) << store->GetLastError().toStdString();
        dmData->Commit();
        const int addedBook = value(QStringLiteral("select max(BookID) from ChequeBooks")).toInt();
        // Without this deletion the second user's 20-30 would overlap the first one's and be
        // refused.
        EXPECT_TRUE(store->DeleteBook(addedBook)) << store->GetLastError().toStdString();
        dmData->Commit();
        EXPECT_EQ(value(QStringLiteral("select AccountNo from Banks where BankID = %1").arg(theirs.BankID)).toString(),
                  QString::fromLatin1(user));
    }
    // Still runs as the administrator. The update refused to Clerk is accepted now, and the book
    // shrinks from 1-10 to 1-5.
    EXPECT_TRUE(store->UpdateBook(shortened)) << store->GetLastError().toStdString();
    dmData->Commit();
    EXPECT_EQ(value(books).toString(), QStringLiteral("1-5-1"));
}

// A bank is read, with its balance, only by who may use it, as the banks are
// listed: whoever calls the store, a user outside its group, or who may not
// see one of its accounts, reads neither the bank nor its figures, told as
// its writers tell it (the group first); a member of the group reads both.
TEST_P(BankPrivacy, ABankAndItsBalanceAreReadOnlyByWhoMayUseIt)
{
    login(OtherID, QStringLiteral("Other"), QStringLiteral("teller"));
    // This bank is open to every group, so the hidden account is the only reason to refuse it. The
    // two banks added next cover the group alone and then both reasons together.
    const int hidden = privateBank(QStringLiteral("AccountID"));
    TBankInfo theirs;
    ASSERT_TRUE(store->GetBank(bankID, theirs));
    theirs.BankID = 0;
    theirs.GroupID = OtherGroup;
    theirs.BankName = QStringLiteral("Their bank");
    ASSERT_TRUE(store->InsertBank(theirs)) << store->GetLastError().toStdString();
    // The same object is used again with its id still 0, so a further bank is added and the first
    // is not changed. Only the account and the name differ.
    theirs.AccountID = HiddenAcc;
    theirs.BankName = QStringLiteral("Their hidden bank");
    ASSERT_TRUE(store->InsertBank(theirs)) << store->GetLastError().toStdString();
    dmData->Commit();
    // The numbers rise in the order of insertion, so the lowest one with a group is the bank with
    // public accounts and the highest the one that also has the hidden account.
    const int group = value(QStringLiteral("select min(BankID) from Banks where GroupID is not null")).toInt();
    const int both = value(QStringLiteral("select max(BankID) from Banks where GroupID is not null")).toInt();
    ASSERT_NE(group, both);

    // The third bank fails on both grounds and must give the text about the group. This fixes the
    // order of the checks and keeps the name of the hidden account from a user outside the group.
    const std::tuple<const char*, int, QString> refused[] = {
        {"hidden account", hidden,
         QStringLiteral("لا يُمكن استخدام هذا البنك: الحساب [31] Hidden حساب خاص لا يحق لك الاطلاع عليه")},
        {"other group", group, QStringLiteral("لا يُمكن استخدام هذا البنك: البنك خاص بمجموعة لست من أعضائها")},
        {"other group and hidden account", both,
         QStringLiteral("لا يُمكن استخدام هذا البنك: البنك خاص بمجموعة لست من أعضائها")},
    };
    login(ClerkID, QStringLiteral("Clerk"), QStringLiteral("teller"));
    for (const auto& [what, id, text] : refused) {
        SCOPED_TRACE(what);
        TBankInfo bank;
        EXPECT_FALSE(store->GetBank(id, bank));
        EXPECT_EQ(store->GetLastError(), text);
        // A refused read must leave the object empty, so a caller that ignores the result has
        // nothing of the bank to show.
        EXPECT_TRUE(bank.BankName.isEmpty());
        double balance = 0, outgoing = 0, incoming = 0;
        EXPECT_FALSE(store->GetBankBalance(id, balance, outgoing, incoming));
        EXPECT_EQ(store->GetLastError(), text);
        qint64 units = 0, out = 0, in = 0;
        // The balance can be asked for in two forms, as amounts and as whole units. Both are
        // tried, since each is an entrance of its own to the same figures.
        EXPECT_FALSE(store->GetBankBalanceUnits(id, units, out, in));
        EXPECT_EQ(store->GetLastError(), text);
        dmData->Commit();
    }
    TBankInfo ours;
    EXPECT_TRUE(store->GetBank(bankID, ours)) << store->GetLastError().toStdString();

    // The same three banks are read by a member of the group that owns both the banks and the
    // hidden branch, so every refusal above has to turn into a success.
    login(OtherID, QStringLiteral("Other"), QStringLiteral("teller"));
    for (const auto& [what, id, text] : refused) {
        SCOPED_TRACE(what);
        TBankInfo bank;
        ASSERT_TRUE(store->GetBank(id, bank)) << store->GetLastError().toStdString();
        EXPECT_EQ(bank.BankID, id);
        qint64 units = 0, out = 0, in = 0;
        EXPECT_TRUE(store->GetBankBalanceUnits(id, units, out, in)) << store->GetLastError().toStdString();
        double balance = 0, outgoing = 0, incoming = 0;
        EXPECT_TRUE(store->GetBankBalance(id, balance, outgoing, incoming)) << store->GetLastError().toStdString();
    }
}

// A derived fixture does not inherit the instantiation of its base, so without this one the tests
// of BankPrivacy would not run on either engine.
INSTANTIATE_TEST_SUITE_P(Engines, BankPrivacy,
                         ::testing::Values(TestDatabase::Mode::Embedded, TestDatabase::Mode::Server),
                         [](const ::testing::TestParamInfo<TestDatabase::Mode>& Info) {
                             return Info.param == TestDatabase::Mode::Server ? std::string("Server")
                                                                             : std::string("Embedded");
                         });

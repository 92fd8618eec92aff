// The cheque entry dialog driven offscreen on a real database for the three
// kinds of cheque: what each posts, the suggested number, the duplicate
// refusal, the balance question, the attached document (and one that has
// gone), the checks and their messages, and the right to write.

#include "ChequesFixture.h"

#include "DatePickerInput.h"

#include "RightCheck.h"
#include "TCheque.h"
#include "TVoucher.h"
#include "TdmData.h"
#include "TfmConfig.h"
#include "Formatting.h"
#include "TfmInsertCheque.h"
#include "UserInput.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QApplication>
#include <QTest>

#include "THejriDatePicker.h"

namespace {

const QString Client = QStringLiteral("[12] Client");

class TfmInsertChequeTest : public ChequesFixture
{
protected:
    void SetUp() override
    {
        ChequesFixture::SetUp();
        // The banks as the bank editor stores them: one public with a
        // cheque book, one private to a group the clerk is not in (added by
        // a member of that group).
        bankID = addBank(QStringLiteral("Arab Bank"), -1, true, 100, 150);
        execAll({
            "insert into Users (UserID, Login, FullName, Role) values (509, 'Eleven', 'In group eleven', 'clerks')",
            "insert into UserGroups (UserID, GroupID) values (509, 11)",
        });
        conn->transaction()->commit();
        dmData->Commit();
        login(509, QStringLiteral("Eleven"));
        addBank(QStringLiteral("Private Bank"), 11, false);
        login(ClerkID, QStringLiteral("Clerk"));

        dlg = new TfmInsertCheque();
        fmInsertCheque = dlg;
    }

    void TearDown() override
    {
        delete dlg;
        ChequesFixture::TearDown();
    }

    // Prepares and shows the dialog, then picks the direction and the bank
    // as the user does.
    void start(TChequeDirection direction)
    {
        ASSERT_TRUE(dlg->ShowInsert());
        dlg->open();
        chooseFromList(dlg->cbDirection, int(direction));
        ASSERT_EQ(dlg->GetDirection(), int(direction));
        ASSERT_EQ(dlg->cbBank->count(), 1) << "the private bank is not offered";
        chooseFromList(dlg->cbBank, 0);
        ASSERT_EQ(dlg->cbBank->currentIndex(), 0);
    }

    void fill(const QString& value, const QString& details = QStringLiteral("rent"))
    {
        typeText(dlg->edValue, value);
        typeText(dlg->cbTitle, QStringLiteral("Payee"));
        typeText(dlg->edDetails, details);
        if (dlg->cbAccount->isVisible())
            typeText(dlg->cbAccount, Client);
    }

    void pressOk() { QTest::mouseClick(dlg->bbOk, Qt::LeftButton); }

    // OK refuses with exactly Text; the dialog stays open and writes nothing.
    void expectRefused(const QString& Text)
    {
        prompts->clear();
        pressOk();
        EXPECT_EQ(prompts->lastText(), Text);
        EXPECT_TRUE(dlg->isVisible());
        EXPECT_TRUE(dlg->bbOk->isEnabled());
        EXPECT_EQ(committed("select count(*) from Cheques"), QStringList{QString::number(chequesBefore)});
    }

    // The one cheque inserted last, its history and the lines of its entry.
    QString lastCheque()
    {
        return committed("select first 1 Direction, StateID, BankID, ChequeNum, AccountNo, BankName, Title, "
                         "coalesce(DebitAccID, -1), CreditAccID, ChequeValue, Details, GroupID, UserID "
                         "from Cheques order by ChequeID desc")
            .value(0);
    }
    int lastEntry()
    {
        return committed("select first 1 coalesce(EntryID, 0) from ChequeTrans order by TransID desc").value(0).toInt();
    }

    TfmInsertCheque* dlg = nullptr;
    int bankID = 0;
    int chequesBefore = 0;
};

TEST_F(TfmInsertChequeTest, EachKindPostsItsEntryWithTheSuggestedOrTypedNumber)
{
    // Outgoing: the book suggests 100 and the focus goes to the amount; the
    // empty bank cannot cover it, so the question comes and is answered yes.
    start(TChequeDirection::cdOutgoing);
    EXPECT_EQ(dlg->edChequeNo->text(), QStringLiteral("100"));
    EXPECT_EQ(dlg->cbBankName->currentText(), QStringLiteral("Arab Bank"));
    EXPECT_EQ(dlg->cbBankAccountNo->currentText(), QStringLiteral("ACC-1"));
    EXPECT_FALSE(dlg->cbBankName->isEnabled());
    EXPECT_EQ(dlg->laAccountTitle->text(), QStringLiteral("الحساب المدين (آخذ/مستفيد)"));
    fill(QStringLiteral("٢٠٠٠"));
    prompts->answerQuestion(true);
    pressOk();
    ASSERT_FALSE(dlg->isVisible()) << prompts->lastText().toStdString();
    EXPECT_EQ(prompts->recorded().back().text, TfmInsertCheque::BalanceQuestionText);
    EXPECT_EQ(lastCheque(), QStringLiteral("1|1|%1|100|ACC-1|Arab Bank|Payee|2|5|2000|rent|10|500").arg(bankID));
    EXPECT_EQ(lines(lastEntry()).size(), 2);
    EXPECT_TRUE(lines(lastEntry()).value(0).startsWith(QStringLiteral("2|2000|0|rent|")));
    EXPECT_TRUE(lines(lastEntry()).value(1).startsWith(QStringLiteral("5|0|2000|rent|")));
    EXPECT_EQ(committed("select first 1 Title, TransType from TransTitles order by EntryID desc"),
              QStringList{QStringLiteral("شيك: rent|2")});

    // Incoming: nothing suggested; the drawer's bank and account are typed
    // (Arabic-Indic digits are stored as ASCII); no question.
    start(TChequeDirection::cdIncoming);
    EXPECT_TRUE(dlg->edChequeNo->text().isEmpty());
    EXPECT_TRUE(dlg->cbBankName->isEnabled());
    EXPECT_EQ(dlg->laAccountTitle->text(), QStringLiteral("الحساب الدائن (مُعطي/كاتب الشيك)"));
    EXPECT_EQ(dlg->laEntryDate->text(), QStringLiteral("تاريخ إستلام الشيك"));
    typeText(dlg->cbBankName, QStringLiteral("Housing Bank"));
    typeText(dlg->edChequeNo, QStringLiteral("٧٧"));
    typeText(dlg->cbBankAccountNo, QStringLiteral("٥٥-9"));
    fill(QStringLiteral("300.5"));
    prompts->clear();
    pressOk();
    ASSERT_FALSE(dlg->isVisible()) << prompts->lastText().toStdString();
    EXPECT_TRUE(prompts->recorded().empty());
    EXPECT_EQ(lastCheque(), QStringLiteral("2|1|%1|77|55-9|Housing Bank|Payee|6|2|300.5|rent|10|500").arg(bankID));
    EXPECT_TRUE(lines(lastEntry()).value(0).startsWith(QStringLiteral("6|300.5|0|")));
    EXPECT_TRUE(lines(lastEntry()).value(1).startsWith(QStringLiteral("2|0|300.5|")));

    // Local outgoing: the next number of the book, no account, no entry.
    start(TChequeDirection::cdLocalOutgoing);
    EXPECT_EQ(dlg->edChequeNo->text(), QStringLiteral("101"));
    EXPECT_FALSE(dlg->cbAccount->isVisible());
    fill(QStringLiteral("50"));
    prompts->answerQuestion(true);
    pressOk();
    ASSERT_FALSE(dlg->isVisible()) << prompts->lastText().toStdString();
    EXPECT_EQ(lastCheque(), QStringLiteral("3|1|%1|101|ACC-1|Arab Bank|Payee|-1|4|50|rent|10|500").arg(bankID));
    EXPECT_EQ(lastEntry(), 0);
    EXPECT_EQ(committed("select count(*) from TransTitles"), QStringList{"2"});
}

// A due date typed and confirmed at once with a click on OK is the date
// stored, in the calendar of the settings. A text that is no date is
// refused naming its field, and that click writes nothing: the user sees
// the date kept first.
TEST_F(TfmInsertChequeTest, ADueDateTypedAndConfirmedAtOnceIsTheDateStoredOrIsRefused)
{
    struct Row { bool hijri; const char* typed; int year, month, day; };   // year 0: refused
    const Row rows[] = {{false, "5/3/2027", 2027, 3, 5}, {false, "٣١-١٢-٢٠٢٧", 2027, 12, 31},
                        {false, "31/02/2027", 0, 0, 0},  {true, "5/3/1449", 1449, 3, 5},
                        {true, "٧.١.١٤٤٩", 1449, 1, 7},  {true, "5/13/1449", 0, 0, 0}};
    int number = 70;
    for (const Row& r : rows) {
        const QString typed = QString::fromUtf8(r.typed);
        SCOPED_TRACE(r.typed);
        fmConfig->Calendar = r.hijri ? 1 : 0;
        SetHijriMode(r.hijri);
        start(TChequeDirection::cdIncoming);
        ASSERT_TRUE(QTest::qWaitForWindowActive(dlg));
        typeText(dlg->cbBankName, QStringLiteral("Housing Bank"));
        typeText(dlg->edChequeNo, QString::number(++number));
        typeText(dlg->cbBankAccountNo, QStringLiteral("55"));
        fill(QStringLiteral("10"));
        THejriDatePicker* due = dlg->deChequeDate;
        typeIntoDateEditor(r.hijri ? static_cast<QWidget*>(due->DayEdit) : static_cast<QWidget*>(due->DateEdit), typed);
        chequesBefore = committed("select count(*) from Cheques").value(0).toInt();
        prompts->clear();
        pressOk();
        if (r.year != 0) {
            ASSERT_FALSE(dlg->isVisible()) << prompts->lastText().toStdString();
            const QDate expected = calendarDay(r.hijri, r.year, r.month, r.day);
            EXPECT_EQ(committed("select first 1 cast(ChequeDate as date) from Cheques order by ChequeID desc"),
                      QStringList{expected.toString(Qt::ISODate)});
        } else {
            ASSERT_EQ(prompts->messages().size(), 1u);
            EXPECT_EQ(prompts->lastText(),
                      notADateText(QStringLiteral("تاريخ استحقاق الشيك"), typed, r.hijri));
            EXPECT_TRUE(dlg->isVisible());
            EXPECT_TRUE(dlg->bbOk->isEnabled());
            EXPECT_EQ(committed("select count(*) from Cheques"), QStringList{QString::number(chequesBefore)});
            EXPECT_EQ(due->GetDate().date(), QDate::currentDate());
            dlg->reject();
        }
    }
    SetHijriMode(false);
}

// Enter in the name on the cheque moves on to the due date, and the date
// typed at once after it, in the calendar of the settings, replaces today's.
TEST_F(TfmInsertChequeTest, TheDateTypedAfterEnterInTheNameIsTheDueDate)
{
    struct Row { bool hijri; const char* typed; int year, month, day; };
    const Row rows[] = {{false, "07/03/2027", 2027, 3, 7}, {true, "5/9/1449", 1449, 9, 5}};
    for (const Row& r : rows) {
        SCOPED_TRACE(r.typed);
        fmConfig->Calendar = r.hijri ? 1 : 0;
        SetHijriMode(r.hijri);
        start(TChequeDirection::cdIncoming);
        dlg->activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(dlg));
        typeText(dlg->edValue, QStringLiteral("10"));
        typeAhead(QStringLiteral("\nPayee\n") + QString::fromUtf8(r.typed) + QStringLiteral("\t"));
        EXPECT_EQ(dlg->cbTitle->currentText(), QStringLiteral("Payee"));
        EXPECT_EQ(dlg->deChequeDate->GetDate().date(), calendarDay(r.hijri, r.year, r.month, r.day));
        EXPECT_TRUE(prompts->messages().empty()) << prompts->lastText().toStdString();
        dlg->reject();
    }
    SetHijriMode(false);
}

TEST_F(TfmInsertChequeTest, ADuplicateIsRefusedAndAnUncoveredAmountIsAskedAbout)
{
    start(TChequeDirection::cdOutgoing);
    fill(QStringLiteral("10"));
    prompts->answerQuestion(true);
    pressOk();
    ASSERT_FALSE(dlg->isVisible());
    chequesBefore = 1;

    // The same number again, on the same bank and account.
    start(TChequeDirection::cdOutgoing);
    EXPECT_EQ(dlg->edChequeNo->text(), QStringLiteral("101"));
    typeText(dlg->edChequeNo, QStringLiteral("100"));
    fill(QStringLiteral("10"));
    expectRefused(TfmInsertCheque::DuplicateText);

    // The bank's ledger holds 10,000 and 10 is promised by the waiting
    // cheque: 9,990 is covered, 9,990.01 is asked about; "no" writes nothing.
    TVoucher voucher(dmData->IBConnection1, dmData->SQLTransaction1);
    testdb::exec(conn, QStringLiteral("update Users set CashAccID = 4 where UserID = 500"));
    conn->transaction()->commit();
    login(ClerkID, QStringLiteral("Clerk"));
    ASSERT_GT(voucher.InsertCashVoucher(QStringLiteral("deposit"), ClientID, vtReceipt, GroupID, 10000,
                                        QDateTime::currentDateTime()), 0)
        << voucher.LastError.toStdString();

    start(TChequeDirection::cdOutgoing);
    fill(QStringLiteral("9990.01"));
    prompts->clear();
    prompts->answerQuestion(false);
    pressOk();
    EXPECT_TRUE(dlg->isVisible());
    EXPECT_EQ(prompts->lastText(), TfmInsertCheque::BalanceQuestionText);
    EXPECT_EQ(committed("select count(*) from Cheques"), QStringList{"1"});

    typeText(dlg->edValue, QStringLiteral("9990"));
    prompts->clear();
    pressOk();
    EXPECT_FALSE(dlg->isVisible());
    EXPECT_TRUE(prompts->recorded().empty());
    EXPECT_EQ(committed("select count(*) from Cheques"), QStringList{"2"});

    // With its only book put away meanwhile, choosing the bank again has no
    // number to offer, and the earlier suggestion goes.
    start(TChequeDirection::cdOutgoing);
    EXPECT_EQ(dlg->edChequeNo->text(), QStringLiteral("102"));
    TCheque store(dmData->IBConnection1, dmData->SQLTransaction1);
    TBooks books;
    ASSERT_TRUE(store.GetBooks(bankID, books));
    books.first().Enabled = false;
    ASSERT_TRUE(store.UpdateBook(books.first()));
    dmData->Commit();
    prompts->clear();
    chooseFromList(dlg->cbBank, 0);
    EXPECT_EQ(prompts->lastText(), TfmInsertCheque::NoBookNumberText);
    EXPECT_TRUE(dlg->edChequeNo->text().isEmpty());
}

TEST_F(TfmInsertChequeTest, ChecksStopAtTheFirstFaultWithTheirMessage)
{
    struct Case {
        const char* name;
        std::function<void()> spoil;
        QString text;
    };
    const QList<Case> cases = {
        {"no details", [&] { typeText(dlg->edDetails, QStringLiteral("  ")); }, TfmInsertCheque::AllFieldsText},
        {"no name", [&] { typeText(dlg->cbTitle, QString()); }, TfmInsertCheque::AllFieldsText},
        {"due date beyond the days limit", [&] { dlg->deChequeDate->SetDate(QDate::currentDate().addDays(-40)); },
         QStringLiteral("لا يُمكن إدخال تاريخ أقدم من 31 يوم")},
        {"earlier date before the open date",
         [&] {
             dlg->rbOld->setChecked(true);
             dlg->deOldDate->SetDate(OpenDate.date().addDays(-1));
             fmMain->DaysLimit = 100000;
         },
         TfmInsertCheque::ClosedDateText},
        {"a hidden account typed", [&] { typeText(dlg->cbAccount, QStringLiteral("[21] Hidden")); },
         TfmInsertCheque::WrongAccountText},
        {"document without a file", [&] { dlg->cxDocument->setChecked(true); typeText(dlg->edDocumentTitle, QStringLiteral("scan")); },
         QStringLiteral("لابد من اختيار ملف")},
        {"negative", [&] { typeText(dlg->edValue, QStringLiteral("-5")); }, TVoucher::NegativeAmountText},
        {"zero", [&] { typeText(dlg->edValue, QStringLiteral("0")); }, TVoucher::ZeroAmountText},
        {"not a number", [&] { typeText(dlg->edValue, QStringLiteral("1,000")); }, TfmInsertCheque::InvalidAmountText},
        {"number with letters", [&] { typeText(dlg->edChequeNo, QStringLiteral("12a")); },
         TfmInsertCheque::InvalidNumberText},
        {"number below one", [&] { typeText(dlg->edChequeNo, QStringLiteral("-7")); },
         TfmInsertCheque::InvalidNumberText},
        // The bank's account the entry takes is named before anything is drawn.
        {"the bank's outgoing cheques account never chosen",
         [&] {
             testdb::exec(conn, QStringLiteral("update Banks set OrigAccountID = null"));
             conn->transaction()->commit();
             dmData->Commit();
         },
         QStringLiteral("لم يُحدد حساب الشيكات الصادرة في وحدة الشيكات، صفحة اﻹعدادات، البنوك، البنك \"Arab Bank\"")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        start(TChequeDirection::cdOutgoing);
        fill(QStringLiteral("10"));
        c.spoil();
        expectRefused(c.text);
        fmMain->DaysLimit = 31;
        testdb::exec(conn, QStringLiteral("update Banks set OrigAccountID = %1").arg(OrigID));
        conn->transaction()->commit();
    }

    // The details box takes no more than a journal line holds.
    start(TChequeDirection::cdOutgoing);
    typeText(dlg->edDetails, QString(210, QLatin1Char('d')));
    EXPECT_EQ(dlg->edDetails->text().size(), 200);
}

TEST_F(TfmInsertChequeTest, AnAttachedDocumentIsLinkedAndAVanishedOneStoresNothing)
{
    const QString file = db->folder() + QStringLiteral("/scan.png");
    auto writeFile = [&] {
        QFile f(file);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("not really a picture");
    };
    writeFile();

    start(TChequeDirection::cdOutgoing);
    fill(QStringLiteral("10"));
    dlg->cxDocument->setChecked(true);
    typeText(dlg->edDocumentTitle, QStringLiteral("scan"));
    prompts->answerOpenFile(file);
    QTest::mouseClick(dlg->bbSelDocument, Qt::LeftButton);
    QFile::remove(file);   // gone before the user confirms
    prompts->answerQuestion(true);
    pressOk();
    EXPECT_TRUE(dlg->isVisible());
    EXPECT_TRUE(fmErrorDlg->isVisible());
    EXPECT_TRUE(fmErrorDlg->meDetail->toPlainText().contains(QStringLiteral("الملف غير موجود")))
        << fmErrorDlg->meDetail->toPlainText().toStdString();
    fmErrorDlg->close();
    dmData->Commit();
    EXPECT_EQ(committed("select (select count(*) from Cheques) || '|' || (select count(*) from Trans) || '|' || "
                        "(select count(*) from Documents) from RDB$Database"),
              QStringList{"0|0|0"});

    // Put back, the same input goes through and both links are written.
    writeFile();
    prompts->answerQuestion(true);
    pressOk();
    ASSERT_FALSE(dlg->isVisible()) << prompts->lastText().toStdString();
    EXPECT_EQ(committed("select d.Title, (select count(*) from ChequeDocuments cd where cd.DocumentID = d.DocumentID), "
                        "(select count(*) from TransDocuments td where td.DocumentID = d.DocumentID) from Documents d"),
              QStringList{"scan|1|1"});
}

TEST_F(TfmInsertChequeTest, EnterTurnsDigitsToAsciiAsksAboutTheBalanceAndMovesOn)
{
    start(TChequeDirection::cdOutgoing);
    dlg->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(dlg));
    typeText(dlg->edChequeNo, QStringLiteral("١٢٣"));
    QTest::keyClick(dlg->edChequeNo, Qt::Key_Return);
    EXPECT_EQ(dlg->edChequeNo->text(), QStringLiteral("123"));
    EXPECT_TRUE(dlg->edValue->hasFocus()) << "the account number is the bank's own";

    typeText(dlg->edValue, QStringLiteral("٥٠"));
    prompts->clear();
    prompts->answerQuestion(false);
    QTest::keyClick(dlg->edValue, Qt::Key_Return);
    EXPECT_EQ(dlg->edValue->text(), QStringLiteral("50"));
    EXPECT_EQ(prompts->lastText(), TfmInsertCheque::BalanceQuestionText);
    EXPECT_TRUE(dlg->cbTitle->hasFocus());
    EXPECT_TRUE(dlg->isVisible()) << "Enter does not press the add button";

    // A typed code becomes the caption of an account the user may see; the
    // code of a hidden one finds nothing.
    typeText(dlg->cbAccount, QStringLiteral("12"));
    QTest::keyClick(dlg->cbAccount, Qt::Key_Return);
    EXPECT_EQ(dlg->cbAccount->currentText(), Client);
    EXPECT_EQ(dlg->laBalance->text(), QStringLiteral("0"));
    typeText(dlg->cbAccount, QStringLiteral("21"));
    QTest::keyClick(dlg->cbAccount, Qt::Key_Return);
    EXPECT_FALSE(dlg->cbAccount->currentText().contains(QStringLiteral("Hidden")));
    EXPECT_EQ(dlg->GetAccountID(), -1);
    EXPECT_TRUE(dlg->isVisible());
    EXPECT_EQ(committed("select count(*) from Cheques"), QStringList{"0"});
}

TEST_F(TfmInsertChequeTest, TheAccountsBalanceIsShownAndItsDebtSuggestedForAnIncomingCheque)
{
    // The client owes 1,234.5 after a cash payment to it.
    TVoucher voucher(dmData->IBConnection1, dmData->SQLTransaction1);
    ASSERT_GT(voucher.InsertCashVoucher(QStringLiteral("advance"), ClientID, vtPayment, GroupID, 1234.5,
                                        QDateTime::currentDateTime()), 0)
        << voucher.LastError.toStdString();

    start(TChequeDirection::cdIncoming);
    typeText(dlg->cbAccount, Client);
    EXPECT_TRUE(dlg->laBalance->isVisibleTo(dlg));
    EXPECT_EQ(dlg->laBalance->text(), QStringLiteral("1,234.50 مدين"));
    ASSERT_TRUE(dlg->bbSuggest->isVisibleTo(dlg));
    QTest::mouseClick(dlg->bbSuggest, Qt::LeftButton);
    EXPECT_EQ(dlg->edValue->text(), QStringLiteral("1234.50"));

    // For an outgoing cheque a debtor's balance suggests nothing.
    start(TChequeDirection::cdOutgoing);
    typeText(dlg->cbAccount, Client);
    EXPECT_EQ(dlg->laBalance->text(), QStringLiteral("1,234.50 مدين"));
    EXPECT_FALSE(dlg->bbSuggest->isVisibleTo(dlg));
}

// The balance appears beside the account without moving a control or
// widening the dialog, at the largest amount the program takes.
TEST_F(TfmInsertChequeTest, TheBalanceAppearsWithoutMovingTheControls)
{
    TVoucher voucher(dmData->IBConnection1, dmData->SQLTransaction1);
    ASSERT_GT(voucher.InsertCashVoucher(QStringLiteral("advance"), ClientID, vtPayment, GroupID, 70368744177663.99,
                                        QDateTime::currentDateTime()), 0)
        << voucher.LastError.toStdString();

    start(TChequeDirection::cdIncoming);
    ASSERT_TRUE(QTest::qWaitForWindowExposed(dlg));
    const auto places = [this] {
        QStringList list{QStringLiteral("%1x%2").arg(dlg->width()).arg(dlg->height())};
        for (QWidget* w : std::initializer_list<QWidget*>{dlg->cbAccount, dlg->bbSelAccount, dlg->edValue,
                                                          dlg->cbTitle, dlg->edDetails, dlg->bbOk, dlg->bbCancel}) {
            const QRect r(w->mapTo(dlg, QPoint(0, 0)), w->size());
            list << QStringLiteral("%1 %2,%3 %4x%5").arg(w->objectName()).arg(r.x()).arg(r.y()).arg(r.width()).arg(r.height());
        }
        return list;
    };
    const QStringList before = places();
    EXPECT_FALSE(dlg->laBalance->isVisible());
    typeText(dlg->cbAccount, Client);
    QApplication::processEvents();
    ASSERT_TRUE(dlg->laBalance->isVisible());
    EXPECT_EQ(dlg->laBalance->text(), QStringLiteral("70,368,744,177,663.99 مدين"));
    EXPECT_GE(dlg->laBalance->width(), dlg->laBalance->fontMetrics().horizontalAdvance(dlg->laBalance->text()));
    EXPECT_TRUE(dlg->bbSuggest->isVisible());
    EXPECT_EQ(places(), before);
}

TEST_F(TfmInsertChequeTest, AUserWithoutTheRightIsRefusedAndWithTwoGroupsChooses)
{
    // Without a group that allows postings the dialog is not shown.
    testdb::exec(conn, QStringLiteral("insert into Users (UserID, Login, FullName, Role) values (503, 'Alone', 'No group', 'clerks')"));
    conn->transaction()->commit();
    login(503, QStringLiteral("Alone"));
    EXPECT_FALSE(dlg->ShowInsert());
    fmErrorDlg->close();

    login(501, QStringLiteral("Reader"), QStringLiteral("readers"));
    start(TChequeDirection::cdOutgoing);
    fill(QStringLiteral("10"));
    expectRefused(QString::fromUtf8(NoRightText));

    testdb::exec(conn, QStringLiteral("insert into UserGroups (UserID, GroupID) values (500, 30)"));
    conn->transaction()->commit();
    login(ClerkID, QStringLiteral("Clerk"));
    start(TChequeDirection::cdOutgoing);
    EXPECT_TRUE(dlg->cbGroups->isVisibleTo(dlg));
    dlg->cbGroups->setCurrentIndex(1);
    fill(QStringLiteral("10"));
    prompts->answerQuestion(true);
    pressOk();
    ASSERT_FALSE(dlg->isVisible()) << prompts->lastText().toStdString();
    EXPECT_EQ(committed("select c.GroupID, t.GroupID from Cheques c, TransTitles t"), QStringList{"30|30"});
}

// The same on each engine.
class InsertChequeModes : public TfmInsertChequeTest, public ::testing::WithParamInterface<TestDatabase::Mode>
{
protected:
    TestDatabase::Mode mode() const override { return GetParam(); }
    void SetUp() override
    {
        ZELKAF_SKIP_WITHOUT_SERVER(GetParam());
        TfmInsertChequeTest::SetUp();
    }
};

// A bank of every group whose own account lies in a branch private to group
// 30, with 10,000 on it. The clerk, an outsider, and the administrator, who
// is not in that group, are not offered it, and no figure of it is read for
// them; a member is offered it, and the balance question asks him nothing
// up to the balance and asks one unit above it.
TEST_P(InsertChequeModes, ABankOnAPrivateAccountIsOfferedToItsGroupAloneAndOnlyItsMembersAreAsked)
{
    execAll({
        "insert into Roles (RoleName, Functions) values ('admins', 'sysadm,chq,voucher')",
        "insert into Users (UserID, Login, FullName, Role, CashAccID) values (503, 'Member', 'In both groups', 'clerks', 1)",
        "insert into Users (UserID, Login, FullName, Role) values (504, 'Chief', 'The administrator', 'admins')",
        "insert into UserGroups (UserID, GroupID) values (503, 10)",
        "insert into UserGroups (UserID, GroupID) values (503, 30)",
        "insert into UserGroups (UserID, GroupID) values (504, 10)",
    });
    conn->transaction()->commit();
    dmData->Commit();
    login(503, QStringLiteral("Member"));
    int secretBank = 0;
    {
        TCheque store(dmData->IBConnection1, dmData->SQLTransaction1);
        TBankInfo bank;
        bank.BankName = QStringLiteral("Secret Bank");
        bank.AccountID = HiddenID;
        bank.OrigAccountID = OrigID;
        bank.ReceivedAccountID = ReceivedID;
        bank.AccountNo = QStringLiteral("ACC-9");
        bank.GroupID = -1;
        ASSERT_TRUE(store.InsertBank(bank)) << store.GetLastError().toStdString();
        dmData->Commit();
        secretBank = committed("select BankID from Banks where BankName = 'Secret Bank'").value(0).toInt();
        TVoucher voucher(dmData->IBConnection1, dmData->SQLTransaction1);
        ASSERT_GT(voucher.InsertCashVoucher(QStringLiteral("deposit"), HiddenID, vtPayment, GroupID, 10000,
                                            QDateTime::currentDateTime()),
                  0)
            << voucher.LastError.toStdString();
    }
    auto offered = [this] {
        EXPECT_TRUE(dlg->ShowInsert());
        QStringList banks;
        for (int i = 0; i < dlg->cbBank->count(); ++i)
            banks << dlg->cbBank->itemText(i);
        return banks;
    };

    for (const auto& [userID, name, role] : {std::tuple{ClerkID, "Clerk", "clerks"}, std::tuple{504, "Chief", "admins"}}) {
        SCOPED_TRACE(name);
        login(userID, QString::fromLatin1(name), QString::fromLatin1(role));
        EXPECT_EQ(offered(), QStringList{QStringLiteral("Arab Bank")});
        // Nor does the cheque store read its figures for them.
        TCheque store(dmData->IBConnection1, dmData->SQLTransaction1);
        qint64 balance = -1, outgoing = -1, incoming = -1;
        EXPECT_FALSE(store.GetBankBalanceUnits(secretBank, balance, outgoing, incoming));
        EXPECT_EQ(store.GetLastError(), TCheque::BankReadText(TCheque::HiddenBankText(QStringLiteral("[21] Hidden"))));
        EXPECT_EQ(balance, -1);
        // Nor is a local cheque registered on its account.
        int entry = 0;
        EXPECT_EQ(store.InsertCheque(GroupID, secretBank, 7, QStringLiteral("ACC-9"), QStringLiteral("Payee"), 5,
                                     QDateTime::currentDateTime(), QDateTime::currentDateTime(), HiddenID, -1,
                                     TChequeDirection::cdLocalOutgoing, QStringLiteral("salary"),
                                     QStringLiteral("Secret Bank"), entry, true),
                  -1);
        EXPECT_EQ(store.GetLastError(), QStringLiteral("الحساب غير موجود أو غير متاح لك"));
    }

    login(503, QStringLiteral("Member"));
    EXPECT_EQ(offered(), (QStringList{QStringLiteral("Arab Bank"), QStringLiteral("Secret Bank")}));
    dlg->open();
    chooseFromList(dlg->cbDirection, int(TChequeDirection::cdOutgoing));
    chooseFromList(dlg->cbBank, 1);
    prompts->clear();
    typeText(dlg->edValue, QStringLiteral("10000"));
    QTest::keyClick(dlg->edValue, Qt::Key_Return);
    EXPECT_TRUE(prompts->recorded().empty()) << prompts->lastText().toStdString();
    prompts->answerQuestion(false);
    typeText(dlg->edValue, QStringLiteral("10000.01"));
    QTest::keyClick(dlg->edValue, Qt::Key_Return);
    EXPECT_EQ(prompts->lastText(), TfmInsertCheque::BalanceQuestionText);
    EXPECT_EQ(committed("select count(*) from Cheques"), QStringList{"0"});
}

INSTANTIATE_TEST_SUITE_P(Engines, InsertChequeModes,
                         ::testing::Values(TestDatabase::Mode::Embedded, TestDatabase::Mode::Server),
                         [](const ::testing::TestParamInfo<TestDatabase::Mode>& Info) {
                             return Info.param == TestDatabase::Mode::Server ? std::string("Server")
                                                                             : std::string("Embedded");
                         });

} // namespace

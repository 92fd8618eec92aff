/*
 * Drives the settings window against a test database and a settings file, through simulated typing
 * and clicks or direct calls, and checks what ends up stored. The fixture prepares committed rows,
 * an ini file, the data module with its main connection open and a main window holding rights, and
 * builds the window under test last. A saving test loads the stored state into the controls with
 * LoadConfig, changes them, saves, then reads the result back with configRow over the fixture's
 * own connection and with iniText. The data module, windows and format options are process-wide
 * globals, so TearDown has to undo them.
 */
#include "TfmConfig.h"

#include "AppPaths.h"
#include "AppTest.h"
#include "DatePickerInput.h"
#include "FbConnection.h"
#include "FbQuery.h"
#include "FbTransaction.h"
#include "FormatOptions.h"
#include "FullDisk.h"
#include "ParamList.h"
#include "Formatting.h"
#include "ScriptedPrompts.h"
#include "UserInput.h"
#include "TdmData.h"
#include "TestDatabase.h"
#include "TfmMain.h"
#include "TfmSelectDay.h"
#include "TSecurityClass.h"
#include "THejriDatePicker.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QFile>
#include <QFileInfo>
#include <QFrame>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QTabWidget>
#include <QTest>
#include <QTimer>
#include <QVariantMap>
#include <gtest/gtest.h>
#include <memory>
#include <vector>

// GoogleTest finds this overload by argument-dependent lookup, so it has to stand in the global
// namespace beside QString and not in the anonymous namespace below. With it a failed comparison
// shows readable text instead of a list of characters.
static void PrintTo(const QString& s, std::ostream* os)
{
    *os << '"' << s.toStdString() << '"';
}
// Qt::ISODate leaves out milliseconds, so two values that differ only there print alike although
// they compare unequal.
static void PrintTo(const QDateTime& d, std::ostream* os)
{
    *os << d.toString(Qt::ISODate).toStdString();
}

namespace {

// These texts are compared with what the window shows, so they must match it character by
// character. This one is a prefix when the message goes on to name the empty boxes.
const QString RequiredText = QStringLiteral("لابد من ملىء كل الخانات المطلوبة");
// Ends in a colon and a blank because the reason follows it; tests check it with startsWith or
// append the full reason themselves.
const QString SaveErrorText = QStringLiteral("حدث خطأ إثناء حفظ اﻹعدادات: ");
// The two blanks before the last word belong to the expected text, since the comparison is exact.
const QString FutureDateText = QStringLiteral("لا يُمكن اختيار تاريخ  مستقبلي");
const QString WarningCaption = QStringLiteral("تحذير");
const QString OpenDateQuestion = QStringLiteral("هذه العملية سوف تمنع إدخال معاملات أقدم من هذا التاريخ، هل أنت متأكد");
const QString DefaultNumName = QStringLiteral("رقم القيد");
const QString DefaultEntryIDName = QStringLiteral("رقم مسلسل");

using testdb::exec;

// Inverts the box the way a user does, with the space key, so the button's clicked signal is
// emitted too, which setChecked would not do. The outcome depends on the state loaded before: a
// box that starts ticked is stored as 0 after one call.
void toggle(QCheckBox* box)
{
    box->setFocus();
    QTest::keyClick(box, Qt::Key_Space);
}

// Holds two separate views of one database: conn belongs to the fixture and prepares and checks
// rows, while the connections in dm are those the window uses. Data passes between them only
// through commits, which is why the helpers commit before they return.
class TfmConfigTest : public DbTest
{
protected:
    void SetUp() override
    {
        // The base has to run first, because it supplies conn and db that the rest of this method
        // uses.
        DbTest::SetUp();
        // 501 enabled, 502 disabled, 503 enabled with an Arabic code.
        exec(conn, QStringLiteral("insert into Accounts (AccountID, ParentAccountID, AccountName, Enabled, Code, AccountType) "
                                  "values (501, 0, 'Purchases', 1, '101', 1)"));
        // Exists but is disabled, so that a test can type its code 102 and see it refused just
        // like an unknown code.
        exec(conn, QStringLiteral("insert into Accounts (AccountID, ParentAccountID, AccountName, Enabled, Code, AccountType) "
                                  "values (502, 0, 'Old sales', 0, '102', 1)"));
        exec(conn, QStringLiteral("insert into Accounts (AccountID, ParentAccountID, AccountName, Enabled, Code, AccountType) "
                                  "values (503, 0, 'Tax', 1, :Code, 1)"),
             {{QStringLiteral("Code"), QStringLiteral("ض-1")}});
        // The role name must stay the one given to TSecurityClass below and used in the update of
        // giveRights; its rights start as those of the system administrator.
        testdb::addRole(conn, QStringLiteral("admins"), QStringLiteral("sysadm"));
        // The data module works over other connections, which cannot see these rows until they are
        // committed.
        conn->transaction()->commit();

        // Must come before writeIni, which asks AppPaths where the settings file is.
        AppPaths::setForTest(db->folder());
        writeIni(QByteArray("[Settings]\nDatabase=") + db->databaseName().toUtf8()
                 + "\nshowautotrans=1\n");

        dm = std::make_unique<TdmData>();
        // Constructing the data module also sets the global dmData. The check stops the set-up
        // here if that global points at another instance.
        ASSERT_EQ(dmData, dm.get());
        // As the login leaves them: both connections know the database and
        // the saved login; only the main one is attached.
        for (FbConnection* c : {dm->IBConnection1, dm->ibcSuper}) {
            c->setDatabaseName(db->databaseName());
            c->setUserName(db->userName());
            c->setPassword(db->password());
        }
        // The administrator connection is deliberately left closed: a save has to open it, and one
        // test below checks exactly that.
        dm->IBConnection1->open();
        // A system administrator is logged in: the main window holds the
        // rights of the role.
        fmMain = new TfmMain(nullptr);
        fmMain->Security = new TSecurityClass(1, QStringLiteral("admins"), dm->sqGeneral);
        fmSelectDay = new TfmSelectDay();
        w = std::make_unique<TfmConfig>();
        // The global only borrows the window; w keeps the ownership and destroys it in TearDown.
        fmConfig = w.get();
    }

    // Takes things down in the reverse order of their use: the window under test, then the main
    // window and the date dialog, then the data module they work with, and the database of the
    // base class at the very end.
    void TearDown() override
    {
        w.reset();
        delete fmMain;
        fmMain = nullptr;
        delete fmSelectDay;
        fmSelectDay = nullptr;
        dm.reset();
        AppPaths::setForTest(QString());
        // Loading a list with Calender=1 switches the whole process to Hijri dates, and a save may
        // change how decimals show. Without these two resets the next test would format its dates
        // and amounts by the settings of this one.
        SetHijriMode(false);
        CurrentFormatOptions() = FormatOptions();
        DbTest::TearDown();
    }

    // Replaces the whole file, so keys from an earlier call are gone. The ASSERT leaves only this
    // helper, not the calling test, which would go on after recording the failure.
    void writeIni(const QByteArray& content)
    {
        QFile f(AppPaths::iniFile());
        ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write(content);
    }

    // Reads the file afresh at each call, so it shows what was really written and not what the
    // window remembers. A file that cannot be opened gives an empty text and no failure.
    QString iniText() const
    {
        QFile f(AppPaths::iniFile());
        if (!f.open(QIODevice::ReadOnly))
            return QString();
        return QString::fromUtf8(f.readAll());
    }

    // Leaves exactly one row, with ID 1, whatever Config held before. The columns not listed here,
    // such as the cheque and cash accounts, get the database's defaults, so a test that needs them
    // updates the row afterwards. The Enabled value of -1 loads as a ticked box.
    void setConfigRow(const QString& paramList, const QVariant& openDate = QVariant())
    {
        exec(conn, QStringLiteral("delete from Config"));
        exec(conn, QStringLiteral("insert into Config (ID, Title, Unit, UnitName, Enabled, OpenDate, ParamList) "
                                  "values (1, 'Org', 'LYD', 'Dinar', -1, :OpenDate, :ParamList)"),
             {{QStringLiteral("OpenDate"), openDate}, {QStringLiteral("ParamList"), paramList}});
        // Without the commit the window's own connection would not see the new row, and its later
        // update could run into this open transaction.
        conn->transaction()->commit();
    }

    // Column values of the committed Config rows, read on the fixture's own
    // connection.
    QVariantMap configRow(int* rowCount = nullptr)
    {
        // Ends whatever transaction the fixture still has open, so that the select runs in a new
        // one and sees what the window has committed since.
        conn->transaction()->commit();
        FbQuery q(conn);
        q.setSql(QStringLiteral("select * from Config"));
        q.open();
        if (rowCount)
            *rowCount = q.recordCount();
        // Column names become upper-case keys, hence row.value("PARAMLIST") in the tests. With an
        // empty table the map stays empty, and a missing key reads as a null value or 0, so a test
        // that must tell "no row" from "null column" asks for rowCount too.
        QVariantMap row;
        if (!q.isEmpty()) {
            for (int i = 0; i < q.fieldCount(); ++i)
                row.insert(q.fieldName(i).toUpper(), q.field(i).value());
        }
        // Leaves no read transaction open between calls, which could otherwise stand in the way of
        // a later table change.
        conn->transaction()->commit();
        return row;
    }

    // Needed before a test checks isVisible or clicks as a user would: children of a window that
    // was not shown report themselves as invisible. Tests that only set values and call the slots
    // directly do without it.
    void showWindow(TfmConfig* window)
    {
        window->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(window));
    }

    // The single-date dialog, when it opens, gets Date typed and is closed
    // with its select button.
    void pickDayWhenAsked(const QDate& date)
    {
        // Has to be called before the click that opens the dialog, because that click returns only
        // after the dialog is done. The zero timer fires inside the dialog's event loop and works
        // it from there. The date is captured by value, since this method has long returned by
        // then; 1 March 2020 is typed as 01032020.
        QTimer::singleShot(0, [date] {
            ASSERT_TRUE(fmSelectDay->isVisible());
            typeDate(fmSelectDay->deDay->DateEdit, date.toString(QStringLiteral("ddMMyyyy")));
            QTest::mouseClick(fmSelectDay->bbSelect, Qt::LeftButton);
        });
    }

    // Expected dates are built from the server's clock, because the window takes its limits and
    // its default open date from there and not from the machine running the test.
    QDateTime serverNow() { return dm->GetServerTime(); }

    // The logged-in user's role now holds these rights.
    void giveRights(const QString& functions)
    {
        // Takes function codes separated by blanks, such as "chqadm docadm", and replaces the
        // previous ones. The window is not told of the change: its pages follow the new rights
        // only after the next LoadConfig.
        exec(conn, QStringLiteral("update Roles set Functions = :F where RoleName = 'admins'"),
             {{QStringLiteral("F"), functions}});
        conn->transaction()->commit();
        // The update was made on the fixture's connection. Ending the data module's own
        // transaction lets LoadRights read the new value instead of an older view of the role.
        dm->Commit();
        fmMain->Security->LoadRights(dm->sqGeneral);
    }

    // Declared before w, so that the window would be destroyed first even without the explicit
    // resets in TearDown.
    std::unique_ptr<TdmData> dm;
    std::unique_ptr<TfmConfig> w;
    // Stands in for the message, question and file dialogs: answers are queued before the click
    // that needs them, and what was shown is recorded for checking afterwards. Without it a save
    // that reports an error would wait for a user.
    ScopedScriptedPrompts prompts;
};

} // namespace

// Starts with no Config row at all, fills the pages by hand, saves, and compares three results:
// the stored columns, the exact parameter list, and what a second window loads from them.
TEST_F(TfmConfigTest, SaveInsertsTheMissingRowAndTheParameterListRoundTrips)
{
    // A missing row is not a failure: LoadConfig returns true and the controls show their
    // defaults, which the save then inserts as row 1.
    ASSERT_TRUE(w->LoadConfig()) << w->LastError.toStdString();
    int rows = -1;
    configRow(&rows);
    ASSERT_EQ(rows, 0);
    showWindow(w.get());

    // Texts with a blank, a comma, a quote and Arabic letters.
    const QString title = QStringLiteral("مؤسسة \"النور\", فرع 2");
    const QString numName = QStringLiteral("رقم \"القيد\", الأول");
    const QString entryIDName = QStringLiteral("الرقم الثاني");
    const QString base = QStringLiteral("/srv/وثائق 1,\"a\"");

    w->PageControl1->setCurrentWidget(w->tsMain);
    typeText(w->edTitle, title);
    typeText(w->edUnit, QStringLiteral("LYD"));
    typeText(w->edUnitName, QStringLiteral("دينار ليبي"));
    typeText(w->meDescription, QStringLiteral("سطر, \"ثاني\""));
    // The box starts ticked, so one toggle unticks it and the column is expected to hold 0.
    toggle(w->cxEnabled);
    typeIntoSpin(w->sePrecision, QStringLiteral("3"));
    typeIntoSpin(w->seDaydsLimit, QStringLiteral("10"));
    chooseFromList(w->cbCalendar, 1);

    w->PageControl1->setCurrentWidget(w->tsAccounting);
    typeIntoSpin(w->seAllowedHours, QStringLiteral("5"));
    chooseFromList(w->cbTransNumType, 1);
    typeText(w->edNumName, numName);
    typeText(w->edEntryIDName, entryIDName);

    w->PageControl1->setCurrentWidget(w->tsCheques);
    typeText(w->edOrigChequesAccID, QStringLiteral("101"));
    // Typing an empty text clears the box. The boxes cleared here and on the stock page test how a
    // save stores "nothing entered".
    typeText(w->edRecChequesAccID, QString());

    w->PageControl1->setCurrentWidget(w->tsStock);
    typeText(w->edTax, QStringLiteral("5.5"));
    typeText(w->edTaxAccountID, QStringLiteral("ض-1"));
    typeText(w->edSalesAccountID, QString());
    typeText(w->edCashAccountID, QString());
    typeText(w->edPurchAccountID, QStringLiteral("101"));
    typeText(w->edSalesStockID, QString());
    // Entry 4 is the only rule that shows and enables the bill limit, so it must be chosen before
    // the limit is typed.
    chooseFromList(w->cbResetBillID, 4);
    typeIntoSpin(w->seBillLimit, QStringLiteral("500"));

    w->PageControl1->setCurrentWidget(w->TabSheet1);
    // The caption's first line ends in no blank (Qt drops the first letter of
    // a right-to-left line that does) and is drawn whole.
    EXPECT_EQ(w->laAttachmentBaseName->text(), QStringLiteral("بادئة إسم\nقاعدة بيانات الوثائق"));
    EXPECT_GE(w->laAttachmentBaseName->width(),
              w->laAttachmentBaseName->fontMetrics().horizontalAdvance(QStringLiteral("قاعدة بيانات الوثائق")));
    typeText(w->edAttachmentBaseName, base);

    prompts->strictMessages = true;
    QTest::mouseClick(w->bbSave, Qt::LeftButton);
    EXPECT_EQ(w->result(), QDialog::Accepted);
    EXPECT_FALSE(w->isVisible());

    const QVariantMap row = configRow(&rows);
    ASSERT_EQ(rows, 1);
    EXPECT_EQ(row.value("ID").toInt(), 1);
    EXPECT_EQ(row.value("TITLE").toString(), title);
    EXPECT_EQ(row.value("UNIT").toString(), QStringLiteral("LYD"));
    EXPECT_EQ(row.value("UNITNAME").toString(), QStringLiteral("دينار ليبي"));
    EXPECT_EQ(row.value("DESCRIPTION").toString(), QStringLiteral("سطر, \"ثاني\""));
    EXPECT_EQ(row.value("ENABLED").toInt(), 0);   // entry allowed until unticked
    EXPECT_EQ(row.value("ORIGCHEQUESACCID").toInt(), 501);
    // An empty box (code "0") names no account: NULL, as the database's
    // key to the accounts takes it.
    EXPECT_TRUE(row.value("RECCHEQUESACCID").isNull());
    EXPECT_TRUE(row.value("SALESACCOUNTID").isNull());
    EXPECT_TRUE(row.value("CASHACCOUNTID").isNull());
    // No open date had been loaded or chosen.
    EXPECT_TRUE(row.value("OPENDATE").isNull());
    // The whole list is compared, so the order of the entries counts too. Account codes are stored
    // as ids: 101 becomes 501 and ض-1 becomes 503. An entry whose value holds a blank, comma or
    // quote is quoted as a whole, name included, with inner quotes doubled, while Tax=5.5 stays
    // bare. The first stock type is stored as PricedStock=1, not as its list index 0.
    EXPECT_EQ(row.value("PARAMLIST").toString(),
              QStringLiteral("PurchaseAccountID=501,SalesStockID=1,Tax=5.5,TaxAccountID=503,AllowedHours=5,"
                             "Precision=3,TransNumType=1,PricedStock=1,EntryIDVisible=1,DaysLimit=10,"
                             "\"NumName=رقم \"\"القيد\"\", الأول\",\"EntryIDName=الرقم الثاني\","
                             "ResetBillID=4,ResetBillIDLimit=500,Calender=1,"
                             "\"AttachmentBaseName=/srv/وثائق 1,\"\"a\"\"\""));
    // The list's two accounts again in the columns the keys hold.
    EXPECT_EQ(row.value("PURCHASEACCOUNTID").toInt(), 501);
    EXPECT_EQ(row.value("TAXACCOUNTID").toInt(), 503);
    // The boxes the save filled in.
    EXPECT_EQ(w->edSalesStockID->text(), QStringLiteral("1"));
    EXPECT_EQ(w->edRecChequesAccID->text(), QString());   // reloaded: no account -1

    // A fresh window reads every value back whole.
    TfmConfig other;
    ASSERT_TRUE(other.LoadConfig()) << other.LastError.toStdString();
    EXPECT_EQ(other.edTitle->text(), title);
    EXPECT_EQ(other.edNumName->text(), numName);
    EXPECT_EQ(other.edEntryIDName->text(), entryIDName);
    EXPECT_EQ(other.edAttachmentBaseName->text(), base);
    EXPECT_EQ(other.edPurchAccountID->text(), QStringLiteral("101"));
    EXPECT_EQ(other.edTaxAccountID->text(), QStringLiteral("ض-1"));
    EXPECT_EQ(other.edOrigChequesAccID->text(), QStringLiteral("101"));
    EXPECT_EQ(other.edCashAccountID->text(), QString());
    EXPECT_EQ(other.edTax->text(), QStringLiteral("5.5"));
    EXPECT_EQ(other.edSalesStockID->text(), QStringLiteral("1"));
    EXPECT_EQ(other.seAllowedHours->value(), 5);
    EXPECT_EQ(other.sePrecision->value(), 3);
    EXPECT_EQ(other.seDaydsLimit->value(), 10);
    EXPECT_EQ(other.cbTransNumType->currentIndex(), 1);
    EXPECT_FALSE(other.cxEnabled->isChecked());
    EXPECT_EQ(other.ResetBillID, 4);
    EXPECT_EQ(other.ResetBillIDLimit, 500);
    EXPECT_EQ(other.seBillLimit->value(), 500);
    // This second window is not shown, so isVisible would be false for each of its controls.
    // isHidden tells whether the control itself was hidden, which is what the loaded rule decides.
    EXPECT_FALSE(other.seBillLimit->isHidden());
    EXPECT_TRUE(other.IsHijri());
    // The calendar is not only a property of the window: loading it also sets the process-wide
    // format options that FormatDate and the date controls depend on.
    EXPECT_TRUE(CurrentFormatOptions().HijriMode);
    EXPECT_TRUE(other.EntryIDVisible);
    EXPECT_EQ(other.cbStockType->currentIndex(), 0);
    // The open date was empty: 1 January of the year before the server's.
    EXPECT_EQ(other.OpenDate, QDateTime(QDate(serverNow().date().year() - 1, 1, 1), QTime(0, 0)));
}

// An empty account box is no account, even where an account is coded "0":
// saved as none, and none read back, whatever was stored for it.
TEST_F(TfmConfigTest, AnEmptyAccountBoxIsSavedAsNoAccountEvenBesideAnAccountCodedZero)
{
    // If an empty box were looked up as code "0", it would find this account and 504 would be
    // stored instead of null.
    exec(conn, QStringLiteral("insert into Accounts (AccountID, ParentAccountID, AccountName, Enabled, Code, AccountType) "
                              "values (504, 0, 'Zero', 1, '0', 1)"));
    setConfigRow(QStringLiteral("PurchaseAccountID=501,TaxAccountID=-1"));
    // Fills the four columns first, so that clearing the boxes is a real change and a save that
    // skipped empty boxes would leave 501 behind.
    exec(conn, QStringLiteral("update Config set RecChequesAccID = 501, OrigChequesAccID = 501, SalesAccountID = 501, "
                              "CashAccountID = 501"));
    conn->transaction()->commit();
    ASSERT_TRUE(w->LoadConfig()) << w->LastError.toStdString();
    showWindow(w.get());
    for (QLineEdit* box : {w->edRecChequesAccID, w->edOrigChequesAccID, w->edSalesAccountID, w->edCashAccountID}) {
        EXPECT_EQ(box->text(), QStringLiteral("101"));
        // Brings the page that holds the box to the front before typing. Two of the boxes are on
        // the cheques page; the other two fall through to the stock page.
        w->PageControl1->setCurrentWidget(w->tsCheques->isAncestorOf(box) ? w->tsCheques : w->tsStock);
        typeText(box, QString());
    }
    prompts->strictMessages = true;
    QTest::mouseClick(w->bbSave, Qt::LeftButton);
    EXPECT_EQ(w->result(), QDialog::Accepted);
    const QVariantMap row = configRow();
    for (const char* column : {"RECCHEQUESACCID", "ORIGCHEQUESACCID", "SALESACCOUNTID", "CASHACCOUNTID"})
        EXPECT_TRUE(row.value(column).isNull()) << column;

    // Nothing stored reads as no account too.
    exec(conn, QStringLiteral("update Config set RecChequesAccID = null, SalesAccountID = null"));
    conn->transaction()->commit();
    TfmConfig other;
    ASSERT_TRUE(other.LoadConfig()) << other.LastError.toStdString();
    EXPECT_EQ(other.edRecChequesAccID->text(), QString());
    EXPECT_EQ(other.edSalesAccountID->text(), QString());
}

// Covers the other half of saving: an existing row is updated and not added to, and options that
// belong to this machine go to the ini file. Values that were not touched on screen must survive
// in both places.
TEST_F(TfmConfigTest, SaveUpdatesTheExistingRowAndWritesTheLocalOptionsToTheIniFile)
{
    setConfigRow(QStringLiteral("PurchaseAccountID=-1,TaxAccountID=-1"), QDateTime(QDate(2020, 3, 1), QTime(0, 0)));
    // A byte-order mark before the first section.
    writeIni(QByteArray("\xEF\xBB\xBF[Settings]\nDatabase=host:/data/books.fdb\nshowautotrans=1\nAutoReport=1\n"));
    ASSERT_TRUE(w->LoadConfig()) << w->LastError.toStdString();
    EXPECT_TRUE(w->cxAutoReport->isChecked());
    EXPECT_FALSE(w->cxAutoPrintBill->isChecked());
    // Whole amounts show their decimals unless the ini turns it off.
    EXPECT_TRUE(w->cxAlwaysDisplayZero->isChecked());
    // The file has no Embedded key yet, which reads as the first kind; choosing the second one
    // below is stored as Embedded=1.
    EXPECT_EQ(w->cbDatabaseType->currentIndex(), 0);
    // The engine kinds in Arabic, as the login form names them.
    EXPECT_EQ(w->cbDatabaseType->itemText(0), QStringLiteral("عميل ومخدم"));
    EXPECT_EQ(w->cbDatabaseType->itemText(1), QStringLiteral("قاعدة بيانات مدمجة"));
    // Host and extension dropped, "Attachments" appended.
    EXPECT_EQ(w->edAttachmentBaseName->text(), QStringLiteral("/data/booksAttachments"));
    EXPECT_EQ(w->OpenDate, QDateTime(QDate(2020, 3, 1), QTime(0, 0)));
    EXPECT_EQ(w->edOpenDate->text(), FormatDate(QDate(2020, 3, 1)));
    showWindow(w.get());

    w->PageControl1->setCurrentWidget(w->tsMain);
    chooseFromList(w->cbDatabaseType, 1);
    toggle(w->cxAlwaysDisplayZero);
    w->PageControl1->setCurrentWidget(w->tsAccounting);
    // Loaded as ticked from AutoReport=1, so the toggle must write AutoReport=0. The two bill
    // options further down start unticked and go the other way.
    toggle(w->cxAutoReport);
    w->PageControl1->setCurrentWidget(w->tsStock);
    typeText(w->edPrinterPort, QStringLiteral("COM 3"));
    toggle(w->cxAutoPrintBill);
    toggle(w->cxAutoDisplayBill);
    QTest::mouseClick(w->bbSave, Qt::LeftButton);
    ASSERT_EQ(w->result(), QDialog::Accepted);

    int rows = -1;
    const QVariantMap row = configRow(&rows);
    EXPECT_EQ(rows, 1);
    EXPECT_EQ(row.value("TITLE").toString(), QStringLiteral("Org"));
    EXPECT_EQ(row.value("ENABLED").toInt(), -1);
    EXPECT_EQ(row.value("OPENDATE").toDateTime(), QDateTime(QDate(2020, 3, 1), QTime(0, 0)));

    const QString ini = iniText();
    EXPECT_FALSE(ini.startsWith(QChar(0xFEFF)));
    // The first two entries are not edited in this test and show that a save keeps keys it found
    // in the file; the others come from the controls changed above.
    for (const char* line : {"Database=host:/data/books.fdb", "showautotrans=1", "PrinterPort=COM 3",
                             "AutoPrintBill=1", "AutoReport=0", "Embedded=1", "AutoDisplayBill=1",
                             "DisplayZero=0"})
        EXPECT_TRUE(ini.contains(QString::fromLatin1(line))) << line << " in\n" << ini.toStdString();
    // The file began with a byte-order mark. Taken as part of the first line, the mark would hide
    // the section header, and the save would add a second [Settings] section.
    EXPECT_EQ(ini.count(QStringLiteral("[Settings]")), 1);

    EXPECT_TRUE(w->AutoDisplayBill);
    EXPECT_FALSE(CurrentFormatOptions().AlwaysDisplayZero);

    TfmConfig other;
    ASSERT_TRUE(other.LoadConfig()) << other.LastError.toStdString();
    EXPECT_EQ(other.edPrinterPort->text(), QStringLiteral("COM 3"));
    EXPECT_TRUE(other.cxAutoPrintBill->isChecked());
    EXPECT_FALSE(other.cxAutoReport->isChecked());
    EXPECT_TRUE(other.cxAutoDisplayBill->isChecked());
    EXPECT_TRUE(other.AutoDisplayBill);
    EXPECT_FALSE(other.AlwaysDisplayZero());
    EXPECT_EQ(other.cbDatabaseType->currentIndex(), 1);
}

// Runs one saving round for each set of rights. All pages are changed each time, and each stored
// value is expected to be new only where the rights cover its page, and otherwise to keep the
// value set up at the start of the round.
TEST_F(TfmConfigTest, EachAdministratorSavesOnlyThePagesOfTheirModules)
{
    struct Case {
        const char* functions;
        bool general, accounting, cheques, stock;   // the pages whose changes are stored
    };
    // Only the codes ending in "adm" open a page here: "acc" and "chq" in the last row open
    // neither accounting nor cheques, and "docadm" adds nothing to "chqadm". The system
    // administrator's code opens all four groups.
    const std::vector<Case> cases = {
        {"sysadm", true, true, true, true},
        {"accadm", false, true, false, false},
        {"chqadm docadm", false, false, true, false},
        {"saladm", false, false, false, true},
        {"stkadm acc chq", false, false, false, true},
    };
    const QDateTime openDate(QDate(2020, 3, 1), QTime(0, 0));
    const QDateTime newOpenDate(QDate(2021, 1, 1), QTime(0, 0));
    for (const Case& c : cases) {
        SCOPED_TRACE(c.functions);
        // The previous round may have saved its changes, so row and file are set up anew. The
        // starting values differ from those set below, so that old and new can be told apart.
        setConfigRow(QStringLiteral("PurchaseAccountID=-1,TaxAccountID=-1,AllowedHours=2,Tax=5,"
                                    "AttachmentBaseName=/data/Attachments"), openDate);
        writeIni(QByteArray("[Settings]\nDatabase=") + db->databaseName().toUtf8() + "\n");
        giveRights(QString::fromLatin1(c.functions));
        ASSERT_TRUE(w->LoadConfig()) << w->LastError.toStdString();
        EXPECT_EQ(w->tsMain->isEnabled(), c.general);
        EXPECT_EQ(w->TabSheet1->isEnabled(), c.general);
        EXPECT_EQ(w->tsAccounting->isEnabled(), c.accounting);
        EXPECT_EQ(w->tsCheques->isEnabled(), c.cheques);
        EXPECT_EQ(w->tsStock->isEnabled(), c.stock);

        // Every page changed, as a window that ignored its disabled pages would.
        w->edTitle->setText(QStringLiteral("Changed"));
        w->cxEnabled->setChecked(false);
        w->OpenDate = newOpenDate;
        // Values are set directly and the save slot is called without a click, because disabled
        // controls take no input. That way the save itself has to leave out the pages, not just
        // the disabled controls.
        w->cbDatabaseType->setCurrentIndex(1);
        w->edAttachmentBaseName->setText(QStringLiteral("/other/Attachments"));
        w->seAllowedHours->setValue(7);
        w->edRecChequesAccID->setText(QStringLiteral("101"));
        w->edTax->setText(QStringLiteral("16"));
        w->edPrinterPort->setText(QStringLiteral("COM 3"));
        prompts->clear();
        w->bbSaveClick();
        ASSERT_EQ(w->result(), QDialog::Accepted) << prompts->lastText().toStdString();

        const QVariantMap row = configRow();
        const ParamList params = ParamList::fromCommaText(row.value("PARAMLIST").toString());
        EXPECT_EQ(row.value("TITLE").toString() == QLatin1String("Changed"), c.general);
        EXPECT_EQ(row.value("ENABLED").toInt(), c.general ? 0 : -1);
        EXPECT_EQ(row.value("OPENDATE").toDateTime(), c.general ? newOpenDate : openDate);
        EXPECT_EQ(params.value(QStringLiteral("AttachmentBaseName")),
                  c.general ? QStringLiteral("/other/Attachments") : QStringLiteral("/data/Attachments"));
        EXPECT_EQ(params.value(QStringLiteral("AllowedHours")), c.accounting ? QStringLiteral("7") : QStringLiteral("2"));
        EXPECT_EQ(row.value("RECCHEQUESACCID").toInt() == 501, c.cheques);
        EXPECT_EQ(params.value(QStringLiteral("Tax")), c.stock ? QStringLiteral("16") : QStringLiteral("5"));
        // Not in the list set up above, yet expected in each case: the save writes the default of
        // 2 even for users who may not change that page.
        EXPECT_EQ(params.value(QStringLiteral("Precision")), QStringLiteral("2"));
        const QString ini = iniText();
        EXPECT_EQ(ini.contains(QStringLiteral("Embedded=1")), c.general);
        EXPECT_EQ(ini.contains(QStringLiteral("PrinterPort=COM 3")), c.stock);
        // The window is used again in the next round. Clearing the result makes sure that an
        // Accepted seen there comes from that round's own save.
        w->setResult(0);
    }
}

// The rights include plain module codes and docadm, none of which opens a page of this window. The
// row is compared as a whole before and after, so a change in any column would show.
TEST_F(TfmConfigTest, AUserWhoAdministersNothingSavesNothing)
{
    setConfigRow(QStringLiteral("PurchaseAccountID=-1,TaxAccountID=-1"));
    const QVariantMap before = configRow();
    giveRights(QStringLiteral("acc chq stk sal doc docadm"));
    ASSERT_TRUE(w->LoadConfig()) << w->LastError.toStdString();
    EXPECT_FALSE(w->bbSave->isEnabled());
    w->edTitle->setText(QStringLiteral("Changed"));
    // A click on the disabled button would do nothing, so the slot is called directly to show that
    // it checks the rights by itself and reports the refusal.
    w->bbSaveClick();
    EXPECT_EQ(prompts->lastText(), QStringLiteral("ليس لديك صلاحية للقيام بهذه العملية"));
    EXPECT_NE(w->result(), QDialog::Accepted);
    EXPECT_EQ(configRow(), before);

    // The logo is stored at once: it needs the system administrator too.
    prompts->clear();
    w->bbLogoClick();
    ASSERT_EQ(prompts->recorded().size(), 1u);
    EXPECT_EQ(prompts->lastText(), QStringLiteral("ليس لديك صلاحية للقيام بهذه العملية"));
}

// An older release's list may name a purchases' account that is no longer
// there. An administrator who may not save the stock page keeps that list as
// it is, and his save goes through: the account's column holds none.
TEST_F(TfmConfigTest, ASaveThatKeepsAListedAccountNoLongerThereStoresItsColumnAsNone)
{
    // No account has the id 999, while 503 exists. The list may carry the first as plain text, but
    // the account column can only take an existing id or null, so the two ids must come out
    // differently.
    setConfigRow(QStringLiteral("PurchaseAccountID=999,TaxAccountID=503"));
    giveRights(QStringLiteral("accadm"));
    ASSERT_TRUE(w->LoadConfig()) << w->LastError.toStdString();
    // Changes a value on the one page this user may save, so the list is rewritten while the stock
    // entries in it have to be carried over.
    w->seAllowedHours->setValue(7);
    prompts->clear();
    w->bbSaveClick();
    ASSERT_EQ(w->result(), QDialog::Accepted) << prompts->lastText().toStdString();
    const QVariantMap row = configRow();
    const ParamList params = ParamList::fromCommaText(row.value("PARAMLIST").toString());
    EXPECT_EQ(params.value(QStringLiteral("PurchaseAccountID")), QStringLiteral("999"));
    EXPECT_EQ(params.value(QStringLiteral("AllowedHours")), QStringLiteral("7"));
    EXPECT_TRUE(row.value("PURCHASEACCOUNTID").isNull());
    EXPECT_EQ(row.value("TAXACCOUNTID").toInt(), 503);
}

TEST_F(TfmConfigTest, ARowWithOnlyTheTwoAccountIdsShowsTheDefaults)
{
    // Other values first, so that the defaults cannot be left-overs.
    setConfigRow(QStringLiteral("PurchaseAccountID=501,TaxAccountID=-1,SalesStockID=4,Tax=7,AllowedHours=9,"
                                "DaysLimit=5,Precision=4,TransNumType=1,PricedStock=0,EntryIDVisible=0,"
                                "NumName=n,EntryIDName=e,ResetBillIDLimit=70"));
    ASSERT_TRUE(w->LoadConfig()) << w->LastError.toStdString();
    ASSERT_EQ(w->seAllowedHours->value(), 9);
    ASSERT_TRUE(w->paStockAccounts->isHidden());
    ASSERT_TRUE(w->edEntryIDName->isHidden());

    // The same window loads again with nearly all keys gone. Each control must go back to its
    // default and not keep what the first load put there, such as the 9 in the allowed hours.
    setConfigRow(QStringLiteral("PurchaseAccountID=501,TaxAccountID=-1"));
    ASSERT_TRUE(w->LoadConfig()) << w->LastError.toStdString();
    EXPECT_EQ(w->edPurchAccountID->text(), QStringLiteral("101"));
    EXPECT_EQ(w->edTaxAccountID->text(), QString());
    // A missing stock id loads as an empty box; the default stock 1 is filled in only by a save.
    EXPECT_EQ(w->edSalesStockID->text(), QString());
    EXPECT_EQ(w->edTax->text(), QString());
    EXPECT_EQ(w->seAllowedHours->value(), 2);
    EXPECT_EQ(w->seDaydsLimit->value(), 31);
    EXPECT_EQ(w->sePrecision->value(), 2);
    EXPECT_EQ(w->cbTransNumType->currentIndex(), 0);
    EXPECT_EQ(w->cbStockType->currentIndex(), 0);
    EXPECT_FALSE(w->paStockAccounts->isHidden());
    EXPECT_TRUE(w->cxEntryIDVisible->isChecked());
    EXPECT_TRUE(w->EntryIDVisible);
    EXPECT_FALSE(w->edEntryIDName->isHidden());
    EXPECT_EQ(w->ResetBillID, 0);
    EXPECT_EQ(w->ResetBillIDLimit, 1000);
    EXPECT_TRUE(w->seBillLimit->isHidden());
    EXPECT_FALSE(w->IsHijri());
    EXPECT_EQ(w->Calendar, 0);
    EXPECT_EQ(w->edNumName->text(), DefaultNumName);
    EXPECT_EQ(w->edEntryIDName->text(), DefaultEntryIDName);
    EXPECT_TRUE(w->cxEnabled->isChecked());
}

// One load must report all the bad entries together in LastError, show defaults for them and still
// read the good ones. The same window is loaded again and again, so values left from the first
// load would be noticed.
TEST_F(TfmConfigTest, ABadValueIsReportedWithoutThrowingAndLeavesTheDefault)
{
    // A first load with good values, so that defaults can be told from
    // leftovers.
    setConfigRow(QStringLiteral("PurchaseAccountID=501,TaxAccountID=503,AllowedHours=9,ResetBillID=2,"
                                "ResetBillIDLimit=70,Calender=1"));
    ASSERT_TRUE(w->LoadConfig()) << w->LastError.toStdString();
    ASSERT_EQ(w->seAllowedHours->value(), 9);
    ASSERT_EQ(w->ResetBillID, 2);

    struct Case {
        QString params;
        QStringList reported;   // fragments of LastError
    };
    // ResetBillID=9 is a number but outside the choices 0 to 4, so it counts as bad too. Its
    // fragment ends in a colon because plain "ResetBillID" would also match the report about
    // ResetBillIDLimit. Calender=1 comes last in each list, which shows that reading goes on after
    // a bad entry.
    const Case cases[] = {
        {QStringLiteral("PurchaseAccountID=abc,TaxAccountID=503,AllowedHours=x,ResetBillID=9,ResetBillIDLimit=z,Calender=1"),
         {QStringLiteral("PurchaseAccountID"), QStringLiteral("\"abc\""), QStringLiteral("AllowedHours"),
          QStringLiteral("ResetBillID:"), QStringLiteral("ResetBillIDLimit")}},
        // The two account ids are required.
        {QStringLiteral("PurchaseAccountID=501,AllowedHours=x,Calender=1"),
         {QStringLiteral("TaxAccountID"), QStringLiteral("AllowedHours")}},
        {QStringLiteral("Calender=1"), {QStringLiteral("PurchaseAccountID"), QStringLiteral("TaxAccountID")}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.params.toStdString());
        setConfigRow(c.params);
        // Starts as true, so the check for false below also fails if LoadConfig throws before it
        // can return anything.
        bool ok = true;
        EXPECT_NO_THROW(ok = w->LoadConfig());
        EXPECT_FALSE(ok);
        for (const QString& fragment : c.reported)
            EXPECT_TRUE(w->LastError.contains(fragment)) << fragment.toStdString() << " not in " << w->LastError.toStdString();
        // The bad or missing values show their defaults; the good ones are read.
        EXPECT_EQ(w->seAllowedHours->value(), 2);
        EXPECT_EQ(w->ResetBillID, 0);
        EXPECT_EQ(w->cbResetBillID->currentIndex(), 0);
        EXPECT_EQ(w->ResetBillIDLimit, 1000);
        EXPECT_TRUE(w->IsHijri());
        EXPECT_EQ(w->edTitle->text(), QStringLiteral("Org"));
    }
    // Checked after the loop, so these two describe the last case, where both account ids are
    // missing from the list.
    EXPECT_EQ(w->edPurchAccountID->text(), QString());
    EXPECT_EQ(w->edTaxAccountID->text(), QString());
}

TEST_F(TfmConfigTest, ADatabaseFailureIsReportedAndTheIniOptionsAreStillRead)
{
    writeIni(QByteArray("[Settings]\nAutoDisplayBill=1\n"));
    // Makes the reading of the Config row fail, while the ini file needs no database and must
    // still be read.
    dm->IBConnection1->close();
    bool ok = true;
    EXPECT_NO_THROW(ok = w->LoadConfig());
    EXPECT_FALSE(ok);
    EXPECT_FALSE(w->LastError.isEmpty());
    EXPECT_TRUE(w->AutoDisplayBill);
    EXPECT_FALSE(w->IsHijri());
}

TEST_F(TfmConfigTest, MissingCurrencyTextsOrAFailingUpdateSaveNothing)
{
    // Loads from an empty table, so that the row counts of 0 further down prove that no refused
    // save left an insert behind.
    ASSERT_TRUE(w->LoadConfig());
    showWindow(w.get());

    // The abbreviation box takes four characters.
    typeText(w->edUnit, QStringLiteral("ABCDE"));
    EXPECT_EQ(w->edUnit->text(), QStringLiteral("ABCD"));

    // The message names the empty boxes; the first gets the focus.
    w->activateWindow();
    // QApplication::focusWidget returns a widget only when one of the program's windows is active,
    // so the focus checks below depend on this wait.
    ASSERT_TRUE(QTest::qWaitForWindowActive(w.get()));
    // A text of blanks alone counts as empty. The abbreviation is filled at this point, so the
    // message must name only the unit's name.
    typeText(w->edUnitName, QStringLiteral("   "));
    QTest::mouseClick(w->bbSave, Qt::LeftButton);
    ASSERT_EQ(prompts->messages().size(), 1u);
    EXPECT_EQ(prompts->messages().back().text, RequiredText + QStringLiteral(": إسم الوحدة النقدية"));
    EXPECT_EQ(QApplication::focusWidget(), w->edUnitName);
    typeText(w->edUnit, QString());
    // Moves away from the page with the empty boxes, so that the check below proves that the
    // refused save itself brings that page back.
    w->PageControl1->setCurrentWidget(w->tsStock);
    QTest::mouseClick(w->bbSave, Qt::LeftButton);
    ASSERT_EQ(prompts->messages().size(), 2u);
    EXPECT_EQ(prompts->messages().back().text,
              RequiredText + QStringLiteral(": إختصار الوحدة النقدية، إسم الوحدة النقدية"));
    EXPECT_EQ(w->PageControl1->currentWidget(), w->tsMain);
    EXPECT_EQ(QApplication::focusWidget(), w->edUnit);
    typeText(w->edUnit, QStringLiteral("ABCD"));
    EXPECT_TRUE(w->isVisible());
    int rows = -1;
    configRow(&rows);
    EXPECT_EQ(rows, 0);

    // Every box takes what its column holds, and no more.
    typeText(w->edTitle, QString(201, QLatin1Char('t')));
    EXPECT_EQ(w->edTitle->text().size(), 200);
    typeText(w->edUnitName, QString(51, QLatin1Char('u')));
    EXPECT_EQ(w->edUnitName->text().size(), 50);
    w->meDescription->setFocus();
    QTest::keyClicks(w->meDescription, QString(990, QLatin1Char('d')));
    QTest::keyClicks(w->meDescription, QStringLiteral("0123456789abc"));
    // 13 keys are typed after the first 990 characters; 10 of them reach the limit of 1000 and the
    // last three are dropped.
    EXPECT_EQ(w->meDescription->toPlainText(), QString(990, QLatin1Char('d')) + QStringLiteral("0123456789"));

    // A title the database refuses: the update fails after the insert of row
    // 1, and both are undone.
    exec(conn, QStringLiteral("alter table Config add constraint CONFIG_TITLE_CHECK check (Title <> 'refused')"));
    conn->transaction()->commit();
    typeText(w->edUnitName, QStringLiteral("Dinar"));
    typeText(w->edTitle, QStringLiteral("refused"));
    prompts->clear();
    QTest::mouseClick(w->bbSave, Qt::LeftButton);
    ASSERT_EQ(prompts->messages().size(), 1u);
    EXPECT_TRUE(prompts->messages().back().text.startsWith(SaveErrorText));
    EXPECT_GT(prompts->messages().back().text.size(), SaveErrorText.size());
    EXPECT_TRUE(w->isVisible());
    // A failed save must also end its transaction on the administrator connection, otherwise the
    // next save would start inside the remains of this one.
    EXPECT_FALSE(dm->stSuperTrans->isActive());
    configRow(&rows);
    EXPECT_EQ(rows, 0);
    // The local options are written only when the database part succeeds; a save that failed there
    // leaves no trace in the ini file either.
    EXPECT_FALSE(iniText().contains(QStringLiteral("PrinterPort")));
}

// The settings file on a full disk: the save reports the failure with its
// reason, the window stays open, and the file stays byte for byte.
TEST_F(TfmConfigTest, OnAFullDiskTheSettingsFileStaysWholeAndTheSaveSaysWhy)
{
    setConfigRow(QStringLiteral("PurchaseAccountID=-1,TaxAccountID=-1"));
    // Runs the same steps for each kind of full disk the helper offers. An ASSERT inside leaves
    // only the lambda, so the other kinds still get their turn.
    FullDisk::forEachKind(db->folder() + QStringLiteral("/program"), [&](FullDisk& disk) {
        AppPaths::setForTest(disk.folder());
        writeIni(QByteArray("[Settings]\nDatabase=") + db->databaseName().toUtf8() + "\nshowautotrans=1\n");
        const QString before = iniText();
        ASSERT_TRUE(w->LoadConfig()) << w->LastError.toStdString();
        showWindow(w.get());
        w->PageControl1->setCurrentWidget(w->tsStock);
        typeText(w->edPrinterPort, QStringLiteral("COM 3"));
        // Filled only after the file was written and loaded, so that the save is the first step to
        // meet the lack of room.
        disk.fill(20);
        prompts->clear();
        QTest::mouseClick(w->bbSave, Qt::LeftButton);
        ASSERT_EQ(prompts->messages().size(), 1u);
        EXPECT_TRUE(prompts->lastText().startsWith(SaveErrorText)) << prompts->lastText().toStdString();
        EXPECT_TRUE(prompts->lastText().contains(AppPaths::iniFile())) << prompts->lastText().toStdString();
        EXPECT_TRUE(w->isVisible());
        EXPECT_EQ(iniText(), before);
        // The folder may hold nothing but the settings file, so a temporary file left by the
        // failed write would be caught here.
        EXPECT_EQ(disk.entries(), QStringList{QFileInfo(AppPaths::iniFile()).fileName()});
        disk.makeRoom();
        // The refused save left the window open. It is hidden here so that the next kind of disk
        // starts by showing it again.
        w->hide();
    });
    AppPaths::setForTest(db->folder());
}

TEST_F(TfmConfigTest, ATaxRateThatIsNotANumberOrAnUnknownAccountCodeIsNamedAndNothingIsSaved)
{
    setConfigRow(QStringLiteral("PurchaseAccountID=501,Tax=5,TaxAccountID=503"));
    ASSERT_TRUE(w->LoadConfig()) << w->LastError.toStdString();
    showWindow(w.get());
    const QVariantMap before = configRow();

    // Each case pairs a box with a bad text and the label its message must start with. For the
    // rate, a decimal comma, a negative number and 1e999, which overflows a double, are refused
    // like plain words. For the codes, 102 exists but is disabled, and 1010 only begins with the
    // existing 101.
    const struct {
        QLineEdit* edit;
        QString typed;
        QString message;
    } cases[] = {
        {w->edTax, QStringLiteral("five"), QStringLiteral("ضريبة المبيعات والمشتروات: ")},
        {w->edTax, QStringLiteral("5,5"), QStringLiteral("ضريبة المبيعات والمشتروات: ")},
        {w->edTax, QStringLiteral("-2"), QStringLiteral("ضريبة المبيعات والمشتروات: ")},
        {w->edTax, QStringLiteral("1e999"), QStringLiteral("ضريبة المبيعات والمشتروات: ")},
        {w->edTaxAccountID, QStringLiteral("999"), QStringLiteral("حساب الضريبة: ")},
        {w->edSalesAccountID, QStringLiteral("102"), QStringLiteral("حساب المبيعات: ")},   // disabled
        {w->edCashAccountID, QStringLiteral("1010"), QStringLiteral("حساب الخزنة (الكاش): ")},
        {w->edPurchAccountID, QStringLiteral("ض-2"), QStringLiteral("حساب المشتروات: ")},
        {w->edRecChequesAccID, QStringLiteral("x"), QStringLiteral("حساب الشيكات تحت التحصيل: ")},
        {w->edOrigChequesAccID, QStringLiteral("y"), QStringLiteral("حساب الشيكات الصادرة: ")},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.typed.toStdString());
        // The good text is put back at the end of each round, so that only one box is wrong at a
        // time and the message cannot be about an earlier one.
        const QString kept = c.edit->text();
        // Starts from the first page, which holds none of these boxes, so the later check proves
        // that the save turned to the page with the bad one.
        w->PageControl1->setCurrentWidget(w->tsMain);
        typeText(c.edit, c.typed);
        prompts->clear();
        QTest::mouseClick(w->bbSave, Qt::LeftButton);
        ASSERT_EQ(prompts->messages().size(), 1u);
        EXPECT_TRUE(prompts->lastText().startsWith(c.message)) << prompts->lastText().toStdString();
        EXPECT_TRUE(prompts->lastText().contains(c.typed)) << prompts->lastText().toStdString();
        EXPECT_TRUE(w->isVisible());
        EXPECT_TRUE(w->PageControl1->currentWidget()->isAncestorOf(c.edit));
        EXPECT_EQ(c.edit->text(), c.typed) << "what was typed is kept for mending";
        EXPECT_EQ(configRow(), before);
        typeText(c.edit, kept);
    }

    // A rate with decimals and codes that exist are saved.
    typeText(w->edTax, QStringLiteral("12.5"));
    typeText(w->edCashAccountID, QStringLiteral("101"));
    prompts->clear();
    QTest::mouseClick(w->bbSave, Qt::LeftButton);
    EXPECT_TRUE(prompts->messages().empty()) << prompts->lastText().toStdString();
    EXPECT_EQ(w->result(), QDialog::Accepted);
    const QVariantMap row = configRow();
    EXPECT_EQ(row.value("CASHACCOUNTID").toInt(), 501);
    // The tax account was typed wrongly and restored in the loop above; its code must resolve to
    // 503 again beside the new rate.
    EXPECT_TRUE(row.value("PARAMLIST").toString().contains(QStringLiteral("Tax=12.5,TaxAccountID=503")))
        << row.value("PARAMLIST").toString().toStdString();
}

// A base name that names a host is compared with the server of the main database. The refusal must
// leave the row, the ini file and the administrator transaction as they were, while the same kind
// of path without a host is accepted.
TEST_F(TfmConfigTest, AnAttachmentsBaseNameOnAnotherServerIsRefusedAndNothingIsSaved)
{
    setConfigRow(QStringLiteral("PurchaseAccountID=501,TaxAccountID=-1,AttachmentBaseName=/data/Attachments"));
    ASSERT_TRUE(w->LoadConfig()) << w->LastError.toStdString();
    showWindow(w.get());
    const QVariantMap before = configRow();
    const QString iniBefore = iniText();

    // The main database is on this machine: any host is another server.
    // "e:" is no drive letter here: the client library reads host "e".
    for (const QString& base : {QStringLiteral("otherhost:/srv/Attachments"),
                                QStringLiteral("otherhost/3050:/srv/Attachments"),
                                QStringLiteral("e:/srv/Attachments")}) {
        SCOPED_TRACE(base.toStdString());
        w->PageControl1->setCurrentWidget(w->TabSheet1);
        typeText(w->edAttachmentBaseName, base);
        prompts->clear();
        QTest::mouseClick(w->bbSave, Qt::LeftButton);
        ASSERT_EQ(prompts->messages().size(), 1u);
        // Compared in full: the common error prefix, the reason, and the base name exactly as it
        // was typed.
        EXPECT_EQ(prompts->lastText(),
                  SaveErrorText
                      + QStringLiteral("بادئة إسم قاعدة بيانات الوثائق تشير إلى مخدم غير مخدم قاعدة البيانات الرئيسية: ")
                      + base);
        EXPECT_TRUE(w->isVisible());
        EXPECT_EQ(w->edAttachmentBaseName->text(), base) << "what was typed is kept for mending";
        EXPECT_EQ(configRow(), before);
        EXPECT_EQ(iniText(), iniBefore);
        EXPECT_FALSE(dm->stSuperTrans->isActive());
    }

    // A folder without a host follows the main database and is saved.
    typeText(w->edAttachmentBaseName, QStringLiteral("/srv/Attachments"));
    prompts->clear();
    QTest::mouseClick(w->bbSave, Qt::LeftButton);
    EXPECT_TRUE(prompts->messages().empty()) << prompts->lastText().toStdString();
    EXPECT_EQ(w->result(), QDialog::Accepted);
    EXPECT_EQ(ParamList::fromCommaText(configRow().value("PARAMLIST").toString()).value(QStringLiteral("AttachmentBaseName")),
              QStringLiteral("/srv/Attachments"));
}

TEST_F(TfmConfigTest, TheAdministratorConnectionOpensOnTheFirstSaveAndAFailureToOpenItIsAnError)
{
    ASSERT_TRUE(w->LoadConfig());
    showWindow(w.get());
    typeText(w->edUnit, QStringLiteral("JD"));
    typeText(w->edUnitName, QStringLiteral("Dinar"));

    // A database that cannot be attached: the error is shown, nothing is
    // saved and the window stays.
    const QString database = dm->ibcSuper->databaseName();
    // The connection is still closed at this point, so the new name takes effect when the save
    // tries to open it. The old name is kept to be put back for the second attempt.
    dm->ibcSuper->setDatabaseName(db->folder() + QStringLiteral("/missing.fdb"));
    QTest::mouseClick(w->bbSave, Qt::LeftButton);
    ASSERT_EQ(prompts->messages().size(), 1u);
    EXPECT_TRUE(prompts->messages().back().text.startsWith(SaveErrorText)) << prompts->lastText().toStdString();
    EXPECT_TRUE(prompts->messages().back().text.contains(QStringLiteral("missing.fdb")))
        << prompts->lastText().toStdString();
    EXPECT_NE(w->result(), QDialog::Accepted);
    EXPECT_TRUE(w->isVisible());
    EXPECT_FALSE(dm->ibcSuper->isOpen());
    int rows = -1;
    configRow(&rows);
    EXPECT_EQ(rows, 0);

    // With the database the login gave it, the first save attaches it.
    dm->ibcSuper->setDatabaseName(database);
    prompts->clear();
    prompts->strictMessages = true;
    QTest::mouseClick(w->bbSave, Qt::LeftButton);
    EXPECT_EQ(w->result(), QDialog::Accepted);
    // Only the successful save leaves the connection attached; after the failed one above it had
    // to be closed, so that it could be given another name and tried again.
    EXPECT_TRUE(dm->ibcSuper->isOpen());
    const QVariantMap row = configRow(&rows);
    EXPECT_EQ(rows, 1);
    EXPECT_EQ(row.value("UNIT").toString(), QStringLiteral("JD"));
}

// Three rounds with the same button: a future date is refused, today is declined at the warning,
// and today is accepted. The date in the window changes only in the last round, and the stored one
// only after the save.
TEST_F(TfmConfigTest, TheOpenDateMayBeTodayButNotTomorrowAndIsSavedWithTheRow)
{
    setConfigRow(QStringLiteral("PurchaseAccountID=-1,TaxAccountID=-1"), QDateTime(QDate(2020, 3, 1), QTime(0, 0)));
    ASSERT_TRUE(w->LoadConfig());
    showWindow(w.get());
    const QDate today = serverNow().date();

    // Tomorrow: refused.
    pickDayWhenAsked(today.addDays(1));
    QTest::mouseClick(w->bbOpenDate, Qt::LeftButton);
    ASSERT_EQ(prompts->messages().size(), 1u);
    EXPECT_EQ(prompts->messages().back().text, FutureDateText);
    EXPECT_EQ(w->OpenDate, QDateTime(QDate(2020, 3, 1), QTime(0, 0)));

    // Today, but the warning is answered no.
    prompts->clear();
    // The answer has to be queued before the click, like the date, because both are used up while
    // the click is still running.
    prompts->answerQuestion(false);
    pickDayWhenAsked(today);
    QTest::mouseClick(w->bbOpenDate, Qt::LeftButton);
    ASSERT_EQ(prompts->recorded().size(), 1u);
    EXPECT_EQ(prompts->recorded().back().caption, WarningCaption);
    EXPECT_EQ(prompts->recorded().back().text, OpenDateQuestion);
    EXPECT_EQ(w->OpenDate, QDateTime(QDate(2020, 3, 1), QTime(0, 0)));

    // Today, answered yes: shown, and stored only by the save.
    prompts->answerQuestion(true);
    pickDayWhenAsked(today);
    QTest::mouseClick(w->bbOpenDate, Qt::LeftButton);
    EXPECT_TRUE(prompts->allAnswersUsed());
    EXPECT_EQ(w->OpenDate, QDateTime(today, QTime(0, 0)));
    EXPECT_EQ(w->edOpenDate->text(), FormatDate(today));
    // The accepted date exists only in the window so far; the row still holds the old one until
    // the save below.
    EXPECT_EQ(configRow().value("OPENDATE").toDateTime(), QDateTime(QDate(2020, 3, 1), QTime(0, 0)));

    QTest::mouseClick(w->bbSave, Qt::LeftButton);
    ASSERT_EQ(w->result(), QDialog::Accepted);
    EXPECT_EQ(configRow().value("OPENDATE").toDateTime(), QDateTime(today, QTime(0, 0)));
}

TEST_F(TfmConfigTest, ChoicesShowAndHideTheirDependentControls)
{
    showWindow(w.get());
    w->PageControl1->setCurrentWidget(w->tsStock);
    // The rule with the limit is the last of the five, so the control must appear after four
    // choices that hide it.
    for (int rule = 0; rule < 5; ++rule) {
        chooseFromList(w->cbResetBillID, rule);
        EXPECT_EQ(w->seBillLimit->isVisible(), rule == 4) << rule;
        EXPECT_EQ(w->seBillLimit->isEnabled(), rule == 4) << rule;
    }
    chooseFromList(w->cbStockType, 1);
    EXPECT_FALSE(w->paStockAccounts->isVisible());
    chooseFromList(w->cbStockType, 0);
    EXPECT_TRUE(w->paStockAccounts->isVisible());

    w->PageControl1->setCurrentWidget(w->tsAccounting);
    // Starts from whatever state the box has and toggles twice, so the check holds for either
    // default and the box ends as it began.
    const bool before = w->cxEntryIDVisible->isChecked();
    toggle(w->cxEntryIDVisible);
    EXPECT_EQ(w->laEntryIDLabel->isVisible(), !before);
    EXPECT_EQ(w->edEntryIDName->isVisible(), !before);
    toggle(w->cxEntryIDVisible);
    EXPECT_EQ(w->edEntryIDName->isVisible(), before);

    // The rights decide which pages show.
    w->SetTabVisible(w->tsCheques, false);
    EXPECT_FALSE(w->PageControl1->isTabVisible(w->PageControl1->indexOf(w->tsCheques)));
    w->SetTabVisible(w->tsCheques, true);
    EXPECT_TRUE(w->PageControl1->isTabVisible(w->PageControl1->indexOf(w->tsCheques)));
}

TEST_F(TfmConfigTest, TheChosenLogoIsStoredAtOnceAndLoadedBack)
{
    setConfigRow(QStringLiteral("PurchaseAccountID=-1,TaxAccountID=-1"));
    ASSERT_TRUE(w->LoadConfig());
    showWindow(w.get());

    const QString file = db->folder() + QStringLiteral("/logo.png");
    QImage image(40, 20, QImage::Format_RGB32);
    image.fill(Qt::red);
    ASSERT_TRUE(image.save(file));
    QFile f(file);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    // The expected value is the file's content itself, so the logo must be stored byte for byte
    // and not encoded anew from the picture shown.
    const QByteArray bytes = f.readAll();

    prompts->answerOpenFile(file);
    QTest::mouseClick(w->bbLogo, Qt::LeftButton);
    EXPECT_TRUE(prompts->allAnswersUsed());
    EXPECT_FALSE(w->imLogo->pixmap().isNull());
    // No save was clicked: choosing the file is enough to store it, unlike the other values of
    // this window.
    EXPECT_EQ(configRow().value("LOGO").toByteArray(), bytes);

    QLabel shown;
    shown.resize(80, 40);
    // Uses a separate label, so the picture can only come from the stored column and not from the
    // one already shown in the window.
    w->LoadLogo(&shown);
    EXPECT_FALSE(shown.pixmap().isNull());

    // Cancelling the file choice changes nothing.
    prompts->answerOpenFile(QString());
    QTest::mouseClick(w->bbLogo, Qt::LeftButton);
    EXPECT_EQ(configRow().value("LOGO").toByteArray(), bytes);
}

TEST_F(TfmConfigTest, LoadLogoAddsTheMissingColumn)
{
    // A table that another connection is using may refuse to lose a column, so the main connection
    // is closed for the change. Opened again afterwards, it starts out with the table as it is
    // without the column.
    dm->IBConnection1->close();
    exec(conn, QStringLiteral("ALTER TABLE CONFIG DROP Logo"));
    conn->transaction()->commit();
    dm->IBConnection1->open();

    QLabel shown;
    w->LoadLogo(&shown);
    // The column was just added and holds nothing, so the label must stay without a picture and
    // the load must not fail.
    EXPECT_TRUE(shown.pixmap().isNull());
    // Starts a new transaction on the fixture's connection, so that the query on the system tables
    // sees the column added meanwhile.
    conn->transaction()->commit();
    FbQuery q(conn);
    q.setSql(QStringLiteral("select rdb$field_name from rdb$relation_fields "
                            "where rdb$relation_name = 'CONFIG' and rdb$field_name = 'LOGO'"));
    q.open();
    // Firebird keeps unquoted names in upper case in its system tables, hence the spelling in the
    // query; exactly one match means that the column is back.
    EXPECT_EQ(q.recordCount(), 1);
    q.close();
    conn->transaction()->commit();
    EXPECT_TRUE(prompts->messages().empty());
}

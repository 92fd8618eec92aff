// The entry details window and the printed entry on a real database: the
// header and lines shown, the numbering and group rules, the texts of the
// laid-out report, the attached picture's size and who closes the window.

#include "TfmTransDetails.h"

#include "ReportRenderer.h"

#include "JournalFixture.h"
#include "TfmAddTrans.h"
#include "TfmDocumentsMod.h"
#include "TSecurityClass.h"

#include <QBuffer>
#include <QComboBox>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTableWidget>
#include <QTest>

#include <cmath>

using journal_test::Entry;

namespace {

// Shared helpers for the window tests. The tests store an entry with addEntry, load it with
// ShowEntry, then read either the window's widgets directly or the laid-out report through
// print(), text() and column(). The window and the report are reached through globals and the
// fixture, so an entry must be loaded before cell() or print() means anything.
class TfmTransDetailsTest : public JournalFixture
{
protected:
    // Dereferences the cell's item without a check, so callers first assert the row count; a
    // missing row then ends the test instead of crashing it.
    QString cell(int row, int column) const { return fmTransDetails->StringGrid1->item(row, column)->text(); }

    // The printed entry of the loaded entry, through the print button.
    std::shared_ptr<const rpt::LaidOutDocument> print()
    {
        // Counting the previews before and after the click ties the returned document to this
        // click. If the click adds none, or more than one, the result is null rather than an older
        // preview, and callers assert on that before reading it.
        const size_t before = previews.size();
        QTest::mouseClick(fmTransDetails->bbReport, Qt::LeftButton);
        if (previews.size() != before + 1)
            return nullptr;
        return previews.back();
    }

    static QString text(const rpt::LaidOutDocument& doc, const QString& item)
    {
        // Looks at the first item of that name only. The marker for a missing item keeps two cases
        // apart: an item that was laid out with empty text gives an empty string, while one left
        // out of the report gives a text that no expected value equals.
        const QList<rpt::Primitive> items = doc.ItemsNamed(item);
        return items.isEmpty() ? QStringLiteral("<absent>") : items.first().String.trimmed();
    }

    static QStringList column(const rpt::LaidOutDocument& doc, const QString& item)
    {
        // Collects one text per item of that name, in the order ItemsNamed returns them, so a
        // repeated field reads as a column with one entry per printed line. Comparing whole lists
        // also checks the number of lines and their order.
        QStringList texts;
        for (const rpt::Primitive& p : doc.ItemsNamed(item))
            texts << p.String.trimmed();
        return texts;
    }

    static QByteArray png(int width, int height)
    {
        // Builds a real, decodable picture of a chosen pixel size in memory, so the tests need no
        // image files. The fill colour doesn't matter; what counts is the width and height read
        // back from the encoded bytes.
        QImage image(width, height, QImage::Format_RGB32);
        image.fill(Qt::darkCyan);
        QByteArray bytes;
        // The buffer writes straight into bytes, so the encoded data is there once save returns,
        // with no copy out of the buffer.
        QBuffer buffer(&bytes);
        buffer.open(QIODevice::WriteOnly);
        image.save(&buffer, "PNG");
        return bytes;
    }

    // Three lines: a whole and a fractional debit, one credit.
    Entry threeLines() const
    {
        Entry e;
        e.Title = QStringLiteral("Monthly <b>rent</b>");
        e.Value = 1234.5;
        e.Num = 41;
        e.TransTime = QDateTime(QDate(2024, 2, 10), QTime(9, 15));
        e.InsertionTime = QDateTime(QDate(2024, 2, 11), QTime(8, 0));
        // The sides balance: 1234 + 0.5 on the debit side equals 1234.5 on the credit side, which
        // is also the entry's Value. Changing an amount here means changing the totals expected by
        // the print tests.
        e.Lines = {{CashID, 1234, 0, QStringLiteral("cash part")},
                   {SalesID, 0.5, 0, QStringLiteral("sales part")},
                   {BankID, 0, 1234.5, QStringLiteral("bank part")}};
        return e;
    }
};

TEST_F(TfmTransDetailsTest, ShowsTheHeaderAndTheLinesOfTheEntry)
{
    const Entry e = threeLines();
    const int id = addEntry(e);
    fmTransDetails->ShowEntry(id);

    EXPECT_EQ(fmTransDetails->laEntryID->text(), QString::number(id));
    EXPECT_EQ(fmTransDetails->laNumName->text(), QStringLiteral("Voucher"));
    EXPECT_EQ(fmTransDetails->laEntryIDName->text(), QStringLiteral("Serial"));
    // isHidden reads the widget's own hidden flag, so it can be checked before the window is
    // shown. isVisible would be false for every child at this point.
    EXPECT_FALSE(fmTransDetails->laEntryID->isHidden());
    EXPECT_EQ(fmTransDetails->laNum->text(), QStringLiteral("41"));
    EXPECT_EQ(fmTransDetails->laDetails->text(), e.Title);
    // The title holds b tags on purpose. As plain text they must appear literally; a label that
    // detected rich text would swallow them and show bold type.
    EXPECT_EQ(fmTransDetails->laDetails->textFormat(), Qt::PlainText);
    EXPECT_EQ(fmTransDetails->edTransValue->text(), QStringLiteral("1,234.50"));
    EXPECT_EQ(fmTransDetails->laGroup->text(), QStringLiteral("Main group"));
    EXPECT_EQ(fmTransDetails->laTransType->text(), QStringLiteral("يدوي"));
    EXPECT_EQ(fmTransDetails->laTransTime->text(), FormatDateAndTime(e.TransTime));
    EXPECT_EQ(fmTransDetails->laInsertionTime->text(), FormatDateAndTime(e.InsertionTime));
    EXPECT_TRUE(fmTransDetails->laAttachment->isHidden());

    // Each value stands at its own caption, not beside the next one: in the
    // right-to-left header its text begins at the right edge of its cell,
    // next to the caption on its right.
    fmTransDetails->show();
    // Positions are settled only once the pending show and layout events have run; without this
    // the geometry compared below could still be the one from before the layout.
    QCoreApplication::processEvents();
    const std::pair<QWidget*, QWidget*> pairs[] = {
        {fmTransDetails->laNumName, fmTransDetails->laNum},
        {fmTransDetails->laEntryIDName, fmTransDetails->laEntryID},
        {fmTransDetails->laTransTimeName, fmTransDetails->laTransTime},
        {fmTransDetails->laInsertionTimeName, fmTransDetails->laInsertionTime},
        {fmTransDetails->laTransValueName, fmTransDetails->edTransValue},
    };
    for (const auto& [caption, value] : pairs) {
        // The caption lies to the right of its value, so its left edge minus the value's right
        // edge is the gap between them, allowed up to 12 pixels. A value placed beside the
        // neighbouring caption would leave a much wider gap.
        EXPECT_LE(caption->geometry().left() - value->geometry().right(), 12) << value->objectName().toStdString();
        // The pairs mix widget types that share no alignment getter in QWidget, so the alignment
        // is read by its property name, which works through the base pointer.
        const Qt::Alignment a = value->property("alignment").value<Qt::Alignment>();
        // Both bits are required. In a right-to-left widget Qt mirrors a plain AlignRight to the
        // left edge; AlignAbsolute stops the mirroring and keeps the text at the right.
        EXPECT_EQ(a & (Qt::AlignHorizontal_Mask | Qt::AlignAbsolute), Qt::AlignRight | Qt::AlignAbsolute)
            << value->objectName().toStdString();
    }

    ASSERT_EQ(fmTransDetails->StringGrid1->rowCount(), 3);
    const QStringList expected[] = {
        {QStringLiteral("[11] Cash"), FormatAmount(1234), FormatAmount(0), QStringLiteral("cash part"), QStringLiteral("Clerk")},
        {QStringLiteral("[13] Sales"), FormatAmount(0.5), FormatAmount(0), QStringLiteral("sales part"), QStringLiteral("Clerk")},
        {QStringLiteral("[12] Bank"), FormatAmount(0), FormatAmount(1234.5), QStringLiteral("bank part"), QStringLiteral("Clerk")},
    };
    for (int r = 0; r < 3; ++r)
        for (int c = 0; c < TfmTransDetails::ColumnCount; ++c)
            EXPECT_EQ(cell(r, c), expected[r].at(c)) << r << "," << c;

    // The current line's account.
    EXPECT_EQ(fmTransDetails->laAccount->text(), QStringLiteral("[11] Cash"));
    // Moving the current cell must by itself update the account label and the account that the
    // info button acts on. Row 2 is the bank line, so the click handler has to return BankID.
    fmTransDetails->StringGrid1->setCurrentCell(2, 0);
    EXPECT_EQ(fmTransDetails->laAccount->text(), QStringLiteral("[12] Bank"));
    EXPECT_EQ(fmTransDetails->bbAccountInfoClick(), BankID);
}

// The same on each engine.
class TransDetailsModes : public TfmTransDetailsTest, public ::testing::WithParamInterface<TestDatabase::Mode>
{
protected:
    // Replaces the fixture's mode with the test parameter. Only the TEST_P cases registered on
    // this class run once per engine; the TEST_F cases of the base class are not repeated.
    TestDatabase::Mode mode() const override { return GetParam(); }
    void SetUp() override
    {
        // Comes before the base SetUp, so the decision to skip is made before the fixture is set
        // up for a server that isn't there.
        ZELKAF_SKIP_WITHOUT_SERVER(GetParam());
        TfmTransDetailsTest::SetUp();
    }
};

// An entry with lines on both sides of accounts in a branch private to a
// group: the clerk, an outsider, and the administrator, who is not in that
// group, see the lines they may see and one row without account or text
// that holds the hidden lines' sums, on screen and in print, so that the
// entry still balances; nothing of the hidden lines' accounts, texts or
// single amounts shows. A member of the group sees every line.
TEST_P(TransDetailsModes, TheLinesAUserMayNotSeeShowAsOneRowHoldingTheirSums)
{
    using journal_test::exec;
    exec(conn, QStringLiteral("insert into Groups (GroupID, GroupName, EntryAllowed) values (30, 'Secret group', 1)"));
    exec(conn, QStringLiteral("insert into Roles (RoleName, Functions) values ('admins', 'sysadm,acc')"));
    exec(conn, QStringLiteral("insert into Users (UserID, Login, FullName, Role) values (504, 'Chief', 'The administrator', 'admins')"));
    // The administrator's role carries sysadm, but the user is put in group 10 and not in 30. This
    // makes the test show that the role alone does not open the private branch.
    exec(conn, QStringLiteral("insert into UserGroups (UserID, GroupID) values (504, 10)"));
    exec(conn, QStringLiteral("insert into UserGroups (UserID, GroupID) values (501, 30)"));
    // Only the parent account 20 is given group 30. Accounts 21 and 22 hang below it and name no
    // group themselves, so the lines on them are hidden only if the restriction is inherited down
    // the branch.
    testdb::addAccount(conn, 20, 0, 2, QStringLiteral("2"), QStringLiteral("Secret"), 1, 30);
    testdb::addAccount(conn, 21, 20, 1, QStringLiteral("21"), QStringLiteral("Hidden"));
    testdb::addAccount(conn, 22, 20, 1, QStringLiteral("22"), QStringLiteral("Hidden two"));
    Entry e;
    e.Title = QStringLiteral("mixed");
    // The hidden debits are 25 + 15.25 = 40.25 and the single hidden credit is 30.25. With the
    // visible 60 and 70, each side comes to 100.25. The hidden lines stand between and after the
    // visible ones, so the test also covers gathering them from separate places.
    e.Lines = {{CashID, 60, 0, QStringLiteral("cash part")},
               {21, 25, 0, QStringLiteral("hidden part")},
               {BankID, 0, 70, QStringLiteral("bank part")},
               {22, 15.25, 0, QStringLiteral("second hidden")},
               {21, 0, 30.25, QStringLiteral("hidden return")}};
    const int id = addEntry(e);
    const QString user = QStringLiteral("Clerk");

    for (const auto& [userID, login, role] : {std::tuple{ClerkID, "Clerk", "poster"}, std::tuple{504, "Chief", "admins"}}) {
        SCOPED_TRACE(login);
        // The loop variable login hides the fixture method of the same name, so the call needs
        // this->. The user has to be switched before ShowEntry, as the rows depend on who is
        // logged in.
        this->login(userID, QString::fromLatin1(login), QString::fromLatin1(role));
        fmTransDetails->ShowEntry(id);
        // Five stored lines become three rows: the two visible ones in their order, then the
        // combined row at the end. Debit and credit are summed separately there, 40.25 and 30.25,
        // and not netted to 10.
        ASSERT_EQ(fmTransDetails->StringGrid1->rowCount(), 3);
        const QStringList expected[] = {
            {QStringLiteral("[11] Cash"), FormatAmount(60), FormatAmount(0), QStringLiteral("cash part"), user},
            {QStringLiteral("[12] Bank"), FormatAmount(0), FormatAmount(70), QStringLiteral("bank part"), user},
            {QString(), FormatAmount(40.25), FormatAmount(30.25), QString(), user},
        };
        for (int r = 0; r < 3; ++r)
            for (int c = 0; c < TfmTransDetails::ColumnCount; ++c)
                EXPECT_EQ(cell(r, c), expected[r].at(c)) << r << "," << c;
        fmTransDetails->StringGrid1->setCurrentCell(2, 0);
        EXPECT_EQ(fmTransDetails->laAccount->text(), QString());
        // The combined row belongs to no single account, so its label is empty and the info button
        // yields -1 instead of revealing one of the accounts behind it.
        EXPECT_EQ(fmTransDetails->bbAccountInfoClick(), -1);

        const auto doc = print();
        ASSERT_NE(doc, nullptr);
        EXPECT_EQ(column(*doc, QStringLiteral("fdCode")), (QStringList{QStringLiteral("11"), QStringLiteral("12"), QString()}));
        EXPECT_EQ(column(*doc, QStringLiteral("fdAccountName")),
                  (QStringList{QStringLiteral("Cash"), QStringLiteral("Bank"), QString()}));
        EXPECT_EQ(column(*doc, QStringLiteral("fdDebit")),
                  (QStringList{FormatAmount(60).trimmed(), FormatAmount(0).trimmed(), FormatAmount(40.25).trimmed()}));
        EXPECT_EQ(column(*doc, QStringLiteral("fdCredit")),
                  (QStringList{FormatAmount(0).trimmed(), FormatAmount(70).trimmed(), FormatAmount(30.25).trimmed()}));
        EXPECT_EQ(column(*doc, QStringLiteral("fdDetails")),
                  (QStringList{QStringLiteral("cash part"), QStringLiteral("bank part"), QString()}));
        // The printed totals include the combined row: 60 + 0 + 40.25 on the debit side and 0 + 70
        // + 30.25 on the credit side, both 100.25. Leaving the hidden lines out would print 60
        // against 70.
        EXPECT_EQ(text(*doc, QStringLiteral("laDebitTotal")), FormatAmount(100.25).trimmed());
        EXPECT_EQ(text(*doc, QStringLiteral("laCreditTotal")), FormatAmount(100.25).trimmed());
        // Neither the hidden lines' accounts, nor their texts, nor their
        // single amounts.
        for (int page = 0; page < doc->PageCount(); ++page)
            for (const QString& t : doc->TextsOnPage(page)) {
                // The fragment without its first letter matches both Hidden and hidden. The codes
                // are compared as whole texts, because 21 or 22 may well occur inside a date or a
                // number. The credit of 30.25 is not searched for: as the only hidden credit it
                // equals the sum that is rightly shown.
                EXPECT_FALSE(t.contains(QStringLiteral("idden")) || t == QStringLiteral("21") || t == QStringLiteral("22")
                             || t.contains(FormatAmount(25).trimmed()) || t.contains(FormatAmount(15.25).trimmed()))
                    << t.toStdString();
            }
    }

    // A member of the group sees every line with its account and text.
    login(OtherID, QStringLiteral("Other"), QStringLiteral("poster"));
    fmTransDetails->ShowEntry(id);
    // For a member nothing is combined: all five lines appear in stored order, so the hidden
    // accounts are at rows 1 and 3 and the print repeats code 21 for the second line on that
    // account.
    ASSERT_EQ(fmTransDetails->StringGrid1->rowCount(), 5);
    EXPECT_EQ(cell(1, TfmTransDetails::ColAccount), QStringLiteral("[21] Hidden"));
    EXPECT_EQ(cell(1, TfmTransDetails::ColDetails), QStringLiteral("hidden part"));
    EXPECT_EQ(cell(3, TfmTransDetails::ColAccount), QStringLiteral("[22] Hidden two"));
    EXPECT_EQ(cell(3, TfmTransDetails::ColDebit), FormatAmount(15.25));
    const auto doc = print();
    ASSERT_NE(doc, nullptr);
    EXPECT_EQ(column(*doc, QStringLiteral("fdCode")), (QStringList{QStringLiteral("11"), QStringLiteral("21"),
                                                                   QStringLiteral("12"), QStringLiteral("22"),
                                                                   QStringLiteral("21")}));
    EXPECT_EQ(column(*doc, QStringLiteral("fdDetails")).last(), QStringLiteral("hidden return"));
}

TEST_F(TfmTransDetailsTest, VoucherNumberGroupAndMissingTitleRules)
{
    // One row of the rule table: the numbering setting, the stored voucher number, manual number
    // and group, whether a title record exists, and the three texts the window must show for them.
    struct Case {
        const char* name;
        bool automatic;
        QVariant num;
        QString manual;
        QVariant group;
        bool withTitle;
        QString shownNum;
        QString shownGroup;
        QString shownDetails;
    };
    // With automatic numbering the stored number wins even if a manual one exists: 7 and M1 give
    // 7. Without it the manual number wins, and an empty one falls back to 7. A number of -1 and a
    // null group are shown as a dash. Without a title the number is empty but the group is still a
    // dash.
    const std::vector<Case> cases = {
        {"automatic numbers", true, 7, QStringLiteral("M1"), 10, true, QStringLiteral("7"), QStringLiteral("Main group"), QStringLiteral("title")},
        {"manual number", false, 7, QStringLiteral("M1"), 10, true, QStringLiteral("M1"), QStringLiteral("Main group"), QStringLiteral("title")},
        {"manual numbering without one", false, 7, QString(), 10, true, QStringLiteral("7"), QStringLiteral("Main group"), QStringLiteral("title")},
        {"no voucher number", false, -1, QString(), 20, true, QStringLiteral("-"), QStringLiteral("Branch office"), QStringLiteral("title")},
        {"no group", true, 3, QString(), QVariant(), true, QStringLiteral("3"), QStringLiteral("-"), QStringLiteral("title")},
        // The lines still show; title and number are empty.
        {"no title", true, 3, QString(), 10, false, QString(), QStringLiteral("-"), QString()},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Set before ShowEntry, which fills the number label that is checked below.
        fmMain->AutoTransNum = c.automatic;
        Entry e;
        e.Title = QStringLiteral("title");
        e.Lines = {{CashID, 5, 0, QStringLiteral("line text")}, {BankID, 0, 5, QStringLiteral("line text")}};
        e.Num = c.num;
        e.ManualID = c.manual;
        e.GroupID = c.group;
        e.WithTitle = c.withTitle;
        fmTransDetails->ShowEntry(addEntry(e));
        EXPECT_EQ(fmTransDetails->laNum->text(), c.shownNum);
        EXPECT_EQ(fmTransDetails->laGroup->text(), c.shownGroup);
        EXPECT_EQ(fmTransDetails->laDetails->text(), c.shownDetails);
        EXPECT_EQ(fmTransDetails->StringGrid1->rowCount(), 2);
        const auto doc = print();
        ASSERT_NE(doc, nullptr);
        // The print must follow the same rules as the window. In the case without a title the
        // expected number is empty, which text() returns only if the item is in the report; an
        // omitted item would fail here.
        EXPECT_EQ(text(*doc, QStringLiteral("laGroup")), c.shownGroup);
        EXPECT_EQ(text(*doc, QStringLiteral("laNum")), c.shownNum);
    }

    // The entry number is shown and printed only when configured.
    fmMain->EntryIDVisible = false;
    Entry e;
    fmTransDetails->ShowEntry(addEntry(e));
    EXPECT_TRUE(fmTransDetails->laEntryID->isHidden());
    EXPECT_TRUE(fmTransDetails->laEntryIDName->isHidden());
    const auto doc = print();
    ASSERT_NE(doc, nullptr);
    // The number and its caption must be absent from the layout altogether, not merely printed
    // blank, which is why the items are counted rather than their text compared.
    EXPECT_TRUE(doc->ItemsNamed(QStringLiteral("laEntryID")).isEmpty());
    EXPECT_TRUE(doc->ItemsNamed(QStringLiteral("laEntryIDName")).isEmpty());
}

TEST_F(TfmTransDetailsTest, ThePrintedEntryCarriesTheHeaderLinesAndTotals)
{
    fmMain->Title = QStringLiteral("The Organisation");
    fmMain->CurrencyName = QStringLiteral("Dinar");
    const Entry e = threeLines();
    const int id = addEntry(e);
    fmTransDetails->ShowEntry(id);
    const auto doc = print();
    ASSERT_NE(doc, nullptr);
    EXPECT_EQ(doc->PageCount(), 1);

    const QStringList texts = doc->TextsOnPage(0);
    // The list is searched for whole texts, so each caption must be an item of its own on the
    // page; a caption that is only part of a longer text does not count.
    for (const QString& t : {QStringLiteral("The Organisation"), QStringLiteral("قيد يومية"), QStringLiteral("Voucher:"),
                             QStringLiteral("Serial:"), QStringLiteral("رمز الحساب"), QStringLiteral("المجموع"),
                             QStringLiteral("صفحة رقم"), QStringLiteral("من")})
        EXPECT_TRUE(texts.contains(t)) << t.toStdString();
    EXPECT_EQ(text(*doc, QStringLiteral("laNum")), QStringLiteral("41"));
    EXPECT_EQ(text(*doc, QStringLiteral("laEntryID")), QString::number(id));
    EXPECT_EQ(text(*doc, QStringLiteral("laDetails")), e.Title);
    EXPECT_EQ(doc->ItemsNamed(QStringLiteral("laDetails")).first().Color, QColor(0, 128, 0));
    EXPECT_EQ(text(*doc, QStringLiteral("laGroup")), QStringLiteral("Main group"));
    EXPECT_EQ(text(*doc, QStringLiteral("laUser")), QStringLiteral("Clerk"));
    EXPECT_EQ(text(*doc, QStringLiteral("lrCurrency")), QStringLiteral("Dinar"));
    EXPECT_EQ(text(*doc, QStringLiteral("laTransTime")), FormatDateAndTime(e.TransTime));
    EXPECT_EQ(text(*doc, QStringLiteral("laInsertionTime")), FormatDateAndTime(e.InsertionTime));
    EXPECT_FALSE(text(*doc, QStringLiteral("lrDate")).isEmpty());
    EXPECT_EQ(text(*doc, QStringLiteral("sfPage")), QStringLiteral("1"));
    EXPECT_EQ(text(*doc, QStringLiteral("sfPages")), QStringLiteral("1"));

    // Lines and totals in the shared amount format: whole amounts show their
    // decimals as the fractions beside them do.
    EXPECT_EQ(column(*doc, QStringLiteral("fdCode")),
              (QStringList{QStringLiteral("11"), QStringLiteral("13"), QStringLiteral("12")}));
    EXPECT_EQ(column(*doc, QStringLiteral("fdDebit")),
              (QStringList{QStringLiteral("1,234.00"), QStringLiteral("0.50"), QStringLiteral("0.00")}));
    EXPECT_EQ(column(*doc, QStringLiteral("fdCredit")),
              (QStringList{QStringLiteral("0.00"), QStringLiteral("0.00"), QStringLiteral("1,234.50")}));
    EXPECT_EQ(column(*doc, QStringLiteral("fdDetails")),
              (QStringList{QStringLiteral("cash part"), QStringLiteral("sales part"), QStringLiteral("bank part")}));
    EXPECT_EQ(doc->ItemsNamed(QStringLiteral("lnDots")).size(), 3);
    EXPECT_EQ(text(*doc, QStringLiteral("laDebitTotal")), QStringLiteral("1,234.50"));
    EXPECT_EQ(text(*doc, QStringLiteral("laCreditTotal")), QStringLiteral("1,234.50"));

    // Three decimals, and whole amounts without decimals when the settings
    // say so.
    fmMain->Precision = QStringLiteral("3");
    // The loaded entry is printed again without another ShowEntry, so the new format has to take
    // effect at print time. With three decimals and no forced zeros 1234 prints as 1,234 and 0 as
    // 0, while 0.5 keeps all its decimals as 0.500.
    SetAmountPrecision(QStringLiteral("3"));
    SetAlwaysDisplayZero(false);
    const auto precise = print();
    // Restored before the assertion, because a failed ASSERT leaves the test at once and would
    // carry the changed amount format along.
    SetAlwaysDisplayZero(true);
    ASSERT_NE(precise, nullptr);
    EXPECT_EQ(column(*precise, QStringLiteral("fdDebit")),
              (QStringList{QStringLiteral("1,234"), QStringLiteral("0.500"), QStringLiteral("0")}));
    EXPECT_EQ(text(*precise, QStringLiteral("laDebitTotal")), QStringLiteral("1,234.500"));

    // The paper is 210 by 290 mm.
    EXPECT_EQ(doc->Page.PageSizeMm(), QSizeF(210, 290));
}

// Long details wrap inside their cell and the line grows to hold them; a long
// title makes the header frame taller. Nothing runs past the page's margins
// or over the next line.
TEST_F(TfmTransDetailsTest, LongDetailsAndTitlesWrapInsideTheirCells)
{
    const QString longText = QStringLiteral(
        "مبيعات نقدية لعميل جديد عن توريد بضاعة متنوعة حسب الفاتورة رقم 1234 بتاريخ اليوم مع خصم خاص "
        "للكمية الكبيرة وتفاصيل إضافية طويلة جدا تكفي لعدة أسطر في خانة التفاصيل");
    Entry e = threeLines();
    // The title is the long text twice over, to make the header grow, while only the first line
    // gets long details. The other two lines serve as the unchanged height to compare with.
    e.Title = longText + QStringLiteral(" ") + longText;
    e.Lines[0].Details = longText;
    const int id = addEntry(e);
    fmTransDetails->ShowEntry(id);
    const auto doc = print();
    ASSERT_NE(doc, nullptr);

    const QRectF printable = doc->Page.PrintableRectMm();
    const QList<rpt::Primitive> details = doc->ItemsNamed(QStringLiteral("fdDetails"));
    ASSERT_EQ(details.size(), 3);
    const rpt::Primitive& wrapped = details.first();
    EXPECT_TRUE(wrapped.WordWrap);
    EXPECT_GE(wrapped.RectMm.left(), printable.left());
    // The needed height is measured with the item's own font and width, so the check holds
    // whatever font the machine provides. The next check, above 13 mm or two standard lines of 6.5
    // mm, makes sure the text really wrapped.
    EXPECT_GE(wrapped.RectMm.height(), rpt::TextHeightMm(longText, wrapped.Font, wrapped.RectMm.width()));
    EXPECT_GT(wrapped.RectMm.height(), 2 * 6.5) << "several lines";
    // The next line starts below the grown one; short lines keep their height.
    EXPECT_GE(details[1].RectMm.top(), wrapped.RectMm.bottom());
    EXPECT_DOUBLE_EQ(details[1].RectMm.height(), 6.5);

    const rpt::Primitive title = doc->ItemsNamed(QStringLiteral("laDetails")).first();
    const rpt::Primitive frame = doc->ItemsNamed(QStringLiteral("frHeader")).first();
    EXPECT_GE(title.RectMm.height(), rpt::TextHeightMm(e.Title, title.Font, title.RectMm.width()));
    // Together with the next check this fixes the order down the page: the title ends inside the
    // frame, and the frame ends above the column heading lbCode. A title that grew without pushing
    // the rest down would fail one of them.
    EXPECT_LE(title.RectMm.bottom(), frame.RectMm.bottom());
    EXPECT_LE(frame.RectMm.bottom(), doc->ItemsNamed(QStringLiteral("lbCode")).first().RectMm.top());

    // In the window's list of lines the long details wrap too: their row is
    // as high as their text at the column's width, the others keep one line.
    fmTransDetails->resize(700, 500);
    fmTransDetails->show();
    QCoreApplication::processEvents();
    QTableWidget* grid = fmTransDetails->StringGrid1;
    ASSERT_EQ(grid->rowCount(), 3);
    const int column = TfmTransDetails::ColDetails;
    ASSERT_EQ(grid->item(0, column)->text(), longText);
    // Measures the text wrapped at the column width less 8 pixels; the very tall rectangle leaves
    // the height free to grow. The check below that this exceeds two text lines guards the
    // comparison: with a text that fits one line, the row checks would prove nothing.
    const int needed = grid->fontMetrics()
                           .boundingRect(QRect(0, 0, grid->columnWidth(column) - 8, 100000), Qt::TextWordWrap,
                                         longText)
                           .height();
    EXPECT_GT(needed, 2 * grid->fontMetrics().height());
    EXPECT_GE(grid->rowHeight(0), needed);
    EXPECT_LT(grid->rowHeight(1), needed);
}

TEST_F(TfmTransDetailsTest, AnAttachedPictureIsPrintedAtItsSizeOrAtHalfWhenWide)
{
    struct Case {
        const char* name;
        QString fileName;
        QByteArray contents;
        double width;   // pixels printed; 0: no picture
        double height;
    };
    // A picture 1000 pixels wide is printed at half size, 500 by 300, while one of exactly 794
    // keeps its size, so the limit itself still counts as fitting. The upper-case extension must
    // be recognised too. The last case has a picture's name but contents that don't decode, and is
    // treated like a file that is no picture.
    const std::vector<Case> cases = {
        {"wide picture", QStringLiteral("scan.PNG"), png(1000, 600), 500, 300},
        {"narrow picture", QStringLiteral("photo.png"), png(300, 200), 300, 200},
        {"exactly the image's width", QStringLiteral("photo.png"), png(794, 100), 794, 100},
        {"not a picture", QStringLiteral("contract.pdf"), QByteArray("%PDF-1.4"), 0, 0},
        {"picture name, other contents", QStringLiteral("broken.jpg"), QByteArray("not an image"), 0, 0},
    };
    // Converts pixels at 96 to the inch into the report's millimetres: 500 pixels give 132.29 mm,
    // and 794 give 210.08 mm, about the width of the paper.
    auto mm = [](double px) { return px * 25.4 / 96.0; };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Entry e;
        const int id = addEntry(e);
        const int doc = addDocument(QStringLiteral("attachment"), c.fileName, c.contents);
        // The link has to exist before ShowEntry, which decides whether the attachment label is
        // shown. The label appears for every kind of file; only the printed image depends on the
        // contents.
        linkDocument(id, doc);
        fmTransDetails->ShowEntry(id);
        EXPECT_FALSE(fmTransDetails->laAttachment->isHidden());
        EXPECT_EQ(fmTransDetails->laAttachment->text(), QStringLiteral("attachment"));

        const auto printed = print();
        ASSERT_NE(printed, nullptr);
        const QList<rpt::Primitive> images = printed->ItemsNamed(QStringLiteral("imAttachment"));
        // The picture band is looked for on the last page and must be there exactly once, even
        // when there is no picture to print.
        QList<rpt::PlacedBand> bands;
        for (const rpt::PlacedBand& b : printed->BandsOnPage(printed->PageCount() - 1))
            if (b.Name == QStringLiteral("bPicture"))
                bands << b;
        ASSERT_EQ(bands.size(), 1);
        // Zero marks the cases without a picture: the band stays, shrunk to one pixel or about
        // 0.26 mm, and carries no image.
        if (c.width == 0) {
            EXPECT_TRUE(images.isEmpty());
            EXPECT_NEAR(bands.first().RectMm.height(), mm(1), 1e-6);
            continue;
        }
        ASSERT_EQ(images.size(), 1);
        EXPECT_NEAR(images.first().RectMm.width(), mm(c.width), 1e-6);
        EXPECT_NEAR(images.first().RectMm.height(), mm(c.height), 1e-6);
        // The band is two pixels higher than the image: for the halved picture 302 pixels, about
        // 79.90 mm, against 79.38 mm for the image.
        EXPECT_NEAR(bands.first().RectMm.height(), mm(c.height + 2), 1e-6);
    }

    // Without a document the band is one pixel high and holds no image.
    Entry plain;
    fmTransDetails->ShowEntry(addEntry(plain));
    EXPECT_TRUE(fmTransDetails->laAttachment->isHidden());
    const auto printed = print();
    ASSERT_NE(printed, nullptr);
    EXPECT_TRUE(printed->ItemsNamed(QStringLiteral("imAttachment")).isEmpty());
}

TEST_F(TfmTransDetailsTest, TheDocumentLinkRefusesAUserWhoMayNotReadDocuments)
{
    // Changes the rights of the role while the program is running. The update is committed first
    // and dmData's transaction is ended next, and only then are the rights loaded again, so that
    // the reload comes after the change is stored.
    const auto setRights = [this](const QString& functions) {
        journal_test::exec(conn, QStringLiteral("update Roles set Functions = :F where RoleName = 'poster'"),
                           {{QStringLiteral("F"), functions}});
        conn->transaction()->commit();
        dmData->Commit();
        fmMain->Security->LoadRights(dmData->sqGeneral);
    };
    setRights(QStringLiteral("acc, docrdr"));
    Entry e;
    const int id = addEntry(e);
    linkDocument(id, addDocument(QStringLiteral("receipt"), QStringLiteral("receipt.txt"), QByteArray("r")));
    fmTransDetails->ShowEntry(id);
    fmTransDetails->show();
    // These checks make sure that the link was usable under the first set of rights; otherwise the
    // later refusal could come from a link that was never active. isVisible also needs the window
    // itself to be shown, hence the show() above.
    ASSERT_TRUE(fmTransDetails->laAttachment->isVisible());
    ASSERT_TRUE(fmTransDetails->laAttachment->isEnabled());

    // The right is taken away while the window shows the link.
    setRights(QStringLiteral("acc"));
    // Must be in place before the click, so that the refusal is recorded for the checks below
    // instead of waiting for someone to answer it.
    ScopedScriptedPrompts prompts;
    QTest::mouseClick(fmTransDetails->laAttachment, Qt::LeftButton);
    ASSERT_EQ(prompts->recorded().size(), 1u);
    EXPECT_EQ(prompts->lastText(), QStringLiteral("ليس لديك صلاحية للقيام بهذه العملية"));
    // The refusal has to come before any document window is created: none may exist under the main
    // window, not even a hidden one. The message is an ordinary prompt, so the error dialog stays
    // closed.
    EXPECT_TRUE(fmMain->findChildren<TfmDocumentsMod*>().isEmpty());
    EXPECT_TRUE(fmTransDetails->isVisible()) << "the refused link leaves the entry shown";
    EXPECT_FALSE(fmErrorDlg->isVisible());
}

TEST_F(TfmTransDetailsTest, ThePrintButtonKeepsTheWindowOpenACallFromCodeClosesIt)
{
    Entry e;
    e.Title = QStringLiteral("kept");
    fmTransDetails->ShowEntry(addEntry(e));
    fmTransDetails->show();
    ASSERT_NE(print(), nullptr);
    EXPECT_TRUE(fmTransDetails->isVisible());

    // A commit closes the lines query; printing loads the entry again.
    dmData->Commit();
    // Confirms the starting point of the next step: with the query closed, the direct call can
    // print the entry only by loading it again.
    ASSERT_FALSE(fmTransDetails->sqTransDetails->isOpen());
    // Called directly with a null sender, unlike the button click in print(). That difference
    // decides whether the window closes afterwards. It adds the second preview, after the one from
    // the button.
    fmTransDetails->bbReportClick(nullptr);
    ASSERT_EQ(previews.size(), 2u);
    EXPECT_TRUE(previews.back()->TextsOnPage(0).contains(QStringLiteral("kept")));
    EXPECT_FALSE(fmTransDetails->isVisible());
    EXPECT_FALSE(fmTransDetails->sqTransDetails->isOpen());

    // An entry without lines prints nothing.
    Entry empty;
    empty.Lines = {};
    const int id = addEntry(empty);
    // Deletes whatever lines the entry has, so it is certain to have none, and commits before the
    // window loads it.
    journal_test::exec(conn, QStringLiteral("delete from Trans where EntryID = :E"), {{QStringLiteral("E"), id}});
    conn->transaction()->commit();
    fmTransDetails->ShowEntry(id);
    EXPECT_EQ(fmTransDetails->StringGrid1->rowCount(), 0);
    // Null here means that the click added no preview at all, which is the expected result and not
    // a failed print.
    EXPECT_EQ(print(), nullptr);
}

TEST_F(TfmTransDetailsTest, TheReportOptionPreviewsANewEntryRightAfterPosting)
{
    fmMain->AutoReport = true;
    auto* dlg = new TfmAddTrans();
    dlg->Reset();
    // open() returns at once, unlike exec(), so the test can go on to fill in the fields and press
    // the button itself.
    dlg->open();
    dlg->edValue->setText(QStringLiteral("60"));
    dlg->cbDebitAccount->setEditText(QStringLiteral("[11] Cash"));
    dlg->cbCreditAccount->setEditText(QStringLiteral("[12] Bank"));
    dlg->edDetails->setText(QStringLiteral("printed at once"));
    QTest::mouseClick(dlg->bbOk, Qt::LeftButton);
    // The result stays readable after the dialog has closed, but only until it is deleted.
    // Asserting acceptance first separates a refused posting from a missing report.
    ASSERT_EQ(dlg->result(), QDialog::Accepted);
    delete dlg;

    // Nothing in this test presses the print button, so the one preview must come from posting the
    // entry.
    ASSERT_EQ(previews.size(), 1u);
    const rpt::LaidOutDocument& doc = *previews.front();
    EXPECT_EQ(text(doc, QStringLiteral("laDetails")), QStringLiteral("printed at once"));
    // The single value of 60 becomes two lines, a debit on the cash account and a credit on the
    // bank account, so the debit column reads 60.00 and 0.00.
    EXPECT_EQ(column(doc, QStringLiteral("fdDebit")), (QStringList{QStringLiteral("60.00"), QStringLiteral("0.00")}));
    EXPECT_EQ(text(doc, QStringLiteral("laCreditTotal")), QStringLiteral("60.00"));
    // The entry was committed before it was shown.
    EXPECT_EQ(rows(QStringLiteral("select Title from TransTitles")), QStringList{QStringLiteral("printed at once")});
    // The report is produced through the details window, yet that window must not be left open in
    // front of the user.
    EXPECT_FALSE(fmTransDetails->isVisible());
}

INSTANTIATE_TEST_SUITE_P(Engines, TransDetailsModes,
                         ::testing::Values(TestDatabase::Mode::Embedded, TestDatabase::Mode::Server),
                         [](const ::testing::TestParamInfo<TestDatabase::Mode>& Info) {
                             // Gives each run a readable name ending in Server or Embedded in
                             // place of an index. The names must differ and consist of letters,
                             // digits or underscores, so a new mode needs its own text here.
                             return Info.param == TestDatabase::Mode::Server ? std::string("Server")
                                                                             : std::string("Embedded");
                         });

} // namespace

// Importing clients from a text file, driven offscreen.

#include "InstallmentsFixture.h"
#include "ApplicationTitle.h"
#include "LeftToRightColumn.h"
#include "RightCheck.h"
#include "TfmImportClients.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFile>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QTableWidget>

#include <gtest/gtest.h>

// Drives the client import window as a user would: bytes go to a text file, the file is loaded
// through a scripted open dialog, and the result is read back from the grid, the recorded prompts,
// the error dialog and committed database rows. The fixture opens a fresh window for each test,
// with three groups to choose from, and the tests reach it through the helpers. A load must come
// before an add, because adding works on the ticked grid rows. The tests cover line splitting,
// both encodings, a failure part way through an import, and the refusals that must leave the grid
// or the database unchanged.
class TfmImportClientsTest : public InstallmentsFixture
{
protected:
    void SetUp() override
    {
        InstallmentsFixture::SetUp();
        // Together with the fixture's own group 1 these give the combo three entries that tests
        // select by index: 0 can take clients, 1 has a null BranchAccountID, 2 points at branch
        // 20, which is refused as well.
        execAll({"insert into ClientGroups (GroupID, GroupName) values (2, 'No branch')",
                 "insert into ClientGroups (GroupID, GroupName, BranchAccountID) values (3, 'Secret', 20)"});
        // Both commits come before LoadImportGroups, so the combo is filled from committed groups
        // and not from a transaction begun earlier.
        conn->transaction()->commit();
        dmData->Commit();
        window = new TfmImportClients();
        LoadImportGroups(window);
        window->show();
    }

    void TearDown() override
    {
        // A finished import may already have destroyed the window. The QPointer is then null and
        // the delete does nothing.
        delete window.data();
        InstallmentsFixture::TearDown();
    }

    // Reuses one path, so a second call in a test replaces the earlier content. The bytes reach
    // the disk when f is destroyed on return, before the caller uses the path.
    QString writeFile(const QByteArray& bytes)
    {
        const QString path = db->folder() + QStringLiteral("/clients.txt");
        QFile f(path);
        EXPECT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(bytes);
        return path;
    }

    // Loads the file through the open dialog, as the user does.
    void load(const QByteArray& bytes, bool codePage)
    {
        // The encoding choice and the dialog's answer must both be in place before the click,
        // which reads them while it runs.
        window->cxNoUnicode->setChecked(codePage);
        prompts->answerOpenFile(writeFile(bytes));
        window->bbLoad->click();
    }

    // Gives one string per row, such as "1|1|Ali|4410|0795": number, tick, name, card, phone. The
    // tick cell has no text of its own, so IsTicked supplies 1 or 0. The other cells must hold an
    // item, since item() is dereferenced unchecked.
    QStringList grid()
    {
        QStringList r;
        for (int row = 0; row < window->sgClients->rowCount(); ++row) {
            QStringList cells;
            for (int col = 0; col < window->sgClients->columnCount(); ++col)
                cells.append(col == TfmImportClients::colSelect ? QString::number(window->IsTicked(row))
                                                                : window->sgClients->item(row, col)->text());
            r.append(cells.join(QLatin1Char('|')));
        }
        return r;
    }

    int clients() { return committed("select count(*) from Clients").value(0).toInt(); }

    QPointer<TfmImportClients> window;
};

// The number of fields decides their meaning: three are name, card and phone, two are name and
// phone, and one is a phone. Commas after the second stay in the phone, so "0795, ext 2" survives
// whole. Arabic commas split like Latin ones, Arabic digits become Latin, surrounding quotes go,
// and a line of nothing but quotes and blanks is rejected.
TEST_F(TfmImportClientsTest, LinesAreSplitIntoNameCardAndPhone)
{
    struct LineCase { QString line; bool kept; QString name, card, phone; };
    const LineCase cases[] = {
        {QStringLiteral("أحمد علي، ٤٤١٠، ٠٧٩٥ ١٢٣"), true, QStringLiteral("أحمد علي"), QStringLiteral("4410"),
         QStringLiteral("0795 123")},
        {QStringLiteral("\"Ali\", '4410', \"0795\""), true, QStringLiteral("Ali"), QStringLiteral("4410"),
         QStringLiteral("0795")},
        {QStringLiteral("Ali, 4410, 0795, ext 2"), true, QStringLiteral("Ali"), QStringLiteral("4410"),
         QStringLiteral("0795, ext 2")},
        {QStringLiteral("Ali, 4410"), true, QStringLiteral("Ali"), QString(), QStringLiteral("4410")},
        {QStringLiteral("0795 ١٢"), true, QString(), QString(), QStringLiteral("0795 12")},
        {QStringLiteral("  \"\" ' "), false, {}, {}, {}},
    };
    for (const LineCase& c : cases) {
        SCOPED_TRACE(c.line.toStdString());
        TImportedClient client;
        ASSERT_EQ(TfmImportClients::ParseLine(c.line, client), c.kept);
        if (!c.kept)
            continue;
        EXPECT_EQ(client.Name, c.name);
        EXPECT_EQ(client.CardID, c.card);
        EXPECT_EQ(client.Phone, c.phone);
    }
}

// Follows one import through a failure and its retry. Blank lines take no row, so the clients are
// numbered 1 to 4. With row 1 unticked, the first click stores row 0, skips row 1, and stops at
// row 2, whose card 2 would give the existing code CL-2. The second click adds rows 2 and 3.
TEST_F(TfmImportClientsTest, AFileInTheArabicCodePageIsImportedWithAnAccountPerClient)
{
    // Four clients in code page 1256 between blank lines; the third one's
    // card id gives the code of an account that exists.
    load(QByteArray("\xC3\xCD\xE3\xCF\xA1 4410\xA1 0795\r\n"
                    "\r\n"
                    "   \t\r\n"
                    "\xD3\xC7\xE1\xE3, 4411, 0796\r\n"
                    "\xE3\xDF\xD1\xD1, 2, 0797\r\n"
                    "\"\xE1\xED\xE1\xEC\", 4412, 0798\r\n"),
         true);
    EXPECT_EQ(grid(), (QStringList{QStringLiteral("1|1|أحمد|4410|0795"), QStringLiteral("2|1|سالم|4411|0796"),
                                   QStringLiteral("3|1|مكرر|2|0797"), QStringLiteral("4|1|ليلى|4412|0798")}));
    // The tick is a check box.
    QTableWidgetItem* tick = window->sgClients->item(1, TfmImportClients::colSelect);
    EXPECT_TRUE(tick->flags() & Qt::ItemIsUserCheckable);
    EXPECT_TRUE(tick->text().isEmpty());
    tick->setCheckState(Qt::Unchecked);
    window->cbGroups->setCurrentIndex(0);
    const int before = clients();

    // The duplicate code stops the import after the first client, which
    // stays stored and is no longer ticked.
    window->bbAdd->click();
    EXPECT_TRUE(fmErrorDlg->isVisible());
    EXPECT_TRUE(fmErrorDlg->stTitle->text().endsWith(QStringLiteral("مكرر")));
    EXPECT_EQ(prompts->lastText(), QStringLiteral("تمت إضافة 1 عميل"));
    EXPECT_TRUE(window->isVisible());
    EXPECT_EQ(clients(), before + 1);
    // A stored row loses its tick, which is what keeps the retry from adding it twice. The row
    // that failed keeps its tick.
    EXPECT_FALSE(window->IsTicked(0));
    EXPECT_TRUE(window->IsTicked(2));

    // Corrected, the rest goes in and the window closes.
    window->sgClients->item(2, TfmImportClients::colCardID)->setText(QStringLiteral("4413"));
    // The first click returned with this dialog still showing, so the test has to close it itself.
    fmErrorDlg->close();
    window->bbAdd->click();
    EXPECT_EQ(prompts->lastText(), QStringLiteral("تمت إضافة 2 عميل"));
    // The null test comes first because closing may also destroy the window.
    EXPECT_TRUE(window.isNull() || !window->isVisible());
    // Joining Accounts shows that each stored client got an account of its own: the code is "CL-"
    // plus the card, the name is the client's, and the parent is 9. The unticked سالم is absent,
    // and the third client carries the corrected card 4413.
    EXPECT_EQ(committed("select c.ClientName, c.CardID, c.Phone1, c.GroupID, a.Code, a.AccountName, "
                        "a.ParentAccountID, a.AccountType from Clients c join Accounts a on a.AccountID = c.AccountID "
                        "where c.ClientID > 4 order by c.ClientID"),
              (QStringList{QStringLiteral("أحمد|4410|0795|1|CL-4410|أحمد|9|1"),
                           QStringLiteral("مكرر|4413|0797|1|CL-4413|مكرر|9|1"),
                           QStringLiteral("ليلى|4412|0798|1|CL-4412|ليلى|9|1")}));
}

// The byte order mark must not end up in the first name, and the phone's Arabic digits turn Latin
// while its inner space stays.
TEST_F(TfmImportClientsTest, AUtf8FileLoadsAsWrittenAndAnUnreadableFileKeepsTheGrid)
{
    load(QByteArray("\xEF\xBB\xBF") + QStringLiteral("سالم، ٤٤١١، ٠٧٩٦ ١٢٣\n").toUtf8(), false);
    EXPECT_EQ(grid(), QStringList{QStringLiteral("1|1|سالم|4411|0796 123")});
    // The phone reads left to right in the right-to-left grid.
    for (int column : {int(TfmImportClients::colCardID), int(TfmImportClients::colPhone)}) {
        auto* delegate = dynamic_cast<LeftToRightDelegate*>(window->sgClients->itemDelegateForColumn(column));
        ASSERT_NE(delegate, nullptr);
        QStyleOptionViewItem option;
        // The option starts with the grid's own direction, so LeftToRight afterwards can only come
        // from the delegate.
        option.initFrom(window->sgClients);
        delegate->initStyleOption(&option, window->sgClients->model()->index(0, column));
        EXPECT_EQ(option.direction, Qt::LeftToRight);
    }
    // No such file was written, so opening it fails. This is reported in the error dialog, and the
    // rows loaded before must remain.
    prompts->answerOpenFile(db->folder() + QStringLiteral("/missing.txt"));
    window->bbLoad->click();
    EXPECT_TRUE(fmErrorDlg->isVisible());
    EXPECT_EQ(grid(), QStringList{QStringLiteral("1|1|سالم|4411|0796 123")});
}

TEST_F(TfmImportClientsTest, NothingIsAddedWithoutAGroupWithABranchOrWithoutTheRight)
{
    load(QByteArray("Ali, 4410, 0795\n"), false);
    const int before = clients();
    struct RefusalCase { const char* name; int group; QString message; };
    // Index -1 means nothing is selected. A branch the user may not use gets the same message as a
    // missing one.
    for (const RefusalCase& c :
         {RefusalCase{"no group", -1, QStringLiteral("لابد من إختيار مجموعة")},
          RefusalCase{"no branch", 1, QStringLiteral("لا يوجد حساب فرعي متاح لهذه المجموعة، لا يمكن إنشاء حسابات للعملاء")},
          RefusalCase{"a private branch", 2,
                      QStringLiteral("لا يوجد حساب فرعي متاح لهذه المجموعة، لا يمكن إنشاء حسابات للعملاء")}}) {
        SCOPED_TRACE(c.name);
        window->cbGroups->setCurrentIndex(c.group);
        window->bbAdd->click();
        EXPECT_EQ(prompts->lastText(), c.message);
    }
    login(ReaderID, QStringLiteral("Reader"), QStringLiteral("readers"));
    // Goes back to the group that can take clients, so that the missing right is the one remaining
    // reason to refuse.
    window->cbGroups->setCurrentIndex(0);
    window->bbAdd->click();
    EXPECT_EQ(prompts->lastText(), QString::fromUtf8(NoRightText));
    EXPECT_EQ(clients(), before);
    // Card 4410 would have produced CL-4410, so a count of 0 shows that no account was left behind
    // without its client.
    EXPECT_EQ(committed("select count(*) from Accounts where Code starting with 'CL-44'").value(0).toInt(), 0);
}


TEST_F(TfmImportClientsTest, AFileThatIsNotTextIsRefusedNamingItsLine)
{
    load(QByteArray("Ali, 4410, 0795\n"), false);
    const QStringList before = grid();
    ASSERT_EQ(before.size(), 1);
    EXPECT_EQ(prompts->recorded().front().caption, QStringLiteral("تحميل الملف"));
    EXPECT_EQ(prompts->recorded().front().text, QStringLiteral("ملفات نصية (*.txt *.csv);;كل الملفات (*)"));
    struct FileCase { const char* name; QByteArray bytes; bool codePage; QString message; };
    // The start of a PNG file.
    const QByteArray picture("\x89PNG\r\n\x1A\n\0\0\0\rIHDR\0\0\x01\0\0\0\x01\0\x08\x06\0\0\0\x1F\x15\xC4\x89", 33);
    const FileCase cases[] = {
        {"a picture", picture, false,
         QStringLiteral("الملف ليس نصاً بترميز UTF-8: السطر 1 غير مقروء، أو اختر Non-Unicode")},
        {"a picture in the code page", picture, true,
         QStringLiteral("الملف ليس ملفاً نصياً: في السطر 3 محرف غير مقروء (رمز 0)")},
        {"a NUL inside the second line", QByteArray("Ali, 4410\nSam\0i, 4411\n", 22), false,
         QStringLiteral("الملف ليس ملفاً نصياً: في السطر 2 محرف غير مقروء (رمز 0)")},
        {"a NUL in the code page", QByteArray("\xD3\xC7\0\xE1\xE3, 4411\n", 11), true,
         QStringLiteral("الملف ليس ملفاً نصياً: في السطر 1 محرف غير مقروء (رمز 0)")},
        {"no UTF-8", QByteArray("Ali, 4410\n\xC3\xCD\xE3\xCF, 4411\n"), false,
         QStringLiteral("الملف ليس نصاً بترميز UTF-8: السطر 2 غير مقروء، أو اختر Non-Unicode")},
    };
    for (const FileCase& c : cases) {
        SCOPED_TRACE(c.name);
        // Loading records the open dialog too, so the refusal is the last entry and not the first.
        prompts->clear();
        load(c.bytes, c.codePage);
        EXPECT_EQ(prompts->lastText(), c.message);
        EXPECT_EQ(prompts->recorded().back().caption, ApplicationTitle::get());
        EXPECT_FALSE(ApplicationTitle::get().isEmpty());
        EXPECT_EQ(grid(), before);
    }
    // NULs and blanks around a line are trimmed as control characters.
    load(QByteArray("\0 Ali, 4410, 0795 \0\r\n", 21), false);
    EXPECT_EQ(grid(), QStringList{QStringLiteral("1|1|Ali|4410|0795")});
}

// The ticked rows are checked before the first one is stored: Ali in row 0 is valid, yet stays
// unstored and ticked while a later row is at fault. Lengths count characters, not bytes, so the
// name is reported as 5000 although its UTF-8 form takes 10000.
TEST_F(TfmImportClientsTest, RowsWithoutANameOrTooLongAreNamedAndNothingIsAdded)
{
    const QByteArray longName = QString(5000, QChar(0x0628)).toUtf8();
    load("Ali, 4410, 0795\n" + longName + ", 4411, 0796\n0797\nSam, 4413, " + QByteArray(51, '7') + "\n", false);
    ASSERT_EQ(window->sgClients->rowCount(), 4);
    window->cbGroups->setCurrentIndex(0);
    const int before = clients();
    struct RowCase { int untick; QString message; };
    const RowCase cases[] = {
        {-1, QStringLiteral("العميل رقم 2: العميل أطول من 100 حرفاً (5000 حرفاً)")},
        {1, QStringLiteral("العميل رقم 3: لابد من كتابة إسم العميل")},
        {2, QStringLiteral("العميل رقم 4: رقم الهاتف أطول من 50 حرفاً (51 حرفاً)")},
    };
    // The unticking adds up. Each case drops the row named by the previous message, so the next
    // faulty row comes to light: client 2, then 3, then 4.
    for (const RowCase& c : cases) {
        if (c.untick >= 0)
            window->sgClients->item(c.untick, TfmImportClients::colSelect)->setCheckState(Qt::Unchecked);
        prompts->clear();
        window->bbAdd->click();
        EXPECT_EQ(prompts->lastText(), c.message);
        // Exactly one prompt means that no count of added clients follows the refusal.
        EXPECT_EQ(prompts->recorded().size(), 1u);
        EXPECT_FALSE(fmErrorDlg->isVisible());
        EXPECT_EQ(clients(), before);
        EXPECT_TRUE(window->IsTicked(0));
    }
    // With the last faulty row unticked, Ali alone is left to import. Unticked rows are not
    // checked, so their faults no longer block the add.
    window->sgClients->item(3, TfmImportClients::colSelect)->setCheckState(Qt::Unchecked);
    window->bbAdd->click();
    EXPECT_EQ(prompts->lastText(), QStringLiteral("تمت إضافة 1 عميل"));
    EXPECT_EQ(clients(), before + 1);
}

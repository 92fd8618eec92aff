// The main window's year-end archive link: offered to the login "sysdba"
// with the system administrator's right while last year's lines wait, asked,
// run, reported, and gone once done; the journal afterwards; the right looked
// at again by the link's handler and by the archive itself.

#include "TfmMain.h"

#include "AppTest.h"
#include "FbConnection.h"
#include "FbTransaction.h"
#include "PostingOptions.h"
#include "ScriptedPrompts.h"
#include "TdmData.h"
#include "TSecurityClass.h"
#include "TfmErrorDlg.h"
#include "TfmTransactions.h"

#include <QDate>
#include <QLabel>
#include <QPlainTextEdit>
#include <QTableWidget>
#include <QTabWidget>
#include <QTest>

#include <utility>
#include <vector>

namespace {

using testdb::exec;
using testdb::scalar;

const int LastYear = QDate::currentDate().year() - 1;

class TfmMainArchiveTest : public AppTest
{
protected:
    void SetUp() override
    {
        DbTest::SetUp();
        usePrivatePaths();
        testdb::addRole(conn, QStringLiteral("admins"), QStringLiteral("sysadm"));
        testdb::addRole(conn, QStringLiteral("bookkeepers"), QStringLiteral("accadm"));
        testdb::addUser(conn, 500, QStringLiteral("SysDBA"), QStringLiteral("Owner"), QStringLiteral("admins"));
        // A member of the group in which the template's administrator posts.
        exec(conn, QStringLiteral("insert into UserGroups (UserID, GroupID) values (500, 1)"));
        testdb::addConfig(conn, QDateTime());
        testdb::addAccount(conn, 9, 0, 2, QStringLiteral("1"), QStringLiteral("Assets"));
        testdb::addAccount(conn, 1, 9, 1, QStringLiteral("11"), QStringLiteral("Cash"));
        testdb::addAccount(conn, 2, 9, 1, QStringLiteral("12"), QStringLiteral("Bank"));
        conn->transaction()->commit();

        connectData();
        createSettingsWindows();
        dmData->onShowError = [](const QString& module, const QString& title, const QString& detail, bool warning) {
            TfmMain::ShowError(module, title, detail, warning);
        };
        TfmErrorDlg::ForcedUsageReport = [this](const QString& module, const QJsonObject& details) {
            errors.emplace_back(module, details.value(QStringLiteral("title")).toString());
            fmErrorDlg->close();
        };
        CurrentPostingOptions().LoginName = QStringLiteral("SysDBA");
        CurrentPostingOptions().UserID = 500;

        // A balanced entry in the middle of last year.
        const QDateTime when(QDate(LastYear, 6, 1), QTime(9, 0));
        const int id = dmData->GetNewEntryID();
        ASSERT_TRUE(dmData->AddTrans(1, id, 1, QStringLiteral("a"), 0, 120, when));
        ASSERT_TRUE(dmData->AddTrans(2, id, 1, QStringLiteral("b"), 120, 0, when));
        ASSERT_TRUE(dmData->AddTransTitle(id, 1, QStringLiteral("t"), 1, 0, 120, when, QString()));
        ASSERT_TRUE(dmData->CheckEntry(id, true));
    }

    void TearDown() override
    {
        TfmErrorDlg::ForcedUsageReport = nullptr;
        AppTest::TearDown();
    }

    TfmMain* login(const QString& name, const QString& role = QStringLiteral("admins"))
    {
        delete fmMain;
        fmMain = new TfmMain(nullptr, name, QString(), 500, role);
        fmMain->LoginName = name;
        fmMain->resize(1110, 661);
        fmMain->show();
        fmMain->PageControl1->setCurrentWidget(fmMain->tsManage);
        return fmMain;
    }

    int oldLines()
    {
        conn->transaction()->commit();
        return scalar(conn, QStringLiteral("select count(*) from Trans where TransType = 1")).toInt();
    }

    ScopedScriptedPrompts prompts;
    std::vector<std::pair<QString, QString>> errors;
};

} // namespace

TEST_F(TfmMainArchiveTest, LinkIsOfferedToSysdbaOnlyWhileOldLinesWait)
{
    EXPECT_TRUE(login(QStringLiteral("clerk"))->laArchiving->isHidden());
    // The name alone is not enough: the role must hold the right.
    EXPECT_TRUE(login(QStringLiteral("sysdba"), QStringLiteral("bookkeepers"))->laArchiving->isHidden());
    TfmMain* main = login(QStringLiteral("SysDBA"));
    ASSERT_FALSE(main->laArchiving->isHidden());
    ASSERT_TRUE(main->laArchiving->isEnabled());

    // No: nothing happens.
    prompts->answerQuestion(false);
    QTest::mouseClick(main->laArchiving, Qt::LeftButton);
    ASSERT_EQ(prompts->recorded().size(), 1u);
    const auto& question = prompts->recorded().front();
    EXPECT_EQ(question.caption, QStringLiteral("ترحيل البيانات"));
    EXPECT_TRUE(question.text.startsWith(QStringLiteral("سوف يتم تجميع معاملات العام الماضي %1 و وضع").arg(LastYear)));
    EXPECT_TRUE(question.text.endsWith(QStringLiteral("\nهل تريد اﻹستمرار في هذه العملية")));
    EXPECT_EQ(oldLines(), 2);
    EXPECT_FALSE(main->laArchiving->isHidden());

    // Yes: archived, told, and the link goes.
    prompts->clear();
    prompts->answerQuestion(true);
    QTest::mouseClick(main->laArchiving, Qt::LeftButton);
    EXPECT_EQ(oldLines(), 0);
    EXPECT_EQ(scalar(conn, QStringLiteral("select count(*) from Trans where TransType = 3")).toInt(), 2);
    ASSERT_EQ(prompts->messages().size(), 1u);
    EXPECT_EQ(prompts->messages().front().caption, QStringLiteral("ترحيل بيانات"));
    EXPECT_EQ(prompts->messages().front().text, QStringLiteral("تم ترحيل حسابات العام الماضي بنجاح"));
    EXPECT_TRUE(main->laArchiving->isHidden());
    EXPECT_TRUE(errors.empty());

    // The next login does not offer it again.
    EXPECT_TRUE(login(QStringLiteral("sysdba"))->laArchiving->isHidden());

    // The journal lists the carry-forward entry, and no empty header of the
    // archived one.
    TfmTransactions journal;
    journal.bbLastClick();
    QStringList titles;
    for (int r = 0; r < journal.StringGrid1->rowCount(); ++r)
        titles << journal.StringGrid1->item(r, TfmTransactions::ColTitle)->text();
    EXPECT_EQ(titles, QStringList{QStringLiteral("ترحيل العام %1").arg(LastYear)});
    EXPECT_EQ(scalar(conn, QStringLiteral("select count(*) from TransTitles where Title = 't'")).toInt(), 0);
}

// The right is looked at where the archive runs: by the link's handler, from
// the rights the main window holds, and by the archive, from the role as it
// is stored now.
TEST_F(TfmMainArchiveTest, ArchiveWithoutTheRightIsRefusedAndChangesNothing)
{
    TfmMain* main = login(QStringLiteral("sysdba"));
    ASSERT_FALSE(main->laArchiving->isHidden());

    // Another administrator takes the right away meanwhile.
    exec(conn, QStringLiteral("update Roles set Functions = 'accadm' where RoleName = 'admins'"));
    conn->transaction()->commit();
    dmData->Commit();

    // The archive itself refuses, although the window still holds the right.
    prompts->answerQuestion(true);
    QTest::mouseClick(main->laArchiving, Qt::LeftButton);
    EXPECT_EQ(oldLines(), 2);
    EXPECT_EQ(scalar(conn, QStringLiteral("select count(*) from Trans where TransType = 3")).toInt(), 0);
    EXPECT_EQ(scalar(conn, QStringLiteral("select count(*) from TransTitles")).toInt(), 1);
    EXPECT_TRUE(prompts->messages().empty());
    ASSERT_EQ(errors.size(), 1u);
    EXPECT_EQ(errors[0], std::make_pair(QStringLiteral("main"), QStringLiteral("لم يتم الترحيل")));
    EXPECT_TRUE(fmErrorDlg->meDetail->toPlainText().contains(QStringLiteral("صلاحية مدير النظام")));
    EXPECT_EQ(scalar(conn, QStringLiteral("select count(*) from Log where LogType = 'Archive'")).toInt(), 0);

    // Once the window has read the rights again, its handler asks nothing,
    // even with the link left showing.
    main->Security->LoadRights(dmData->sqGeneral);
    prompts->clear();
    main->laArchiving->setVisible(true);
    main->laArchiving->setEnabled(true);
    main->laArchivingClick();
    EXPECT_TRUE(prompts->recorded().empty());
    EXPECT_EQ(oldLines(), 2);
}

TEST_F(TfmMainArchiveTest, FailedArchiveIsShownTwiceAndTheLinkStays)
{
    conn->executeImmediate(QStringLiteral("create exception ArchiveFault 'injected'"));
    conn->transaction()->commit();
    conn->executeImmediate(QStringLiteral(
        "create trigger ArchiveFault1 for Trans before delete as begin exception ArchiveFault; end"));
    conn->transaction()->commit();
    dmData->IBConnection1->close();
    dmData->IBConnection1->open();

    TfmMain* main = login(QStringLiteral("sysdba"));
    ASSERT_FALSE(main->laArchiving->isHidden());
    prompts->answerQuestion(true);
    QTest::mouseClick(main->laArchiving, Qt::LeftButton);

    EXPECT_EQ(oldLines(), 2);
    EXPECT_TRUE(prompts->messages().empty());
    ASSERT_EQ(errors.size(), 2u);
    EXPECT_EQ(errors[0], std::make_pair(QStringLiteral("accounting"), QStringLiteral("خطأ في الترحيل")));
    EXPECT_EQ(errors[1], std::make_pair(QStringLiteral("main"), QStringLiteral("لم يتم الترحيل")));
    EXPECT_TRUE(fmErrorDlg->meDetail->toPlainText().contains(QStringLiteral("injected")));
    EXPECT_FALSE(main->laArchiving->isHidden());
}

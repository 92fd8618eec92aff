// Two users, each on a connection of their own: one deletes a store in the
// stores editor while the other records an action on it, in both orders and
// with either side's work committed or still under way. One of them wins;
// the other is told in Arabic and leaves nothing behind. A transfer names
// its target store through its receiving supply, written with it.

#include "BatchFixture.h"

#include "StockItemChecks.h"
#include "TfmEditStocks.h"
#include "TfmErrorDlg.h"

#include <QPlainTextEdit>

namespace {

using namespace StockAction;

const QString Title = QStringLiteral("توريد");

class StoreInUseTest : public BatchFixture
{
protected:
    // The keeper administers the stores as well.
    void SetUp() override
    {
        BatchFixture::SetUp();
        if (!conn)
            return;
        execAll({"update Roles set Functions = 'stkadm,acc' where RoleName = 'keepers'"});
        conn->transaction()->commit();
        login(ClerkID, QStringLiteral("Keeper"));
        settings(true, 14);
    }

    // What the other user's stores editor writes when it deletes the store
    // and saves, without its commit yet.
    void otherDeletes(int store)
    {
        testdb::exec(conn, QStringLiteral("delete from Stocks where StockID = :S and not exists "
                                          "(select 1 from StockBatches b where b.StockID = :S)"),
                     {{QStringLiteral("S"), store}});
    }

    // The other user's recording of a supply into the store, through the
    // stock data module on the other connection, without its commit yet.
    void otherRecords(int store)
    {
        TdmStock other(conn, conn->transaction());
        const QDateTime t(QDate(2026, 3, 1), QTime(10, 0));
        int batch = -1;
        ASSERT_TRUE(other.AddBatch(Title, t, store, Supply, StockState::Applied, 3, 3, -1, -1, 0, -1, 0, QString(),
                                   GroupID, batch))
            << other.LastError.toStdString();
        ASSERT_TRUE(other.AddStockTrans(Supply, batch, PieceID, {}, 2, t, 3)) << other.LastError.toStdString();
    }

    // The dialog filled for a supply into the store, or a transfer from the
    // main store to it.
    void fillAction(int kind, int store)
    {
        start();
        chooseKind(kind);
        if (kind == Transfer) {
            chooseStore(dlg->cbStock, MainStore);
            chooseStore(dlg->cbToStock, store);
        } else {
            chooseStore(dlg->cbStock, store);
            pickAccount(SupplierID);
        }
        addCode(QStringLiteral("A-1"));
        typeText(dlg->edTitle, Title);
    }

    // The action refused: the dialog stays open with its rows and the error
    // names the store in Arabic.
    void expectRefused(int store)
    {
        EXPECT_TRUE(dlg->isVisible());
        EXPECT_EQ(dlg->StringGrid1->rowCount(), 1);
        EXPECT_TRUE(fmErrorDlg->isVisible());
        EXPECT_EQ(fmErrorDlg->stTitle->text(), TfmBatchInsert::FailureTitle);
        EXPECT_TRUE(fmErrorDlg->meDetail->toPlainText().contains(
            QStringLiteral("المخزن رقم %1 غير موجود، ربما حذفه مستخدم آخر").arg(store)))
            << fmErrorDlg->meDetail->toPlainText().toStdString();
        fmErrorDlg->close();
    }

    TfmEditStocks* openEditor()
    {
        auto* e = new TfmEditStocks();
        e->Prepare();
        e->show();
        return e;
    }

    // The store chosen in the editor and deleted (asked and answered yes).
    void deleteInEditor(TfmEditStocks* e, int store)
    {
        ASSERT_TRUE(e->sqStocks->locate(QStringLiteral("StockID"), store));
        prompts->answerQuestion(true);
        e->bbDelete->click();
    }

    bool storeExists(int store)
    {
        return committed(QStringLiteral("select count(*) from Stocks where StockID = :S"), {{QStringLiteral("S"), store}})
                   .value(0)
               == QStringLiteral("1");
    }

    QStringList batchesOf(int store)
    {
        return committed(QStringLiteral("select ActionID, Title from StockBatches where StockID = :S order by BatchID"),
                         {{QStringLiteral("S"), store}});
    }

    void deletingAndRecordingExcludeEachOther()
    {
        // Goods for the transfer below.
        record(Supply, StockState::Applied, {{PieceID, 10, 15}});
        const QString before = written();

        {
            SCOPED_TRACE("the other deletes the store and has not committed yet");
            otherDeletes(OtherStore);
            fillAction(Supply, OtherStore);
            confirm();
            expectRefused(OtherStore);
            // (The test's reads commit its connection: they wait for the
            // other's end.)
            conn->transaction()->commit();
            EXPECT_EQ(written(), before);
            EXPECT_FALSE(storeExists(OtherStore));
            // Both back as they were for the next case.
            testdb::exec(conn, QStringLiteral("insert into Stocks (StockID, StockName, DebitAccID) values (2, 'الفرع', 4)"));
            conn->transaction()->commit();
        }
        {
            SCOPED_TRACE("the other deletes the store and commits after the dialog read it");
            fillAction(Supply, OtherStore);
            otherDeletes(OtherStore);
            conn->transaction()->commit();
            confirm();
            expectRefused(OtherStore);
            EXPECT_EQ(written(), before);
            testdb::exec(conn, QStringLiteral("insert into Stocks (StockID, StockName, DebitAccID) values (2, 'الفرع', 4)"));
            conn->transaction()->commit();
        }
        {
            SCOPED_TRACE("a transfer to a store the other is deleting");
            otherDeletes(OtherStore);
            fillAction(Transfer, OtherStore);
            confirm();
            expectRefused(OtherStore);
            conn->transaction()->rollback();
            EXPECT_EQ(written(), before);
            EXPECT_TRUE(storeExists(OtherStore));
        }
        delete dlg;
        dlg = nullptr;

        {
            SCOPED_TRACE("the other records an action on the store and has not committed yet");
            otherRecords(OtherStore);
            TfmEditStocks* e = openEditor();
            deleteInEditor(e, OtherStore);
            e->bbSave->click();
            EXPECT_EQ(prompts->lastText(), StockItemChecks::StockUsedText());
            conn->transaction()->commit();
            EXPECT_TRUE(storeExists(OtherStore));
            EXPECT_EQ(batchesOf(OtherStore), QStringList{QStringLiteral("1|") + Title});
            e->close();
            execAll({"delete from StockTrans where BatchID in (select BatchID from StockBatches where StockID = 2)",
                     "delete from StockBatches where StockID = 2"});
            conn->transaction()->commit();
        }
        {
            SCOPED_TRACE("the other records an action and commits after the editor read the store");
            TfmEditStocks* e = openEditor();
            deleteInEditor(e, OtherStore);
            otherRecords(OtherStore);
            conn->transaction()->commit();
            e->bbSave->click();
            EXPECT_EQ(prompts->lastText(), StockItemChecks::StockUsedText());
            EXPECT_TRUE(storeExists(OtherStore));
            EXPECT_EQ(batchesOf(OtherStore), QStringList{QStringLiteral("1|") + Title});
            e->close();
        }
    }
};

class StoreInUseServerTest : public StoreInUseTest
{
protected:
    TestDatabase::Mode mode() const override { return TestDatabase::Mode::Server; }
};

} // namespace

TEST_F(StoreInUseTest, DeletingAStoreAndRecordingAnActionOnItExcludeEachOther)
{
    deletingAndRecordingExcludeEachOther();
}

TEST_F(StoreInUseServerTest, DeletingAStoreAndRecordingAnActionOnItExcludeEachOther)
{
    deletingAndRecordingExcludeEachOther();
}

#pragma once

// The stock action dialog driven as the user drives it, over the small stock
// of StockFixture: the settings' purchases, cash and tax accounts with a tax
// rate of 14, the account picker, and a store, kind, title, item rows and
// account chosen through the dialog's own controls.

#include "StockFixture.h"

#include "DatePickerInput.h"
#include "TfmAccountsTree.h"
#include "TfmBatchInsert.h"
#include "UserInput.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTableWidget>
#include <QTest>
#include <QTimer>

class BatchFixture : public StockFixture
{
public:
    // Public, so that the cases of a table reach them.
    void SetUp() override
    {
        StockFixture::SetUp();
        // Skipped (no server configured) or failed: there is no main window.
        if (IsSkipped() || HasFatalFailure())
            return;
        settings(true, 14);
        fmAccountsTree = new TfmAccountsTree();
    }

    void TearDown() override
    {
        delete dlg;
        dlg = nullptr;
        delete fmAccountsTree;
        fmAccountsTree = nullptr;
        StockFixture::TearDown();
    }

    void settings(bool priced, float taxRate, int taxAccount = TaxID)
    {
        fmMain->PricedStock = priced;
        fmMain->TaxRate = taxRate;
        fmMain->TaxAccountID = taxAccount;
        fmMain->PurchaseAccountID = PurchasesID;
        fmMain->CashAccountID = CashID;
        fmMain->CurrencyUnit = QStringLiteral("JD");
    }

    // A new dialog, prepared by the settings and shown.
    void start()
    {
        delete dlg;
        dlg = new TfmBatchInsert();
        ASSERT_TRUE(dlg->InitBatchInsert(fmMain->PricedStock));
        dlg->open();
    }

    // The kind's line in the list (lines are in ActionID order).
    void chooseKind(int kind)
    {
        chooseFromList(dlg->cbActionType, dlg->ActionIDs.indexOf(kind));
        ASSERT_EQ(dlg->ActionKind(), kind);
    }

    void chooseStore(QComboBox* combo, int store)
    {
        chooseFromList(combo, dlg->StockIDs.indexOf(store));
    }

    void addCode(const QString& code)
    {
        typeText(dlg->edItemCode, code);
        QTest::keyClick(dlg->edItemCode, Qt::Key_Return);
    }

    // The cell typed as the user types into it.
    void editCell(int row, int col, const QString& text)
    {
        QTableWidgetItem* item = dlg->StringGrid1->item(row, col);
        ASSERT_NE(item, nullptr);
        dlg->StringGrid1->setCurrentCell(row, col);
        item->setText(text);
    }

    QString cell(int row, int col) const
    {
        const QTableWidgetItem* item = dlg->StringGrid1->item(row, col);
        return item ? item->text() : QString();
    }

    // The account picked in the chart through the "..." button.
    void pickAccount(int accountID)
    {
        QTimer::singleShot(0, fmAccountsTree, [accountID] {
            fmAccountsTree->LocateAccount(accountID);
            QTest::mouseClick(fmAccountsTree->bbSelect, Qt::LeftButton);
            if (fmAccountsTree->isVisible())
                fmAccountsTree->reject();
        });
        QTest::mouseClick(dlg->bbSelectAccount, Qt::LeftButton);
    }

    void confirm() { QTest::mouseClick(dlg->bbDoAction, Qt::LeftButton); }

    // Everything an action writes, counted.
    QString written()
    {
        return QStringLiteral("%1 batches, %2 rows, %3 lines, %4 titles")
            .arg(count("StockBatches"))
            .arg(count("StockTrans"))
            .arg(count("Trans"))
            .arg(count("TransTitles"));
    }

    // The newest action's stored columns.
    QString lastBatch()
    {
        return committed("select first 1 StockID, ActionID, StateID, TotalCost, Payed, Tax, "
                         "coalesce(DebitAccID, -1), coalesce(CreditAccID, -1), coalesce(EntryID, 0), "
                         "coalesce(ExtraParam, ''), GroupID, UserID, Title from StockBatches order by BatchID desc")
            .value(0);
    }
    int lastBatchID() { return committed("select max(BatchID) from StockBatches").value(0).toInt(); }
    int lastEntryID() { return committed("select coalesce(max(EntryID), 0) from TransTitles").value(0).toInt(); }

    // The rows of an action as "unit|count|dir|total|expiry".
    QStringList rowsOf(int batchID)
    {
        return committed(QStringLiteral("select UnitID, ItemsCount, Dir, ItemsTotal, "
                                        "coalesce(cast(cast(ExpiaryDate as date) as varchar(10)), '-') "
                                        "from StockTrans where BatchID = :B order by TransID"),
                         {{QStringLiteral("B"), batchID}});
    }

    int level(int store) { return dmStock->GetItemStockCount(ItemID, store, false, QDate()); }

    TfmBatchInsert* dlg = nullptr;
};

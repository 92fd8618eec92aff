/*
 * Lets the user pick a client and then one of that client's installment plans. bbSelectClientClick
 * runs the client picker and passes its result to FillClientInstallments, which rebuilds the
 * table; bbSelectClick then copies the current row into the Selected fields and accepts. The
 * plan's ID travels in a hidden column, so the table itself is the only link between a row and its
 * plan.
 */
#include "TfmSelectInstallment.h"

#include "AmountWidth.h"
#include "FbQuery.h"
#include "Formatting.h"
#include "PlainLabel.h"
#include "ReadOnlyCell.h"
#include "TClient.h"
#include "TInstallment.h"
#include "TdmData.h"
#include "TfmMain.h"
#include "TfmSelectClient.h"

#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QTableWidget>
#include <QVBoxLayout>

#include <memory>

TfmSelectInstallment::TfmSelectInstallment(QWidget* parent) : QDialog(parent)
{
    buildWindow();
}

TfmSelectInstallment::~TfmSelectInstallment()
{
    // The query is made without a parent widget, so the dialog frees it itself.
    delete SQLQuery1;
}

void TfmSelectInstallment::buildWindow()
{
    setObjectName(QStringLiteral("fmSelectInstallment"));
    setWindowTitle(QStringLiteral("إختيار تقسيط"));
    setLayoutDirection(Qt::RightToLeft);

    QLabel* heading = plainLabel(this, QStringLiteral("Label1"), QStringLiteral("إختيار تقسيط"));
    laClientName = plainLabel(this, QStringLiteral("laClientName"));
    bbSelectClient = new QPushButton(QStringLiteral("إختيار عميل"), this);
    bbSelectClient->setObjectName(QStringLiteral("bbSelectClient"));
    sgInstallments = new QTableWidget(0, 4, this);
    sgInstallments->setObjectName(QStringLiteral("sgInstallments"));
    sgInstallments->setHorizontalHeaderLabels({QStringLiteral("InstallmentID"), QStringLiteral("التفاصيل"),
                                               QStringLiteral("القيمة"), QStringLiteral("تاريخ اﻷقساط")});
    // Hidden from the user but still filled, because bbSelectClick reads the plan's ID back from
    // it.
    sgInstallments->setColumnHidden(colID, true);
    sgInstallments->setColumnWidth(colTitle, 250);
    sgInstallments->setColumnWidth(colValue, 100);
    sgInstallments->setColumnWidth(colTime, 130);
    AmountColumns(sgInstallments, {colValue});
    sgInstallments->setSelectionBehavior(QAbstractItemView::SelectRows);
    sgInstallments->setSelectionMode(QAbstractItemView::SingleSelection);
    sgInstallments->verticalHeader()->hide();
    bbSelect = new QPushButton(QStringLiteral("إختيار"), this);
    bbSelect->setObjectName(QStringLiteral("bbSelect"));
    // Stays hidden until FillClientInstallments finds at least one plan to select.
    bbSelect->hide();
    SQLQuery1 = new FbQuery(dmData->IBConnection1, dmData->SQLTransaction1);
    // Only the text is set here; the values for its condition are bound at each opening, in
    // bbSelectClientClick.
    SQLQuery1->setSql(QStringLiteral("select * from Clients c where ") + TClient::SeenClientsSql()
                      + QStringLiteral("\norder by clientID"));

    auto* client = new QHBoxLayout;
    client->addWidget(laClientName, 1);
    client->addWidget(bbSelectClient);
    auto* outer = new QVBoxLayout(this);
    outer->addWidget(heading);
    outer->addLayout(client);
    outer->addWidget(sgInstallments, 1);
    outer->addWidget(bbSelect, 0, Qt::AlignHCenter);
    resize(560, 400);

    connect(bbSelectClient, &QPushButton::clicked, this, [this] { bbSelectClientClick(); });
    connect(bbSelect, &QPushButton::clicked, this, [this] { bbSelectClick(); });
    connect(sgInstallments, &QTableWidget::cellDoubleClicked, this, [this] { bbSelectClick(); });
}

void TfmSelectInstallment::bbSelectClientClick()
{
    // The clients the user may see, as he is now.
    SQLQuery1->close();
    SQLQuery1->setParams(TClient::SeenClientsParams());
    SQLQuery1->open();
    // The picker has copied the rows into its list by the time this returns, so the query can be
    // closed before the dialog runs.
    fmSelectClient = TfmSelectClient::CreateForQuery(SQLQuery1, this);
    SQLQuery1->close();
    std::unique_ptr<TfmSelectClient> picker(fmSelectClient);
    // OK with no line selected leaves the ID at 0, which is treated like a cancel: the client and
    // plans already shown stay as they are.
    if (picker->exec() == QDialog::Accepted && picker->SelectedClientID > 0)
        FillClientInstallments(picker->SelectedClientID, picker->SelectedText);
    // The picker is a child of this dialog, so without an early release each press would keep
    // another one until the dialog ends. Deleting it also detaches it from its parent, so it is
    // not freed twice.
    picker.reset();
    fmSelectClient = nullptr;
}

void TfmSelectInstallment::FillClientInstallments(int ClientID, const QString& ClientText)
{
    laClientName->setText(ClientText);
    TInstallment installment(dmData->IBConnection1, dmData->SQLTransaction1);
    TInstallments plans;
    // With no main window the user ID passed is 0.
    installment.GetClientInstallments(plans, fmMain ? fmMain->UserID : 0, ClientID);
    // Dropping to zero rows first discards the previous client's items, so nothing of them remains
    // when the new count is set.
    sgInstallments->setRowCount(0);
    sgInstallments->setRowCount(int(plans.size()));
    for (int row = 0; row < plans.size(); ++row) {
        const TInstallmentInfo& plan = plans[row];
        sgInstallments->setItem(row, colID, ReadOnlyCell(QString::number(plan.InstallmentID)));
        sgInstallments->setItem(row, colTitle, ReadOnlyCell(plan.Title));
        // Up to 15 significant digits without trailing zeros: 1250.50 shows as 1250.5 and 1250.00
        // as 1250.
        sgInstallments->setItem(row, colValue, ReadOnlyCell(QString::number(plan.TotalValue, 'g', 15)));
        sgInstallments->setItem(row, colTime, ReadOnlyCell(FormatDate(plan.InstallmentTime)));
    }
    // Makes the first plan current, so the select button has a row to take without a click in the
    // table.
    if (!plans.isEmpty())
        sgInstallments->setCurrentCell(0, colTitle);
    bbSelect->setVisible(!plans.isEmpty());
}

void TfmSelectInstallment::bbSelectClick()
{
    const int row = sgInstallments->currentRow();
    // With no current row, or a row without an ID cell, the dialog stays open and the Selected
    // fields keep their values.
    if (row < 0 || !sgInstallments->item(row, colID))
        return;
    // Reverses the number-to-text step of FillClientInstallments: ID 42 was stored as "42" and
    // becomes 42 again.
    SelectedInstallmentID = sgInstallments->item(row, colID)->text().toInt();
    SelectedTitle = sgInstallments->item(row, colTitle)->text();
    accept();
}

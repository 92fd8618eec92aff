/*
 * Lets the user tick installment parts, see their sum and pay them, with or without an accounting
 * entry. InitPayForm creates the data object and empties the grid, AddPayPart adds one ticked row
 * per part, and showing the dialog computes the first total. Changing a tick recomputes it, while
 * the payment type and the chosen debit account decide whether the apply button is visible.
 * bbApplyClick then walks the ticked rows, reads each part again by the ID kept in a hidden
 * column, and pays it.
 */
#include "TfmPayInstallments.h"

#include "AmountWidth.h"
#include "ApplicationTitle.h"
#include "ColumnLengths.h"
#include "Formatting.h"
#include "Money.h"
#include "PlainLabel.h"
#include "ReadOnlyCell.h"
#include "PostingOptions.h"
#include "Prompts.h"
#include "RightCheck.h"
#include "TClient.h"
#include "TInstallment.h"
#include "TSecurityClass.h"
#include "TextLimit.h"
#include "TdmData.h"
#include "TfmAccountsTree.h"
#include "TfmMain.h"
#include "PickerKey.h"
#include "EnterButtons.h"

#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTableWidget>
#include <QVBoxLayout>

namespace {

const QString ModuleKey = QStringLiteral("clients");
const QString WithEntryText = QStringLiteral("سداد مع إدراج قيد");
const QString WithoutEntryText = QStringLiteral("سداد بدون قيد");

} // namespace

TfmPayInstallments::TfmPayInstallments(QWidget* parent) : QDialog(parent)
{
    // Closing destroys the object, so it must be created with new and not touched after it has
    // closed.
    setAttribute(Qt::WA_DeleteOnClose);
    buildWindow();
}

TfmPayInstallments::~TfmPayInstallments()
{
    delete Installment;
}

void TfmPayInstallments::buildWindow()
{
    setObjectName(QStringLiteral("fmPayInstallments"));
    setWindowTitle(QStringLiteral("سداد أقساط"));
    setLayoutDirection(Qt::RightToLeft);

    Label1 = plainLabel(this, QStringLiteral("Label1"), QStringLiteral("سداد أقساط"));
    sgInstallments = new QTableWidget(0, 7, this);
    sgInstallments->setObjectName(QStringLiteral("sgInstallments"));
    sgInstallments->setHorizontalHeaderLabels({QStringLiteral("إختيار"), QStringLiteral("التفاصيل"),
                                               QStringLiteral("العميل"), QStringLiteral("القيمة"),
                                               QStringLiteral("تاريخ القسط"), QStringLiteral("PartID"),
                                               QStringLiteral("تعليق")});
    sgInstallments->setSelectionBehavior(QAbstractItemView::SelectRows);
    sgInstallments->verticalHeader()->hide();
    // The hidden cell carries the part's ID from AddPayPart to bbApplyClick.
    sgInstallments->setColumnHidden(colPartID, true);
    sgInstallments->horizontalHeader()->setStretchLastSection(true);
    LimitColumnText(sgInstallments, colComment, ColumnLengths::InstallmentComment);
    AmountColumns(sgInstallments, {colValue});

    cbType = new QComboBox(this);
    cbType->setObjectName(QStringLiteral("cbType"));
    cbType->addItems({WithEntryText, WithoutEntryText});
    GroupBox1 = new QGroupBox(this);
    GroupBox1->setObjectName(QStringLiteral("GroupBox1"));
    edAccount = new QLineEdit(GroupBox1);
    edAccount->setObjectName(QStringLiteral("edAccount"));
    edAccount->setReadOnly(true);
    bbSelectAccount = new QPushButton(QStringLiteral("إختيار"), GroupBox1);
    bbSelectAccount->setObjectName(QStringLiteral("bbSelectAccount"));
    auto* account = new QGridLayout(GroupBox1);
    account->addWidget(plainLabel(QStringLiteral("الحساب المدين (آخذ)"), GroupBox1), 0, 0);
    account->addWidget(edAccount, 0, 1);
    account->addWidget(bbSelectAccount, 0, 2);
    account->addWidget(plainLabel(QStringLiteral("الحساب الدائن (معطي) - حساب العميل"), GroupBox1), 1, 0, 1, 3);
    edTotal = new QLineEdit(this);
    edTotal->setObjectName(QStringLiteral("edTotal"));
    edTotal->setReadOnly(true);
    AmountField(edTotal);
    bbApply = new QPushButton(QStringLiteral("إعتماد"), this);
    bbApply->setObjectName(QStringLiteral("bbApply"));
    // The dialog starts with the first type, payment with an entry, and no account, a state in
    // which nothing can be applied yet. typeChange or a chosen account reveals the button.
    bbApply->hide();

    auto* totals = new QHBoxLayout;
    totals->addWidget(plainLabel(QStringLiteral("المجموع"), this));
    totals->addWidget(edTotal);
    totals->addStretch(1);
    totals->addWidget(bbApply);

    auto* outer = new QVBoxLayout(this);
    outer->addWidget(Label1);
    outer->addWidget(sgInstallments, 1);
    outer->addWidget(cbType);
    outer->addWidget(GroupBox1);
    outer->addLayout(totals);
    resize(760, 480);

    // Editing a comment raises the same signal as changing a tick, so other columns are filtered
    // out before the sum is recomputed.
    connect(sgInstallments, &QTableWidget::itemChanged, this, [this](QTableWidgetItem* item) {
        if (item->column() == colSelect)
            UpdatePayTotal();
    });
    // Connected after the items were added, so filling the list does not run typeChange.
    connect(cbType, &QComboBox::currentIndexChanged, this, [this] { typeChange(); });
    connect(bbSelectAccount, &QPushButton::clicked, this, [this] { bbSelectAccountClick(); });
    OpenPickerByKey(edAccount, bbSelectAccount);
    connect(bbApply, &QPushButton::clicked, this, [this] { bbApplyClick(); });
    // Enter in a field pays nothing and picks nothing.
    NoDefaultButton(this);
}

bool TfmPayInstallments::withEntry() const
{
    return cbType->currentText() == WithEntryText;
}

// Starts a fresh round: no debit account, a new data object in place of the old one, and no rows.
void TfmPayInstallments::InitPayForm()
{
    DebitAccountID = -1;
    delete Installment;
    Installment = new TInstallment(dmData->IBConnection1, dmData->SQLTransaction1);
    sgInstallments->setRowCount(0);
}

void TfmPayInstallments::AddPayPart(int PartID)
{
    if (!Installment)
        InitPayForm();
    TInstallmentPart part;
    // A part that cannot be read adds no row and shows no message.
    if (!Installment->GetPart(PartID, part))
        return;
    // Setting the tick cell would raise itemChanged, and UpdatePayTotal would then read the value
    // cell of this row before it exists. The total is left for showEvent to compute.
    const QSignalBlocker block(sgInstallments);
    const int row = sgInstallments->rowCount();
    sgInstallments->insertRow(row);
    auto* tick = new QTableWidgetItem(QString());
    // The cell can be ticked but not typed into.
    tick->setFlags((tick->flags() | Qt::ItemIsUserCheckable) & ~Qt::ItemIsEditable);
    tick->setCheckState(Qt::Checked);
    sgInstallments->setItem(row, colSelect, tick);
    sgInstallments->setItem(row, colTitle, ReadOnlyCell(part.Title));
    sgInstallments->setItem(row, colClient, ReadOnlyCell(part.ClientName));
    sgInstallments->setItem(row, colValue, ReadOnlyCell(QString::number(part.PartValue, 'g', 15)));
    // The sum is taken from this stored number, not from the displayed text, so the display format
    // has no effect on it.
    sgInstallments->item(row, colValue)->setData(Qt::UserRole, part.PartValue);
    sgInstallments->setItem(row, colDueDate, ReadOnlyCell(FormatDate(part.DueDate)));
    sgInstallments->setItem(row, colPartID, ReadOnlyCell(QString::number(part.ID)));
    // Keeps the default item flags, so the comment can be edited. bbApplyClick sends the edited
    // text with the payment.
    sgInstallments->setItem(row, colComment, new QTableWidgetItem(part.Comments));
}

void TfmPayInstallments::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    // AddPayPart blocks the grid's signals, so the rows added before showing have not been summed
    // yet.
    UpdatePayTotal();
}

// Adds the ticked values as whole units with the posting decimals, which avoids the drift of
// summing doubles. If the sum overflows, the field shows the overflow text instead of a partial
// total.
void TfmPayInstallments::UpdatePayTotal()
{
    const int decimals = PostingAmountDecimals();
    qint64 total = 0;
    try {
        for (int row = 0; row < sgInstallments->rowCount(); ++row)
            if (sgInstallments->item(row, colSelect)->checkState() == Qt::Checked)
                Money::Add(total, Money::StoredUnits(sgInstallments->item(row, colValue)->data(Qt::UserRole).toDouble(),
                                                     decimals));
    } catch (const Money::Overflow&) {
        edTotal->setText(Money::OverflowText());
        return;
    }
    // The display precision is separate from the decimals used for adding: it affects only how the
    // finished sum is written.
    const int shown = ParsePrecision(fmMain ? fmMain->Precision : QString());
    edTotal->setText(Money::FormatUnits(total, decimals, shown));
}

void TfmPayInstallments::typeChange()
{
    GroupBox1->setVisible(withEntry());
    // Without an entry no account is needed, so the button shows at once. Going back to payment
    // with an entry hides it again while DebitAccountID is still -1.
    bbApply->setVisible(!withEntry() || DebitAccountID != -1);
}

void TfmPayInstallments::bbSelectAccountClick()
{
    // The accounts tree is a shared window, created on first use and then reused.
    if (!fmAccountsTree)
        fmAccountsTree = new TfmAccountsTree();
    fmAccountsTree->ShowTree(QStringLiteral("اختيار الحساب المدين (آخذ)"), -1, true, true, 1, false);
    // Cancelling leaves the previously chosen account in place.
    if (fmAccountsTree->exec() != QDialog::Accepted)
        return;
    edAccount->setText(fmAccountsTree->SelectedText);
    DebitAccountID = fmAccountsTree->SelectedAccountID;
    bbApply->setVisible(true);
}

void TfmPayInstallments::bbApplyClick()
{
    if (!HasRight(this, {&TSecurityClass::CanUseClient}))
        return;
    if (!Installment)
        InitPayForm();
    const bool entry = withEntry();
    // Repeats the rule behind the button's visibility, so an entry is not attempted without a
    // debit account.
    if (entry && DebitAccountID == -1)
        return;
    TClient clients(dmData->IBConnection1, dmData->SQLTransaction1);
    int paid = 0;
    for (int row = 0; row < sgInstallments->rowCount(); ++row) {
        if (sgInstallments->item(row, colSelect)->checkState() != Qt::Checked)
            continue;
        const int partID = sgInstallments->item(row, colPartID)->text().toInt();
        TInstallmentPart part;
        TClientInfo client;
        // The part is read again because the grid holds no client ID, and the client record
        // supplies the credit account. If either read fails, the row is skipped without a message
        // and is not counted.
        if (!Installment->GetPart(partID, part) || !clients.GetClientInfo(part.ClientID, client))
            continue;
        const QString comment = sgInstallments->item(row, colComment) ? sgInstallments->item(row, colComment)->text()
                                                                       : QString();
        // Parts are paid one call at a time, and a failure does not stop the loop. With three
        // ticked parts and the second failing, the user sees one error and then a count of 2.
        if (Installment->PayPart(partID, DebitAccountID, client.AccountID, comment, entry))
            ++paid;
        else
            TfmMain::ShowError(ModuleKey, QStringLiteral("حدثت مشكلة أثناء سداد القسط:") + part.Title,
                               Installment->GetLastError());
    }
    Prompts::instance().message(this, ApplicationTitle::get(), QStringLiteral("عدد الأقساط التي تم سدادها:") + QString::number(paid));
    // When nothing was paid the dialog stays open with its rows and ticks, so the user can correct
    // the choice and try again.
    if (paid > 0)
        close();
}

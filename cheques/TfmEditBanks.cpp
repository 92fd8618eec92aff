/*
 * Lists the banks that the user may see and starts every action on them. Prepare makes the two
 * stores, Cheque and Group, and LoadBanks fills the table from them; the BankID shown in the first
 * column is what the button handlers read back to know their bank. Adding, changing and deleting
 * each check the user's right first and read the list again afterwards. Closing frees the stores
 * at once, and the widget then deletes itself.
 */
#include "TfmEditBanks.h"

#include "LeftToRightColumn.h"
#include "NamedButton.h"
#include "Prompts.h"
#include "RightCheck.h"
#include "TAccount.h"
#include "TCheque.h"
#include "TGroup.h"
#include "TSecurityClass.h"
#include "TdmData.h"
#include "TfmEditChequeBooks.h"
#include "TfmMain.h"
#include "TfmNewBank.h"
#include "FbQuery.h"

#include <QCloseEvent>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QTableWidget>
#include <QToolButton>
#include <QVBoxLayout>

TfmEditBanks* fmEditBanks = nullptr;

const QString TfmEditBanks::AllGroupsText = QStringLiteral("كل المجموعات");
const QString TfmEditBanks::DeleteFailedTitle = QStringLiteral("لم يتم حذف البنك");
const QString TfmEditBanks::ChequesReferText = QStringLiteral("تمت إضافة شيكات لهذا البنك، لذلك يتعذر حذفه");

TfmEditBanks::TfmEditBanks(QWidget* parent)
    : QWidget(parent)
{
    setAttribute(Qt::WA_DeleteOnClose);
    setObjectName(QStringLiteral("fmEditBanks"));
    setWindowTitle(QStringLiteral("البنوك"));
    setLayoutDirection(Qt::RightToLeft);

    laTitle = new QLabel(QStringLiteral("إضافة وتعديل البنوك"), this);
    laTitle->setObjectName(QStringLiteral("laTitle"));
    QFont f = laTitle->font();
    f.setBold(true);
    f.setPointSizeF(f.pointSizeF() * 1.3);
    laTitle->setFont(f);
    SpeedButton1 = new QToolButton(this);
    SpeedButton1->setObjectName(QStringLiteral("SpeedButton1"));
    SpeedButton1->setText(QStringLiteral("X"));
    SpeedButton1->setToolTip(QStringLiteral("إغلاق"));
    SpeedButton1->setAutoRaise(true);

    bbNew = namedButton(this, QStringLiteral("bbNew"), QStringLiteral("جديد"));
    bbUpdate = namedButton(this, QStringLiteral("bbUpdate"), QStringLiteral("تعديل"));
    bbDelete = namedButton(this, QStringLiteral("bbDelete"), QStringLiteral("حذف"));
    bbBooks = namedButton(this, QStringLiteral("bbBooks"), QStringLiteral("دفاتر الشيكات"));
    bbBooks->setEnabled(false);
    BitBtn3 = namedButton(this, QStringLiteral("BitBtn3"), QStringLiteral("إغلاق"));

    sgBanks = new QTableWidget(0, ColumnCount, this);
    sgBanks->setObjectName(QStringLiteral("sgBanks"));
    sgBanks->setLayoutDirection(Qt::RightToLeft);
    sgBanks->setSelectionBehavior(QAbstractItemView::SelectRows);
    sgBanks->setSelectionMode(QAbstractItemView::SingleSelection);
    sgBanks->setEditTriggers(QAbstractItemView::NoEditTriggers);
    sgBanks->verticalHeader()->hide();
    sgBanks->setHorizontalHeaderLabels({QStringLiteral("رقم مسلسل"), QStringLiteral("إسم البنك"),
                                        QStringLiteral("رقم الحساب"), QStringLiteral("الحساب"),
                                        QStringLiteral("المجموعة")});
    sgBanks->horizontalHeader()->setSectionResizeMode(ColAccount, QHeaderView::Stretch);
    LeftToRightColumn(sgBanks, ColAccountNo);

    auto* top = new QHBoxLayout;
    top->addWidget(laTitle, 1);
    top->addWidget(SpeedButton1, 0, Qt::AlignTop);
    auto* buttons = new QHBoxLayout;
    for (QPushButton* b : {bbNew, bbUpdate, bbDelete, bbBooks})
        buttons->addWidget(b);
    buttons->addStretch(1);
    buttons->addWidget(BitBtn3);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(top);
    layout->addLayout(buttons);
    layout->addWidget(sgBanks, 1);

    connect(bbNew, &QPushButton::clicked, this, [this] { bbNewClick(); });
    connect(bbUpdate, &QPushButton::clicked, this, [this] { bbUpdateClick(); });
    connect(bbDelete, &QPushButton::clicked, this, [this] { bbDeleteClick(); });
    connect(bbBooks, &QPushButton::clicked, this, [this] { bbBooksClick(); });
    connect(BitBtn3, &QPushButton::clicked, this, [this] { close(); });
    connect(SpeedButton1, &QToolButton::clicked, this, [this] { close(); });
    // Covers selection by mouse, by keyboard and from code, except while LoadBanks has the table's
    // signals blocked.
    connect(sgBanks, &QTableWidget::itemSelectionChanged, this, [this] { sgBanksClick(); });
    // A double click does not go through bbUpdate, so bbUpdateClick makes its own checks and does
    // not rely on the button being disabled.
    connect(sgBanks, &QTableWidget::cellDoubleClicked, this, [this] { bbUpdateClick(); });
}

TfmEditBanks::~TfmEditBanks()
{
    // Other instances can exist beside the global one, so the pointer is cleared only by the
    // instance it points to.
    if (fmEditBanks == this)
        fmEditBanks = nullptr;
    // Both are null after FormClose, and deleting null does nothing. This frees them when the
    // widget is destroyed without having been closed, for example by its parent.
    delete Group;
    delete Cheque;
}

// Has to run before the list can show anything, and may be called again, since the old stores are
// replaced. Cheque and Group are made and freed together, which is why LoadBanks tests only Cheque
// before using both.
void TfmEditBanks::Prepare()
{
    delete Cheque;
    delete Group;
    Cheque = new TCheque(dmData->IBConnection1, dmData->SQLTransaction1);
    Group = new TGroup(dmData->IBConnection1, dmData->SQLTransaction1);
    LoadBanks();
}

void TfmEditBanks::LoadBanks()
{
    if (!Cheque)
        return;
    TBanks banks;
    const int userID = fmMain ? fmMain->UserID : 0;
    Cheque->GetBanks(banks, userID);
    // Emptying and refilling the table would otherwise run sgBanksClick, and with it a bank read,
    // on half-filled rows. The block lasts until the method returns.
    const QSignalBlocker block(sgBanks);
    sgBanks->clearContents();
    sgBanks->setRowCount(0);
    for (const TBankInfo& bank : banks) {
        const int row = sgBanks->rowCount();
        sgBanks->insertRow(row);
        const auto put = [&](int Col, const QString& Text) { sgBanks->setItem(row, Col, new QTableWidgetItem(Text)); };
        put(ColID, QString::number(bank.BankID));
        put(ColName, bank.BankName);
        put(ColAccountNo, bank.AccountNo);
        // An account in a branch the user may not see shows no caption.
        TAccount* accounts = fmMain ? fmMain->Accounts : nullptr;
        put(ColAccount, accounts && accounts->IsVisibleToUser(bank.AccountID, userID)
                            ? accounts->GetAccountTitle(bank.AccountID)
                            : QString());
        QString group = AllGroupsText;
        // A GroupID of -1 stands for all groups and keeps AllGroupsText. A group that cannot be
        // read leaves the cell blank.
        if (bank.GroupID != -1) {
            TGroupInfo info;
            group = Group->GetGroup(bank.GroupID, info) ? info.GroupName : QString();
        }
        put(ColGroup, group);
    }
    bbBooks->setEnabled(false);
    // Changing and deleting act on the chosen bank.
    bbUpdate->setEnabled(false);
    bbDelete->setEnabled(false);
    if (sgBanks->rowCount() > 0) {
        // The table's signals are still blocked here, so the buttons are set by a direct call.
        // With no banks, all three stay disabled.
        sgBanks->setCurrentCell(0, ColName);
        sgBanksClick();
    }
}

int TfmEditBanks::selectedBankID() const
{
    // The current row is -1 in an empty table. The ID is parsed from the cell's text, so ColID
    // must hold the bare number that LoadBanks writes there.
    const int row = sgBanks->currentRow();
    if (row < 0 || row >= sgBanks->rowCount() || !sgBanks->item(row, ColID))
        return 0;
    return sgBanks->item(row, ColID)->text().toInt();
}

void TfmEditBanks::sgBanksClick()
{
    TBankInfo bank;
    const int id = selectedBankID();
    bbUpdate->setEnabled(id > 0);
    bbDelete->setEnabled(id > 0);
    // The order of the tests matters: bank is filled by GetBank, so BookManagement is read only
    // after that call succeeds. The bank is read afresh on each selection, not taken from the
    // table.
    bbBooks->setEnabled(id > 0 && Cheque && Cheque->GetBank(id, bank) && bank.BookManagement);
}

void TfmEditBanks::bbNewClick()
{
    if (!HasRight(this, {&TSecurityClass::IsChqAdm}))
        return;
    auto* dialog = new TfmNewBank();
    dialog->ShowBank(true, 0);
    LoadBanks();
}

void TfmEditBanks::bbUpdateClick()
{
    const int id = selectedBankID();
    if (id <= 0 || !HasRight(this, {&TSecurityClass::IsChqAdm}))
        return;
    // LoadBanks moves the selection to the first row, so the old row number is kept and selected
    // again if the list is still long enough. It restores a position, not a BankID.
    const int row = sgBanks->currentRow();
    auto* dialog = new TfmNewBank();
    dialog->ShowBank(false, id);
    LoadBanks();
    if (row < sgBanks->rowCount())
        sgBanks->setCurrentCell(row, ColName);
}

void TfmEditBanks::bbDeleteClick()
{
    const int id = selectedBankID();
    if (id <= 0 || !HasRight(this, {&TSecurityClass::IsChqAdm}) || !Cheque)
        return;
    // An id above 0 proves that there is a current row, and LoadBanks fills ColName in each row it
    // adds, so the item exists.
    const QString name = sgBanks->item(sgBanks->currentRow(), ColName)->text();
    if (!prompts().question(this, QStringLiteral("تأكيد حذف"), QStringLiteral("هل تُريد حذف ") + name))
        return;
    if (Cheque->DeleteBank(id)) {
        // The deletion becomes permanent only with this commit, which comes before the list is
        // read again.
        dmData->Commit();
        LoadBanks();
        return;
    }
    const QString error = Cheque->GetLastError();
    // A database message that mentions a constraint, in any letter case, is replaced by the text
    // saying that cheques refer to the bank. Other errors are shown as they came.
    const QString detail =
        error.contains(QStringLiteral("constraint"), Qt::CaseInsensitive) ? ChequesReferText : error;
    TfmMain::ShowError(QStringLiteral("cheques"), DeleteFailedTitle, detail);
}

void TfmEditBanks::bbBooksClick()
{
    const int id = selectedBankID();
    if (id <= 0)
        return;
    auto* books = new TfmEditChequeBooks();
    // A window that is never shown is never closed either, so WA_DeleteOnClose would not free it
    // after a refused Open; deleteLater does.
    if (books->Open(id))
        books->show();
    else
        books->deleteLater();
}

void TfmEditBanks::closeEvent(QCloseEvent* Event)
{
    FormClose();
    Event->accept();
}

// Leaves both pointers null because the widget lives on for a moment after closing: handlers that
// still run test Cheque, and the destructor deletes both again.
void TfmEditBanks::FormClose()
{
    if (dmData && dmData->sqBanks)
        dmData->sqBanks->close();
    delete Group;
    Group = nullptr;
    delete Cheque;
    Cheque = nullptr;
}

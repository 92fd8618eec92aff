/*
 * Shows the cheque books of one bank and lets the user add, change and delete them. Open has to
 * come first: it makes the store, reads the bank into Bank and lists the books, and the window is
 * worth showing only if it returns true. The handlers take the book from the selected row, check
 * the user's right, do their work and call ListBooks, so the table is always rebuilt from the
 * database and not patched.
 */
#include "TfmEditChequeBooks.h"

#include "ApplicationTitle.h"
#include "NamedButton.h"
#include "Prompts.h"
#include "RightCheck.h"
#include "TSecurityClass.h"
#include "TdmData.h"
#include "TfmAddEditBook.h"
#include "TfmMain.h"

#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QTableWidget>
#include <QVBoxLayout>

TfmEditChequeBooks::TfmEditChequeBooks(QWidget* parent)
    : QDialog(parent)
{
    setAttribute(Qt::WA_DeleteOnClose);
    setObjectName(QStringLiteral("fmEditChequeBooks"));
    setWindowTitle(QStringLiteral("إدارة دفاتر الشيكات"));
    setLayoutDirection(Qt::RightToLeft);
    resize(460, 340);

    laTitle = new QLabel(this);
    laTitle->setObjectName(QStringLiteral("laTitle"));
    // The title contains the bank's name as typed by users. Plain text keeps Qt from reading
    // markup characters in it as formatting.
    laTitle->setTextFormat(Qt::PlainText);
    sgBooks = new QTableWidget(0, ColumnCount, this);
    sgBooks->setObjectName(QStringLiteral("sgBooks"));
    sgBooks->setSelectionBehavior(QAbstractItemView::SelectRows);
    sgBooks->setSelectionMode(QAbstractItemView::SingleSelection);
    sgBooks->setEditTriggers(QAbstractItemView::NoEditTriggers);
    sgBooks->verticalHeader()->hide();
    sgBooks->setHorizontalHeaderLabels({QStringLiteral("BookID"), QStringLiteral("من"), QStringLiteral("إلى"),
                                        QStringLiteral("قيد اﻹستخدام")});
    sgBooks->horizontalHeader()->setSectionResizeMode(QHeaderView::Stretch);
    bbAdd = namedButton(this, QStringLiteral("bbAdd"), QStringLiteral("إضافة"));
    bbEdit = namedButton(this, QStringLiteral("bbEdit"), QStringLiteral("تعديل"));
    bbDeleteClient = namedButton(this, QStringLiteral("bbDeleteClient"), QStringLiteral("حذف"));
    bbClose = namedButton(this, QStringLiteral("bbClose"), QStringLiteral("إغلاق"));

    auto* buttons = new QHBoxLayout;
    for (QPushButton* b : {bbAdd, bbEdit, bbDeleteClient})
        buttons->addWidget(b);
    buttons->addStretch(1);
    buttons->addWidget(bbClose);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(laTitle);
    layout->addWidget(sgBooks, 1);
    layout->addLayout(buttons);

    connect(bbAdd, &QPushButton::clicked, this, [this] { bbAddClick(); });
    connect(bbEdit, &QPushButton::clicked, this, [this] { bbEditClick(); });
    connect(bbDeleteClient, &QPushButton::clicked, this, [this] { bbDeleteClientClick(); });
    connect(bbClose, &QPushButton::clicked, this, [this] { close(); });
}

TfmEditChequeBooks::~TfmEditChequeBooks()
{
    delete Cheque;
}

bool TfmEditChequeBooks::Open(int BankID)
{
    // Open may be called again on the same window: the old store is freed and Bank starts blank,
    // so nothing of an earlier bank remains.
    delete Cheque;
    Cheque = new TCheque(dmData->IBConnection1, dmData->SQLTransaction1);
    Bank = TBankInfo();
    if (!Cheque->GetBank(BankID, Bank)) {
        // A bank the user may not use (or gone): its books are not opened.
        TfmMain::ShowError(QStringLiteral("cheques"), QStringLiteral("خطأ أثناء قراءة معلومات البنك"),
                           Cheque->GetLastError());
        // Whatever the failed read put into Bank is dropped; only the BankID that was asked for
        // stays. The caller has to dispose of the window.
        Bank = TBankInfo();
        Bank.BankID = BankID;
        return false;
    }
    laTitle->setText(QStringLiteral("دفتر شيكات للبنك: ") + Bank.BankName + QStringLiteral(" ") + Bank.AccountNo);
    ListBooks();
    return true;
}

void TfmEditChequeBooks::ListBooks()
{
    TBooks books;
    // Without a store the list stays empty and the table is simply cleared.
    if (Cheque)
        Cheque->GetBooks(Bank.BankID, books);
    sgBooks->clearContents();
    sgBooks->setRowCount(0);
    for (const TChequeBook& book : books) {
        const int row = sgBooks->rowCount();
        sgBooks->insertRow(row);
        const auto put = [&](int Col, const QString& Text) { sgBooks->setItem(row, Col, new QTableWidgetItem(Text)); };
        put(ColID, QString::number(book.BookID));
        put(ColFrom, QString::number(book.FromChequeNo));
        put(ColTo, QString::number(book.ToChequeNo));
        put(ColEnabled, book.Enabled ? QStringLiteral("نعم") : QStringLiteral("لا"));
    }
    // Each reload puts the selection on the first book. With no books the current row is -1,
    // selectedBookID gives 0, and changing and deleting return at once.
    if (sgBooks->rowCount() > 0)
        sgBooks->setCurrentCell(0, ColFrom);
}

int TfmEditChequeBooks::selectedBookID() const
{
    const int row = sgBooks->currentRow();
    if (row < 0 || row >= sgBooks->rowCount() || !sgBooks->item(row, ColID))
        return 0;
    // The ID comes from the cell's text, so the ColID column must keep the bare number from
    // ListBooks; text that is no number gives 0.
    return sgBooks->item(row, ColID)->text().toInt();
}

void TfmEditChequeBooks::bbAddClick()
{
    if (!HasRight(this, {&TSecurityClass::IsChqAdm}))
        return;
    auto* dialog = new TfmAddEditBook();
    dialog->Prepare(false, 0, Bank);
    // exec returns only when the dialog is closed, so the list below is read after the user has
    // finished, whether the dialog was accepted or not.
    dialog->exec();
    ListBooks();
}

void TfmEditChequeBooks::bbEditClick()
{
    const int id = selectedBookID();
    if (id <= 0 || !HasRight(this, {&TSecurityClass::IsChqAdm}))
        return;
    auto* dialog = new TfmAddEditBook();
    // True with a BookID opens an existing book, where bbAddClick passes false and 0.
    dialog->Prepare(true, id, Bank);
    dialog->exec();
    ListBooks();
}

void TfmEditChequeBooks::bbDeleteClientClick()
{
    const int id = selectedBookID();
    if (id <= 0 || !HasRight(this, {&TSecurityClass::IsChqAdm}) || !Cheque)
        return;
    if (!prompts().question(this, QStringLiteral("حذف دفتر شيكات"), QStringLiteral("هل تُريد حذف دفترالشكات الحالي")))
        return;
    // DeleteBook leaves the commit to its caller. A refusal is shown with the store's own error
    // text.
    if (Cheque->DeleteBook(id))
        dmData->Commit();
    else
        prompts().message(this, ApplicationTitle::get(), Cheque->GetLastError(), Prompts::Icon::None);
    // Runs after a failure too, so the table shows what the database holds now.
    ListBooks();
}

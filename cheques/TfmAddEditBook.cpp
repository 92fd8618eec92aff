/*
 * Builds a small dialog that takes the first and last number of a cheque book and its in-use flag,
 * and writes them as a new book or over a stored one. Prepare must run before the dialog is shown:
 * it keeps the bank and the mode, fills the labels and, for an edit, has LoadBook read the row.
 * The OK button then passes the fields to TCheque on the shared transaction, commits and closes; a
 * refusal leaves the dialog open with its values.
 */
#include "TfmAddEditBook.h"

#include "ApplicationTitle.h"
#include "NumberSpinBox.h"
#include "Prompts.h"
#include "RightCheck.h"
#include "TSecurityClass.h"
#include "TdmData.h"

#include <QCheckBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QSpinBox>
#include <QVBoxLayout>

TfmAddEditBook::TfmAddEditBook(QWidget* parent)
    : QDialog(parent)
{
    // Closing deletes the dialog, so it has to be made with new, and its pointer must not be used
    // once it has closed.
    setAttribute(Qt::WA_DeleteOnClose);
    setObjectName(QStringLiteral("fmAddEditBook"));
    setWindowTitle(QStringLiteral("دفتر شيكات"));
    setLayoutDirection(Qt::RightToLeft);

    laTitle = new QLabel(this);
    laTitle->setObjectName(QStringLiteral("laTitle"));
    laTitle->setTextFormat(Qt::PlainText);
    laAccount = new QLabel(this);
    laAccount->setObjectName(QStringLiteral("laAccount"));
    laAccount->setTextFormat(Qt::PlainText);
    // setValue clamps to the range, so the range is set first and has to cover stored numbers too,
    // as LoadBook fills the same boxes. The defaults 1 and 50 make a book of 50 cheques (50 - 1 +
    // 1).
    const auto spin = [this](const char* Name, int Value) {
        auto* s = new NumberSpinBox(this);
        s->setObjectName(QString::fromLatin1(Name));
        s->setRange(0, 999999);
        s->setValue(Value);
        return s;
    };
    seFrom = spin("seFrom", 1);
    seTo = spin("seTo", 50);
    cxEnabled = new QCheckBox(QStringLiteral("مُستخدم"), this);
    cxEnabled->setObjectName(QStringLiteral("cxEnabled"));
    cxEnabled->setChecked(true);
    bbOk = new QPushButton(QStringLiteral("موافق"), this);
    bbOk->setObjectName(QStringLiteral("bbOk"));
    bbOk->setDefault(true);
    bbClose = new QPushButton(QStringLiteral("إلغاء"), this);
    bbClose->setObjectName(QStringLiteral("bbClose"));

    auto* grid = new QGridLayout;
    grid->addWidget(new QLabel(QStringLiteral("من"), this), 0, 0);
    grid->addWidget(seFrom, 0, 1);
    grid->addWidget(new QLabel(QStringLiteral("إلى"), this), 0, 2);
    grid->addWidget(seTo, 0, 3);
    grid->addWidget(cxEnabled, 1, 0, 1, 4);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(bbOk);
    buttons->addWidget(bbClose);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(laTitle);
    layout->addWidget(laAccount);
    layout->addLayout(grid);
    layout->addLayout(buttons);
    // The window follows the size of its contents, so a long bank name set later by Prepare widens
    // it.
    layout->setSizeConstraint(QLayout::SetFixedSize);

    connect(bbOk, &QPushButton::clicked, this, [this] { bbOkClick(); });
    connect(bbClose, &QPushButton::clicked, this, [this] { reject(); });
}

void TfmAddEditBook::Prepare(bool Edit, int Book, const TBankInfo& BankInfo)
{
    Bank = BankInfo;
    IsEdit = Edit;
    BookID = Book;
    if (IsEdit) {
        LoadBook();
    } else {
        titleText = QStringLiteral("إضافة دفتر شيكات للبنك: ");
        bbOk->setText(QStringLiteral("إضافة"));
    }
    // Comes after the branch because LoadBook sets titleText too.
    laTitle->setText(titleText + Bank.BankName);
    laAccount->setText(QStringLiteral("حساب رقم : ") + Bank.AccountNo);
}

void TfmAddEditBook::LoadBook()
{
    titleText = QStringLiteral("تعديل دفتر شيكات للبنك: ");
    bbOk->setText(QStringLiteral("تعديل"));
    TCheque cheque(dmData->IBConnection1, dmData->SQLTransaction1);
    TChequeBook book;
    if (cheque.GetBook(BookID, book)) {
        seFrom->setValue(book.FromChequeNo);
        seTo->setValue(book.ToChequeNo);
        cxEnabled->setChecked(book.Enabled);
        return;
    }
    // Gone, or its bank is not the user's to use: told, and nothing to save.
    bbOk->setEnabled(false);
    prompts().message(this, ApplicationTitle::get(), cheque.GetLastError(), Prompts::Icon::None);
}

void TfmAddEditBook::bbOkClick()
{
    if (!HasRight(this, {&TSecurityClass::IsChqAdm}))
        return;
    TChequeBook book;
    // 0 stands for a book that has no row yet; an edit keeps the ID given to Prepare.
    book.BookID = IsEdit ? BookID : 0;
    book.BankID = Bank.BankID;
    book.FromChequeNo = seFrom->value();
    book.ToChequeNo = seTo->value();
    book.Enabled = cxEnabled->isChecked();
    TCheque cheque(dmData->IBConnection1, dmData->SQLTransaction1);
    if (!(IsEdit ? cheque.UpdateBook(book) : cheque.InsertBook(book))) {
        prompts().message(this, ApplicationTitle::get(), cheque.GetLastError(), Prompts::Icon::None);
        return;
    }
    // Reached only when the write returned true; a refused one has left above with the dialog
    // still open.
    dmData->Commit();
    accept();
}

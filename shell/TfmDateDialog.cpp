/*
 * Asks the user for a from date and a to date and, when the caller wants it, an account typed in
 * or picked from the accounts tree. The constructor builds the controls once; Prepare then sets
 * the calendar and shows or hides the account row, and that visibility later decides whether the
 * select handler resolves an account. Accepting the dialog leaves the dates in the pickers and the
 * account in AccountID.
 */
#include "TfmDateDialog.h"

#include <QComboBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>

#include "ExecPicker.h"
#include "FormatOptions.h"
#include "PlainLabel.h"
#include "SelectButtons.h"
#include "TAccount.h"
#include "THejriDatePicker.h"
#include "TfmAccountsTree.h"
#include "TfmMain.h"
#include "TodayDefault.h"
#include "PickerKey.h"

TfmDateDialog* fmDateDialog = nullptr;

TfmDateDialog::TfmDateDialog(QWidget* parent)
    : QDialog(parent)
{
    // A picker: the focus goes back to where it was when it closes.
    giveFocusBack(this);
    setObjectName(QStringLiteral("fmDateDialog"));
    setWindowTitle(QStringLiteral("إختيار فترة زمنية"));
    setLayoutDirection(Qt::RightToLeft);

    laFromDate = plainLabel(this, QStringLiteral("laFromDate"), QStringLiteral("من التاريخ"));
    deFromDate = new THejriDatePicker(this);
    deFromDate->setObjectName(QStringLiteral("deFromDate"));
    laToDate = plainLabel(this, QStringLiteral("laToDate"), QStringLiteral("إلى التاريخ"));
    deToDate = new THejriDatePicker(this);
    deToDate->setObjectName(QStringLiteral("deToDate"));
    // The labels name the fields when a typed date is refused.
    laFromDate->setBuddy(deFromDate);
    laToDate->setBuddy(deToDate);

    laAccount = plainLabel(this, QStringLiteral("laAccount"), QStringLiteral("الحساب"));
    cbAccounts = new QComboBox(this);
    cbAccounts->setObjectName(QStringLiteral("cbAccounts"));
    cbAccounts->setMinimumWidth(180);
    cbAccounts->setEditable(true);
    bbBrowse = new QPushButton(QStringLiteral("..."), this);
    bbBrowse->setObjectName(QStringLiteral("bbBrowse"));
    bbBrowse->setToolTip(QStringLiteral("إستعراض قواعد البيانات"));
    bbBrowse->setFixedWidth(30);

    auto* fields = new QGridLayout;
    fields->addWidget(laFromDate, 0, 0);
    fields->addWidget(deFromDate, 0, 1, Qt::AlignLeft | Qt::AlignVCenter);
    fields->addWidget(laToDate, 1, 0);
    fields->addWidget(deToDate, 1, 1, Qt::AlignLeft | Qt::AlignVCenter);
    auto* account = new QHBoxLayout;
    account->addWidget(cbAccounts, 1);
    account->addWidget(bbBrowse);
    fields->addWidget(laAccount, 2, 0);
    fields->addLayout(account, 2, 1);
    fields->setColumnStretch(1, 1);
    // Must run before the connections below, which need bbSelect to exist.
    AddSelectButtons(this, fields, bbSelect, bbCancel);

    connect(bbBrowse, &QPushButton::clicked, this, [this] { bbBrowseClick(); });
    OpenPickerByKey(cbAccounts, bbBrowse);
    connect(bbSelect, &QPushButton::clicked, this, [this] { bbSelectClick(); });

    FormCreate();
}

TfmDateDialog::~TfmDateDialog()
{
    // Destroying another instance leaves the shared pointer alone.
    if (fmDateDialog == this)
        fmDateDialog = nullptr;
}

void TfmDateDialog::FormCreate()
{
    // Both helpers hold on to a picker, so this runs after the constructor has created them, and
    // before the first show, which dereferences them.
    fromDefault = std::make_unique<TodayDefault>(deFromDate);
    toDefault = std::make_unique<TodayDefault>(deToDate);
}

void TfmDateDialog::showEvent(QShowEvent* event)
{
    fromDefault->Refresh();
    toDefault->Refresh();
    QDialog::showEvent(event);
}

void TfmDateDialog::Prepare(bool ShowAccount)
{
    cbAccounts->setVisible(ShowAccount);
    laAccount->setVisible(ShowAccount);
    bbBrowse->setVisible(ShowAccount);
    // The calendar chosen in the settings; the settings window keeps the
    // formatting options in step with it.
    const TCalenderType calendar = CurrentFormatOptions().HijriMode ? ctHejriCalen : ctGregorianCalen;
    // Both pickers get the same calendar, read afresh on each call, so a changed setting takes
    // effect at the next Prepare.
    deFromDate->SetCalenderType(calendar);
    deToDate->SetCalenderType(calendar);
}

void TfmDateDialog::bbBrowseClick()
{
    if (!fmAccountsTree)
        return;
    // ShowTree sets the tree up before exec runs it modally; cancelling keeps the text already in
    // the box.
    fmAccountsTree->ShowTree(QStringLiteral("اختيار حساب أو فرع"), -1, true, true, -1, false);
    if (fmAccountsTree->exec() == QDialog::Accepted)
        cbAccounts->setEditText(fmAccountsTree->SelectedText);
}

void TfmDateDialog::bbSelectClick()
{
    // A refused date keeps the dialog open, and the to date is not checked until the from date
    // passes.
    if (!deFromDate->AcceptTyped() || !deToDate->AcceptTyped())
        return;
    // Tests the flag set by Prepare; with the row hidden, AccountID keeps its earlier value.
    if (!cbAccounts->isHidden()) {
        // An account the user may not see counts as unknown.
        AccountID = -1;
        if (fmMain && fmMain->Accounts) {
            TAccount* accounts = fmMain->Accounts;
            // The box holds a title or typed text, so the code is extracted first; -1 means no
            // match.
            const int id = accounts->GetAccountIDByCode(TAccount::GetCodeFromTitle(cbAccounts->currentText()),
                                                        true, false);
            if (id != -1 && accounts->IsVisibleToUser(id, fmMain->UserID))
                AccountID = id;
        }
    }
    // Also reached with AccountID at -1, so the caller has to handle an unknown account.
    accept();
}

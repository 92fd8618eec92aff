/*
 * Runs the dialog that adds an account or a branch to the chart, or changes an existing one. Open
 * prepares the controls and stores the mode, the parent and the account id, which bbAddClick reads
 * later, so it has to come before the dialog is run. A new type or parent passes through
 * applyPrivacyRule and then showGroups, which settle whether a branch is private and whether a
 * group can be picked. Confirming checks the right and the fields, writes through dmData, commits
 * and accepts; a failed write leaves the dialog open with its input.
 */
#include "TfmAddAccount.h"
#include "RightCheck.h"
#include "TSecurityClass.h"

#include "PlainLabel.h"
#include "Prompts.h"
#include "TAccount.h"
#include "TdmData.h"
#include "TfmAccountsTree.h"
#include "TfmMain.h"
#include "PickerKey.h"

#include <QCheckBox>
#include <QComboBox>
#include <QEvent>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include <limits>

TfmAddAccount* fmAddAccount = nullptr;

namespace {

const QString ModuleKey = QStringLiteral("accounting");
const QString NoParentText = QStringLiteral("لا يوجد");
const QString AllFieldsText = QStringLiteral("يجب إدخال كل الحقول");
const QString ModifyErrorTitle = QStringLiteral("خطأ أثناء تعديل بيانات الحساب");
const QString ReadErrorTitle = QStringLiteral("تعذرت قراءة معلومات الحساب");
const QString ReadErrorDetail = QStringLiteral("الرجاء إغلاق الشاشة ثم فتحها مرة أخرى");

// Longest texts the dialog takes: the name as the chart shows it, the code
// and the details as the table holds them.
constexpr int NameLength = 50;
constexpr int CodeLength = 50;
constexpr int DetailsLength = 200;

} // namespace

TfmAddAccount::TfmAddAccount(QWidget* parent)
    : QDialog(parent)
{
    buildWindow();
}

TfmAddAccount::~TfmAddAccount()
{
    // Other instances can exist beside the shared one, so the pointer is cleared only by the
    // instance it names.
    if (fmAddAccount == this)
        fmAddAccount = nullptr;
}

void TfmAddAccount::buildWindow()
{
    setWindowTitle(QStringLiteral("إضافة حساب/فرع جديد"));
    setLayoutDirection(Qt::RightToLeft);
    setModal(true);

    // Ordered by the index of cbType, account then branch, which is the reverse of the NodeIcon
    // numbers.
    ImageList1 = {TfmAccountsTree::NodeIcon(1), TfmAccountsTree::NodeIcon(0)};

    auto* grid = new QGridLayout;
    int row = 0;

    laType = plainLabel(QStringLiteral("النوع"), this);
    cbType = new QComboBox(this);
    // The order carries meaning: isBranch tests for index 1, and bbAddClick stores index + 1 as
    // the account type.
    cbType->addItems({QStringLiteral("حساب"), QStringLiteral("فرع")});
    Image1 = new QLabel(this);
    Image1->setFixedSize(32, 32);
    auto* typeRow = new QHBoxLayout;
    typeRow->addWidget(cbType, 1);
    typeRow->addWidget(Image1);
    grid->addWidget(laType, row, 0);
    grid->addLayout(typeRow, row++, 1);

    laAccountName = plainLabel(QStringLiteral("إسم الحساب"), this);
    edAccountName = new QLineEdit(this);
    edAccountName->setMaxLength(NameLength);
    grid->addWidget(laAccountName, row, 0);
    grid->addWidget(edAccountName, row++, 1);

    laDetails = plainLabel(QStringLiteral("التفصيل"), this);
    edDetails = new QLineEdit(this);
    edDetails->setMaxLength(DetailsLength);
    grid->addWidget(laDetails, row, 0);
    grid->addWidget(edDetails, row++, 1);

    laCode = plainLabel(QStringLiteral("رمز الحساب"), this);
    edAccountCode = new QLineEdit(this);
    edAccountCode->setMaxLength(CodeLength);
    grid->addWidget(laCode, row, 0);
    grid->addWidget(edAccountCode, row++, 1);

    laParentCaption = plainLabel(QStringLiteral("تابع لفرع"), this);
    laParent = plainLabel(NoParentText, this);
    // Qt mirrors AlignRight in a right-to-left layout; AlignAbsolute keeps the text on the
    // physical right.
    laParent->setAlignment(Qt::AlignRight | Qt::AlignAbsolute | Qt::AlignVCenter);
    bbUpdate = new QPushButton(QStringLiteral("تغيير"), this);
    // With auto-default on, Enter would press this button while it has the focus, instead of
    // bbAdd.
    bbUpdate->setAutoDefault(false);
    auto* parentRow = new QHBoxLayout;
    parentRow->addWidget(laParent, 1);
    parentRow->addWidget(bbUpdate);
    grid->addWidget(laParentCaption, row, 0);
    grid->addLayout(parentRow, row++, 1);

    laCreditDebitType = plainLabel(QStringLiteral("طبيعة الحساب"), this);
    cbCreditDebitType = new QComboBox(this);
    // The index itself is the value exchanged with TAccount and dmData, so these entries cannot be
    // reordered on their own.
    cbCreditDebitType->addItems({QStringLiteral("مدين أو دائن"), QStringLiteral("مدين فقط"), QStringLiteral("دائن فقط")});
    grid->addWidget(laCreditDebitType, row, 0);
    grid->addWidget(cbCreditDebitType, row++, 1);

    cxPrivate = new QCheckBox(QStringLiteral("خاص بالمجموعة فقط"), this);
    grid->addWidget(cxPrivate, row++, 1);

    laGroupLabel = plainLabel(QStringLiteral("المجموعة"), this);
    cbGroups = new QComboBox(this);
    grid->addWidget(laGroupLabel, row, 0);
    grid->addWidget(cbGroups, row++, 1);
    grid->setColumnStretch(1, 1);

    bbAdd = new QPushButton(QStringLiteral("إضافة"), this);
    bbAdd->setDefault(true);
    BitBtn3 = new QPushButton(QStringLiteral("إلغاء"), this);
    BitBtn3->setAutoDefault(false);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(bbAdd);
    buttons->addWidget(BitBtn3);

    auto* layout = new QVBoxLayout(this);
    layout->addLayout(grid);
    layout->addStretch(1);
    layout->addLayout(buttons);

    // Connected only after the controls are built: adding the first item to cbType already changes
    // its index, and cbTypeChange touches controls created further down.
    connect(cbType, &QComboBox::currentIndexChanged, this, [this] { cbTypeChange(); });
    connect(cxPrivate, &QCheckBox::toggled, this, [this] { cxPrivateChange(); });
    connect(bbUpdate, &QPushButton::clicked, this, &TfmAddAccount::bbUpdateClick);
    // The parent shows in a label: its picker opens from its own button by
    // the key too.
    OpenPickerByKey(bbUpdate, bbUpdate);
    connect(bbAdd, &QPushButton::clicked, this, &TfmAddAccount::bbAddClick);
    connect(BitBtn3, &QPushButton::clicked, this, &QDialog::reject);
    edDetails->installEventFilter(this);

    resize(460, 340);
}

// Counts up from the code GetLastChildCode reports until a free one turns up: after 1205, with
// 1206 taken, the result is 1207. The result is empty, leaving the code to the user, when that
// code is not a plain number.
QString TfmAddAccount::SuggestCode(int ParentID)
{
    TAccount* accounts = fmMain->Accounts;
    QString last;
    accounts->GetLastChildCode(ParentID, last);
    if (!TfmMain::IsDigits(last))
        return QString();
    // Digits alone do not guarantee a fit: the code field takes 50 characters, while a qlonglong
    // ends at 9223372036854775807.
    bool ok = false;
    qlonglong number = last.toLongLong(&ok, 10);
    if (!ok)
        return QString();
    // The first number above it that no account holds, enabled or not.
    for (;;) {
        // Tested before the increment, because overflow of a signed integer is undefined.
        if (number == std::numeric_limits<qlonglong>::max())
            return QString();
        ++number;
        const QString code = QString::number(number);
        if (accounts->GetAccountIDByCode(code, false, true) == -1)
            return code;
    }
}

// Loads the dialog for one run, clearing what an earlier run left in the controls. AccountType is
// 1 for an account, 2 for a branch and -1 to let the user choose. False means the account to
// modify could not be read; the error has been shown and the dialog rejected.
bool TfmAddAccount::Open(int ParentID, int AccountType, bool IsNew, int AccountID)
{
    TAccount* accounts = fmMain->Accounts;

    bbAdd->setText(QStringLiteral("إضافة"));
    cxPrivate->setChecked(false);
    cxPrivate->setEnabled(true);
    cbGroups->setEnabled(true);
    NewAccountID = 0;

    if (IsNew) {
        setWindowTitle(AccountType == 1   ? QStringLiteral("إضافة حساب جديد")
                       : AccountType == 2 ? QStringLiteral("إضافة فرع جديد")
                                          : QStringLiteral("إضافة حساب/فرع جديد"));
    } else {
        setWindowTitle(QStringLiteral("تعديل حساب/فرع"));
    }

    // Callers may pass a negative id for no parent; the code below tests only for 0 as the top
    // level.
    if (ParentID < 0)
        ParentID = 0;
    // Stored before cbType is set, since a changed index runs cbTypeChange at once and
    // applyPrivacyRule reads IsNew and ParentID.
    this->IsNew = IsNew;
    this->AccountID = AccountID;
    this->ParentID = ParentID;

    // The type is open only for a new entry without a preset type; ModifyAccount takes no type, so
    // an existing one keeps its own.
    cbType->setEnabled(IsNew && AccountType == -1);
    if (AccountType == 1)
        cbType->setCurrentIndex(0);
    else if (AccountType == 2)
        cbType->setCurrentIndex(1);

    edAccountName->clear();
    edAccountCode->clear();
    edDetails->clear();

    if (ParentID != 0) {
        laParent->setText(accounts->GetAccountTitle(ParentID));
        // Code and nature taken from the parent are defaults for a new entry; when modifying, the
        // stored values replace them below.
        edAccountCode->setText(SuggestCode(ParentID));
        cbCreditDebitType->setCurrentIndex(accounts->GetCreditDebitIndex(ParentID));
    } else {
        laParent->setText(NoParentText);
        cbCreditDebitType->setCurrentIndex(0);
    }

    const bool hasNature = dmData->FieldExists(QStringLiteral("CreditDebitType"), QStringLiteral("Accounts"));
    laCreditDebitType->setVisible(hasNature);
    cbCreditDebitType->setVisible(hasNature);

    // Called directly because setCurrentIndex emits nothing when the index stays the same, which
    // would leave labels and picture unset.
    cbTypeChange();

    TGroup group(dmData->IBConnection1, dmData->SQLTransaction1);
    QStringList names;
    // The index in cbGroups is used directly as an index into Groups, so both lists must keep the
    // same order.
    group.FillList(Groups, fmMain->UserID, names);
    cbGroups->clear();
    cbGroups->addItems(names);
    // A single group is preselected; with several the user has to choose, unless applyPrivacyRule
    // selects one.
    cbGroups->setCurrentIndex(Groups.size() == 1 ? 0 : -1);

    if (!IsNew) {
        TAccountInfo info;
        if (!accounts->GetAccount(AccountID, info)) {
            TfmMain::ShowError(ModuleKey, ReadErrorTitle, ReadErrorDetail);
            dmData->Commit();
            reject();
            return false;
        }
        edAccountName->setText(info.AccountName);
        edAccountCode->setText(info.Code);
        edDetails->setText(info.Description);
        cbType->setCurrentIndex(info.AccountType == 2 ? 1 : 0);
        // Only branches carry the private flag and a group; for an account the box stays unticked.
        if (info.AccountType == 2) {
            cxPrivate->setChecked(info.IsPrivate == 1);
            for (int i = 0; i < Groups.size(); ++i) {
                if (Groups.at(i).GroupID == info.GroupID)
                    cbGroups->setCurrentIndex(i);
            }
        }
        cbCreditDebitType->setCurrentIndex(TAccount::CreditDebitTypeToIndex(QString(info.CreditDebitType)));
        bbAdd->setText(QStringLiteral("تعديل"));
    }

    // Needed again although cbTypeChange ran it: Groups and the stored flag have been loaded
    // since, and a private parent overrides that flag.
    applyPrivacyRule();
    showGroups();
    return true;
}

bool TfmAddAccount::isBranch() const
{
    return cbType->currentIndex() == 1;
}

// A private parent takes precedence, then the rule for new top-level branches, then the user's
// choice. Accounts are skipped: cbTypeChange hides their box, and bbAddClick counts a hidden box
// as not private.
void TfmAddAccount::applyPrivacyRule()
{
    if (!isBranch())
        return;
    int groupID = 0;
    if (ParentID != 0 && fmMain->Accounts->GetPrivateGroup(ParentID, groupID)) {
        // Under a private branch a branch is private to that branch's group,
        // when it is added and whenever it is modified: the box shows it and
        // cannot be changed.
        cxPrivate->setChecked(true);
        cxPrivate->setEnabled(false);
        cbGroups->setCurrentIndex(-1);
        for (int i = 0; i < Groups.size(); ++i) {
            if (Groups.at(i).GroupID == groupID)
                cbGroups->setCurrentIndex(i);
        }
        // Locked once the parent's group is found. If it is not in Groups, nothing is selected and
        // the list stays open, because bbAddClick refuses a private branch without a group.
        cbGroups->setEnabled(cbGroups->currentIndex() < 0);
        return;
    }
    // Lifts the lock left by an earlier private parent after bbUpdateClick picked another one.
    cbGroups->setEnabled(true);
    if (IsNew && ParentID == 0) {
        // A new top-level branch is always private to one group.
        cxPrivate->setChecked(true);
        cxPrivate->setEnabled(false);
        if (cbGroups->currentIndex() < 0 && !Groups.isEmpty())
            cbGroups->setCurrentIndex(0);
        return;
    }
    // Otherwise the box keeps what it shows: unticked for a new branch, the
    // stored flag for a modified one, and the user decides.
    cxPrivate->setEnabled(true);
}

void TfmAddAccount::cbTypeChange()
{
    const bool branch = isBranch();
    laAccountName->setText(branch ? QStringLiteral("إسم الفرع") : QStringLiteral("إسم الحساب"));
    laCode->setText(branch ? QStringLiteral("رمز الفرع") : QStringLiteral("رمز الحساب"));
    const int image = cbType->currentIndex();
    if (image >= 0 && image < ImageList1.size())
        Image1->setPixmap(ImageList1.at(image).pixmap(32, 32));
    // Must come before showGroups, which reads whether this box is hidden.
    cxPrivate->setVisible(branch);
    applyPrivacyRule();
    showGroups();
}

void TfmAddAccount::cxPrivateChange()
{
    showGroups();
}

void TfmAddAccount::showGroups()
{
    // Uses isHidden because isVisible is false for every child until the dialog itself is shown,
    // and Open runs before that.
    const bool shown = !cxPrivate->isHidden() && cxPrivate->isChecked();
    laGroupLabel->setVisible(shown);
    cbGroups->setVisible(shown);
}

// Only the parent and the privacy controls follow the new choice; the code and nature fields keep
// their contents.
void TfmAddAccount::bbUpdateClick()
{
    TfmAccountsTree picker(this);
    picker.ShowTree(QStringLiteral("اختيار فرع"), -1, true, true, 2, false);
    if (picker.exec() != QDialog::Accepted)
        return;
    ParentID = picker.SelectedAccountID;
    laParent->setText(picker.SelectedText);
    applyPrivacyRule();
    showGroups();
}

void TfmAddAccount::bbAddClick()
{
    if (!HasRight(this, {&TSecurityClass::IsAccAdm, &TSecurityClass::CanEditAccounts}))
        return;
    // The same test as in showGroups, so a group is demanded exactly when the list is offered.
    const bool privateOn = !cxPrivate->isHidden() && cxPrivate->isChecked();
    const int groupIndex = cbGroups->currentIndex();
    if (edAccountName->text().trimmed().isEmpty()
        || (privateOn && (groupIndex < 0 || groupIndex >= Groups.size()))) {
        prompts().message(this, windowTitle(), AllFieldsText);
        return;
    }
    // Covers the case where the details field never got the focus, so eventFilter had no chance to
    // fill it.
    if (edDetails->text().isEmpty())
        edDetails->setText(edAccountName->text());
    // The index was range-checked only for a private branch, so Groups is read only then;
    // otherwise the group is 0.
    const int groupID = privateOn ? Groups.at(groupIndex).GroupID : 0;
    const int nature = cbCreditDebitType->currentIndex();

    if (IsNew) {
        int id = 0;
        if (!dmData->AddAccount(cbType->currentIndex() + 1, edAccountCode->text(), edAccountName->text(),
                                edDetails->text(), ParentID, nature, privateOn, groupID, id))
            return;   // already shown
        dmData->Commit();
        // Set only after a successful add; after a cancel or a failure it is still the 0 from
        // Open.
        NewAccountID = id;
        fmMain->Accounts->Commit();
        accept();
        return;
    }
    if (!dmData->ModifyAccount(AccountID, ParentID, edAccountCode->text(), edAccountName->text(),
                               edDetails->text(), nature, privateOn, groupID)) {
        // Unlike AddAccount, which has shown its error itself, ModifyAccount leaves the text in
        // LastError for the caller.
        TfmMain::ShowError(ModuleKey, ModifyErrorTitle, dmData->LastError);
        return;
    }
    dmData->Commit();
    accept();
}

void TfmAddAccount::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    edAccountName->setFocus();
}

bool TfmAddAccount::eventFilter(QObject* watched, QEvent* event)
{
    // Entering an empty details field copies the name into it; text already there is kept. The
    // event still goes on to the base class, so the field takes the focus normally.
    if (watched == edDetails && event->type() == QEvent::FocusIn && edDetails->text().isEmpty())
        edDetails->setText(edAccountName->text());
    return QDialog::eventFilter(watched, event);
}

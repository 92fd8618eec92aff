/*
 * Builds a modal dialog with an optional end date and closes it with OK once the typed dates are
 * accepted. The dialog hands back no value of its own: the choice stays in cxDate and deToDate.
 * The constructor creates the widgets and then runs FormCreate, while showEvent runs FormShow each
 * time, so one instance can be shown again and again.
 */
#include "TfmSelAccounts.h"

#include "ExecPicker.h"
#include "SelectButtons.h"
#include "THejriDatePicker.h"
#include "TfmConfig.h"
#include "TodayDefault.h"
#include "PickerKey.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

TfmSelAccounts* fmSelAccounts = nullptr;

TfmSelAccounts::TfmSelAccounts(QWidget* parent)
    : QDialog(parent)
{
    // A picker: the focus goes back to where it was when it closes.
    giveFocusBack(this);
    setObjectName(QStringLiteral("fmSelAccounts"));
    setWindowTitle(QStringLiteral("تقرير الحسابات"));
    setLayoutDirection(Qt::RightToLeft);
    setModal(true);

    GroupBox1 = new QGroupBox(this);
    cxDate = new QCheckBox(QStringLiteral("أرصدة إلى تاريخ"), GroupBox1);
    cxDate->setObjectName(QStringLiteral("cxDate"));
    deToDate = new THejriDatePicker(GroupBox1);
    deToDate->setObjectName(QStringLiteral("deToDate"));
    deToDate->SetFieldName(cxDate->text());
    auto* dates = new QVBoxLayout(GroupBox1);
    dates->addWidget(cxDate);
    dates->addWidget(deToDate);

    // The branch chooser: no run of this program offers it, so it stays
    // disabled even where it is shown.
    laTitle = new QLabel(QStringLiteral("الفرع"), this);
    laTitle->setObjectName(QStringLiteral("laTitle"));
    cbAccount = new QComboBox(this);
    cbAccount->setObjectName(QStringLiteral("cbAccount"));
    bbBrowse = new QPushButton(QStringLiteral("..."), this);
    bbBrowse->setObjectName(QStringLiteral("bbBrowse"));
    for (QWidget* w : {static_cast<QWidget*>(cbAccount), static_cast<QWidget*>(bbBrowse)})
        w->setEnabled(false);

    auto* fields = new QGridLayout;
    fields->addWidget(laTitle, 0, 0);
    fields->addWidget(cbAccount, 0, 1);
    fields->addWidget(bbBrowse, 0, 2);
    fields->addWidget(GroupBox1, 1, 0, 1, 3);
    AddSelectButtons(this, fields, bbSelect, bbCancel);

    connect(cxDate, &QCheckBox::toggled, this, [this] { cxDateChange(); });
    connect(bbSelect, &QPushButton::clicked, this, [this] { bbSelectClick(); });
    OpenPickerByKey(cbAccount, bbBrowse);

    // Must stay last: it uses cxDate and deToDate, and creates toDefault, which FormShow uses
    // without a null check.
    FormCreate();
}

TfmSelAccounts::~TfmSelAccounts()
{
    if (fmSelAccounts == this)
        fmSelAccounts = nullptr;
}

void TfmSelAccounts::SetBranchChooserVisible(bool Visible)
{
    laTitle->setVisible(Visible);
    cbAccount->setVisible(Visible);
    bbBrowse->setVisible(Visible);
}

void TfmSelAccounts::FormCreate()
{
    toDefault = std::make_unique<TodayDefault>(deToDate, -1);
    // The signal reports only changes, so the first state is applied by hand: the box starts
    // unchecked and the date starts hidden.
    cxDateChange();
}

void TfmSelAccounts::showEvent(QShowEvent* event)
{
    // Runs before the base handler, so the date and its calendar are brought up to date first.
    FormShow();
    QDialog::showEvent(event);
}

void TfmSelAccounts::FormShow()
{
    toDefault->Refresh();
    // Read at each showing, so a changed setting takes effect the next time; without fmConfig the
    // calendar is Gregorian.
    deToDate->SetCalenderType(fmConfig && fmConfig->IsHijri() ? ctHejriCalen : ctGregorianCalen);
}

void TfmSelAccounts::cxDateChange()
{
    deToDate->setVisible(cxDate->isChecked());
}

void TfmSelAccounts::bbSelectClick()
{
    // A refused date leaves the dialog open, with no result set.
    if (!AcceptTypedDates(this))
        return;
    accept();
}

/*
 * Runs the modal dialog in which the user sets up one report, and turns the choices into a
 * TReportProperties plus comma-separated account and branch ids. Execute shows the dialog;
 * bbSelectClick checks the input and stores type, caption and file name in fields before it
 * accepts, and Execute then copies fields and controls into Props. lbAccounts and AccountIDList
 * are parallel, line for line, so a change to one needs the same change to the other. The object
 * outlives a single run, so its controls keep their state between runs.
 */
#include "TfmSelectGeneralReport.h"

#include "CsvExport.h"

#include "ApplicationTitle.h"
#include "FbError.h"
#include "Formatting.h"
#include "Prompts.h"
#include "TAccount.h"
#include "THejriDatePicker.h"
#include "TodayDefault.h"
#include "TdmData.h"
#include "TfmAccountingMod.h"
#include "TfmAccountsTree.h"
#include "TfmConfig.h"
#include "TfmMain.h"
#include "PickerKey.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFileInfo>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QStandardItemModel>
#include <QVBoxLayout>

TfmSelectGeneralReport* fmSelectGeneralReport = nullptr;

namespace {

// The report types, in the order of their values.
const QStringList ReportTypeCaptions = {
    QStringLiteral("تفصيلي"),
    QStringLiteral("تجميعي للحسابات"),
    QStringLiteral("تجميعي للأفرع"),
    QStringLiteral("قيود"),
    QStringLiteral("تجميعي مستوى أول"),
    QStringLiteral("اﻷرصدة باﻷيام"),
    QStringLiteral("الحركة بالشهور"),
    QStringLiteral("ملف خارجي"),
};

// Both constants are positions in ReportTypeCaptions, which are also the combo box indexes and the
// stored type values. Moving a caption means changing these with it.
constexpr int LedgerFileType = 7;
constexpr int DailyBalancesType = 5;

const QString PickerCaption = QStringLiteral("اختيار حساب أو فرع");
const QString DateRequired = QStringLiteral("لابد من إختيار تاريخ مع تقرير أرصدة اﻷيام");
const QString AccountRequired = QStringLiteral("لابد من إختيار حساب");
const QString ReportWord = QStringLiteral("تقرير");
const QString ReportPrefix = QStringLiteral("تقرير ");
const QString LedgerFileFilter = QStringLiteral("ملف مفصول بالفواصل (*.csv)");
const QString LedgerFileSuffix = QStringLiteral("csv");

void showMessage(QWidget* parent, const QString& text)
{
    prompts().message(parent, ApplicationTitle::get(), text);
}

} // namespace

TfmSelectGeneralReport::TfmSelectGeneralReport(QWidget* parent)
    : QDialog(parent)
{
    setWindowTitle(QStringLiteral("إختيار تاريخ"));
    setModal(true);

    cxDate = new QCheckBox(QStringLiteral("تحديد تاريخ"), this);
    cxDate->setChecked(true);
    laFromDate = new QLabel(QStringLiteral("من"), this);
    deFromDate = new THejriDatePicker(this);
    // The helper works on the picker, so the picker has to exist first. As members, both helpers
    // are destroyed before the base class deletes the child widgets, so they do not outlive their
    // pickers.
    fromDefault = std::make_unique<TodayDefault>(deFromDate);
    laToDate = new QLabel(QStringLiteral("إلى"), this);
    deToDate = new THejriDatePicker(this);
    laFromDate->setBuddy(deFromDate);
    laToDate->setBuddy(deToDate);
    toDefault = std::make_unique<TodayDefault>(deToDate);

    cxAccount = new QCheckBox(QStringLiteral("إختيار حسابات"), this);
    lbAccounts = new QListWidget(this);
    // Wide enough for an account's code and name, high enough for a few.
    lbAccounts->setMinimumSize(lbAccounts->fontMetrics().averageCharWidth() * 40,
                               lbAccounts->fontMetrics().height() * 6);
    bbBrowse = new QPushButton(QStringLiteral("+"), this);
    bbBrowse->setToolTip(QStringLiteral("اضافة حساب"));
    bbRemove = new QPushButton(QStringLiteral("-"), this);
    bbRemove->setToolTip(QStringLiteral("حذف حساب"));

    cxIncludeDetails = new QCheckBox(QStringLiteral("تضمين التفاصيل"), this);
    cxIncludeDetails->setChecked(true);
    cxIncludeArchived = new QCheckBox(QStringLiteral("تضمين القيود المُرحلة والمغلقة"), this);
    cxIncludeArchived->setChecked(true);
    laType = new QLabel(QStringLiteral("نوع التقرير"), this);
    cbType = new QComboBox(this);
    cbType->addItems(ReportTypeCaptions);
    // Types whose report window is not part of the program cannot be chosen.
    if (auto* types = qobject_cast<QStandardItemModel*>(cbType->model())) {
        for (int type = 0; type < types->rowCount(); ++type)
            types->item(type)->setEnabled(TfmAccountingMod::CanRunReportType(type));
    }
    cbType->setCurrentIndex(0);
    cxBalance = new QCheckBox(QStringLiteral("إظهار الرصيد مع كل معاملة"), this);
    laReportTitle = new QLabel(QStringLiteral("إسم التقرير"), this);
    edReportTitle = new QLineEdit(QStringLiteral("تقرير يومية"), this);
    edReportTitle->setMinimumWidth(edReportTitle->fontMetrics().averageCharWidth() * 30);

    bbSelect = new QPushButton(QStringLiteral("عرض التقرير"), this);
    bbSelect->setDefault(true);
    bbCancel = new QPushButton(QStringLiteral("إلغاء"), this);

    auto* dates = new QGridLayout;
    dates->addWidget(cxDate, 0, 0, 1, 2);
    dates->addWidget(laFromDate, 1, 0);
    dates->addWidget(deFromDate, 1, 1);
    dates->addWidget(laToDate, 2, 0);
    dates->addWidget(deToDate, 2, 1);

    auto* accountButtons = new QVBoxLayout;
    accountButtons->addWidget(bbBrowse);
    accountButtons->addWidget(bbRemove);
    accountButtons->addStretch(1);
    auto* accounts = new QHBoxLayout;
    accounts->addWidget(lbAccounts, 1);
    accounts->addLayout(accountButtons);

    auto* options = new QGridLayout;
    options->addWidget(cxIncludeDetails, 0, 0, 1, 2);
    options->addWidget(cxIncludeArchived, 1, 0, 1, 2);
    options->addWidget(laType, 2, 0);
    options->addWidget(cbType, 2, 1);
    options->addWidget(cxBalance, 3, 0, 1, 2);
    options->addWidget(laReportTitle, 4, 0);
    options->addWidget(edReportTitle, 4, 1);

    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(bbSelect);
    buttons->addWidget(bbCancel);

    auto* layout = new QVBoxLayout(this);
    layout->addLayout(dates);
    layout->addWidget(cxAccount);
    layout->addLayout(accounts, 1);
    layout->addLayout(options);
    layout->addLayout(buttons);

    // activated fires on a choice by the user and not on setCurrentIndex. The title set above
    // therefore stays until the user picks a type; a title typed by hand is replaced at that
    // moment.
    connect(cbType, &QComboBox::activated, this, &TfmSelectGeneralReport::cbTypeChange);
    connect(cxAccount, &QCheckBox::toggled, this, &TfmSelectGeneralReport::cxAccountClick);
    connect(cxDate, &QCheckBox::toggled, this, &TfmSelectGeneralReport::cxDateClick);
    connect(bbBrowse, &QPushButton::clicked, this, &TfmSelectGeneralReport::bbBrowseClick);
    OpenPickerByKey(lbAccounts, bbBrowse);
    connect(bbRemove, &QPushButton::clicked, this, &TfmSelectGeneralReport::bbRemoveClick);
    connect(bbSelect, &QPushButton::clicked, this, &TfmSelectGeneralReport::bbSelectClick);
    connect(bbCancel, &QPushButton::clicked, this, &QDialog::reject);

    // toggled reports changes only, so the first state is applied by hand: the account controls
    // start hidden, the date controls visible.
    cxAccountClick();
    cxDateClick();
}

TfmSelectGeneralReport::~TfmSelectGeneralReport()
{
    if (fmSelectGeneralReport == this)
        fmSelectGeneralReport = nullptr;
}

void TfmSelectGeneralReport::showEvent(QShowEvent* event)
{
    // One object serves the whole session, so a program left open overnight could otherwise still
    // offer the day before.
    fromDefault->Refresh();
    toDefault->Refresh();
    QDialog::showEvent(event);
}

void TfmSelectGeneralReport::Reset()
{
    AccountIDs.clear();
    BranchIDs.clear();
    AccountsCaption.clear();
    // Without a settings object the pickers fall back to the Gregorian calendar.
    const TCalenderType calendar = fmConfig && fmConfig->IsHijri() ? ctHejriCalen : ctGregorianCalen;
    deFromDate->SetCalenderType(calendar);
    deToDate->SetCalenderType(calendar);
}

void TfmSelectGeneralReport::AddAccount(int AccountID)
{
    // Both lists are emptied and refilled together, which keeps them parallel. The accounts box is
    // not ticked here, and Execute reads the list only when it is.
    lbAccounts->clear();
    AccountIDList.clear();
    lbAccounts->addItem(dmData->Account->GetAccountTitle(AccountID));
    AccountIDList.append(QString::number(AccountID));
}

bool TfmSelectGeneralReport::Execute(TReportProperties& Props, bool DoReset)
{
    if (DoReset)
        Reset();
    // Blocks until the dialog closes. In this class only bbSelectClick accepts, so ReportType is
    // up to date once the result test below is passed.
    const int result = exec();
    Props.FilterByUser = false;
    if (result != QDialog::Accepted)
        return false;

    Props.Title = edReportTitle->text();
    Props.SelectAccounts = cxAccount->isChecked();
    Props.AllAccounts = !Props.SelectAccounts;
    Props.ReportType = ReportType;
    // Both lists are made afresh, so that a run never carries the branches
    // of an earlier one.
    AccountIDs.clear();
    BranchIDs.clear();

    if (Props.SelectAccounts) {
        // The dialog has closed by now and Props already holds the title, the account choice and
        // the type, so a caller must go by the return value.
        if (lbAccounts->count() == 0) {
            showMessage(this, AccountRequired);
            return false;
        }
        try {
            for (const QString& text : std::as_const(AccountIDList)) {
                const int id = text.toInt();
                // The call receives both strings to add to, together with whether the id is a
                // branch and the report type.
                dmData->AddReportAccount(id, dmData->Account->IsBranch(id), ReportType, AccountIDs,
                                         BranchIDs);
            }
        } catch (const FbError& e) {
            // An error part of the way leaves some ids already collected. Both strings are emptied
            // so that no report runs on half the selection.
            AccountIDs.clear();
            BranchIDs.clear();
            TfmMain::AppException(e.message());
            return false;
        }
        // The ids are collected with a comma after each, so "12,15," becomes "12,15".
        AccountIDs = RemoveTrailingComma(AccountIDs);
        BranchIDs = RemoveTrailingComma(BranchIDs);
    }

    Props.IncludeDate = cxDate->isChecked();
    Props.IncludeDetails = cxIncludeDetails->isChecked();
    Props.IncludeArchive = cxIncludeArchived->isChecked();
    // The dates are copied even when the date box is off; IncludeDate tells the reader whether
    // they count.
    Props.FromDate = deFromDate->GetDate().date();
    Props.ToDate = deToDate->GetDate().date();
    Props.ShowBalance = cxBalance->isChecked();
    // Only a confirmed ledger file sets FileName, so with another type this is the name from an
    // earlier run, or empty.
    Props.FileName = FileName;
    return true;
}

void TfmSelectGeneralReport::cbTypeChange()
{
    const QString caption = cbType->currentText();
    // A caption such as "قيود" becomes "تقرير قيود"; one that already holds the word is taken as
    // it is, so the word is not doubled.
    edReportTitle->setText(caption.contains(ReportWord) ? caption : ReportPrefix + caption);
}

void TfmSelectGeneralReport::cxAccountClick()
{
    const bool on = cxAccount->isChecked();
    // Unticking only hides the list: its lines stay and return when the box is ticked again.
    lbAccounts->setVisible(on);
    bbBrowse->setVisible(on);
    bbRemove->setVisible(on);
}

void TfmSelectGeneralReport::cxDateClick()
{
    const bool on = cxDate->isChecked();
    laFromDate->setVisible(on);
    deFromDate->setVisible(on);
    laToDate->setVisible(on);
    deToDate->setVisible(on);
}

void TfmSelectGeneralReport::bbBrowseClick()
{
    if (!fmAccountsTree)
        return;
    fmAccountsTree->ShowTree(PickerCaption, -1, true, true, -1, false);
    if (fmAccountsTree->exec() != QDialog::Accepted)
        return;
    // The id and its line are appended together to keep the lists parallel. Nothing looks for
    // duplicates, so an account picked twice has two lines.
    AccountIDList.append(QString::number(fmAccountsTree->SelectedAccountID));
    lbAccounts->addItem(fmAccountsTree->SelectedText);
}

void TfmSelectGeneralReport::bbRemoveClick()
{
    const int row = lbAccounts->currentRow();
    // A list can have a current line that is not highlighted. Requiring the selection keeps the
    // button from removing a line the user did not mark.
    if (row < 0 || !lbAccounts->currentItem() || !lbAccounts->currentItem()->isSelected())
        return;
    // takeItem hands the item over to the caller, hence the delete. The row number was read
    // beforehand because the current row moves once the line is gone.
    delete lbAccounts->takeItem(row);
    if (row < AccountIDList.size())
        AccountIDList.removeAt(row);
}

void TfmSelectGeneralReport::bbSelectClick()
{
    if (!AcceptTypedDates(this))
        return;
    // Only a single account gives a caption for the report; with several lines the field is left
    // as it was.
    if (cxAccount->isChecked() && lbAccounts->count() == 1)
        AccountsCaption = lbAccounts->item(0)->text();
    ReportType = cbType->currentIndex();

    if (ReportType == LedgerFileType) {
        // A cancelled or refused file name returns without accept, so the dialog stays open with
        // the user's input.
        QString file = prompts().saveFile(this, QString(), QString(), LedgerFileFilter);
        if (file.isEmpty())
            return;
        if (!CsvFileName(this, file))
            return;
        FileName = file;
        accept();
        return;
    }
    if (ReportType == DailyBalancesType && !cxDate->isChecked()) {
        showMessage(this, DateRequired);
        return;
    }
    accept();
}

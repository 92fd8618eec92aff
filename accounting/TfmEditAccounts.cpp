#include "TfmEditAccounts.h"
#include "RightCheck.h"
#include "TSecurityClass.h"

#include "DBNavigator.h"
#include "DataSetModel.h"
#include "FbQuery.h"
#include "TAccount.h"
#include "TdmData.h"
#include "TfmMain.h"

#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QPushButton>
#include <QTableView>
#include <QVBoxLayout>

#include <algorithm>

TfmEditAccounts* fmEditAccounts = nullptr;

namespace {

const QString SaveErrorTitle = QStringLiteral("خطأ أثناء حفظ الحسابات");

// The type of an account is chosen when the row is made and kept after.
class AccountsGridModel : public DataSetModel
{
public:
    using DataSetModel::DataSetModel;

    Qt::ItemFlags flags(const QModelIndex& index) const override
    {
        Qt::ItemFlags f = DataSetModel::flags(index);
        if (index.isValid() && fieldAt(index.column()).compare(QLatin1String("ACCOUNTTYPE"), Qt::CaseInsensitive) == 0) {
            FbQuery* q = query();
            const bool inserted = (q->state() == FbQuery::State::Insert && index.row() == q->recNo())
                                  || q->rowStatus(index.row()) == FbQuery::RowStatus::Inserted;
            if (!inserted)
                f &= ~Qt::ItemIsEditable;
        }
        return f;
    }
};

} // namespace

TfmEditAccounts::TfmEditAccounts(QWidget* parent)
    : QDialog(parent)
{
    setWindowTitle(QStringLiteral("تعديل وإضافة الحسابات"));
    setLayoutDirection(Qt::RightToLeft);
    setModal(true);

    FbQuery* accounts = dmData ? dmData->sqEditAccounts : nullptr;

    DBNavigator1 = new DBNavigator(this);
    DBNavigator1->setVisibleButtons({DBNavigator::nbFirst, DBNavigator::nbPrior, DBNavigator::nbNext,
                                     DBNavigator::nbLast, DBNavigator::nbEdit, DBNavigator::nbPost,
                                     DBNavigator::nbCancel, DBNavigator::nbRefresh});
    connect(DBNavigator1, &DBNavigator::failed, this, [this](const QString& message) {
        TfmMain::ShowError(QStringLiteral("accounting"), windowTitle(), message);
    });

    DBGrid1 = new QTableView(this);
    DBGrid1->setLayoutDirection(Qt::RightToLeft);
    DBGrid1->setSelectionMode(QAbstractItemView::SingleSelection);
    DBGrid1->verticalHeader()->setDefaultSectionSize(DBGrid1->fontMetrics().height() + 8);
    DBGrid1->horizontalHeader()->setStretchLastSection(true);
    dsEditAccounts = new AccountsGridModel(accounts, this);
    dsEditAccounts->setColumns({
        {QStringLiteral("ACCOUNTID"), QStringLiteral("رقم الحساب"), true},
        {QStringLiteral("CODE"), QStringLiteral("رمز الحساب")},
        {QStringLiteral("PARENTACCOUNTID"), QStringLiteral("الحساب الرئيسي")},
        {QStringLiteral("ACCOUNTNAME"), QStringLiteral("إسم الحساب")},
        {QStringLiteral("ENABLED"), QStringLiteral("يعمل")},
        {QStringLiteral("DESCRIPTION"), QStringLiteral("توضيح")},
        {QStringLiteral("ACCOUNTTYPE"), QStringLiteral("النوع")},
    });
    DBGrid1->setModel(dsEditAccounts);
    bindCurrentRow(DBGrid1, accounts);
    DBNavigator1->setDataSet(accounts);
    connect(dsEditAccounts, &DataSetModel::writeFailed, this, [this](const QString& message) {
        TfmMain::ShowError(QStringLiteral("accounting"), windowTitle(), message);
    });
    DBGrid1->installEventFilter(this);

    bbSave = new QPushButton(QStringLiteral("حفظ"), this);
    bbSave->setAutoDefault(false);
    bbClose = new QPushButton(QStringLiteral("إغلاق"), this);
    bbClose->setAutoDefault(false);
    connect(bbSave, &QPushButton::clicked, this, &TfmEditAccounts::bbSaveClick);
    connect(bbClose, &QPushButton::clicked, this, &QDialog::reject);

    auto* buttons = new QHBoxLayout;
    buttons->addWidget(bbSave);
    buttons->addStretch(1);
    buttons->addWidget(bbClose);

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(DBNavigator1);
    layout->addWidget(DBGrid1, 1);
    layout->addLayout(buttons);

    resize(820, 520);
}

TfmEditAccounts::~TfmEditAccounts()
{
    if (fmEditAccounts == this)
        fmEditAccounts = nullptr;
}

void TfmEditAccounts::Open()
{
    FbQuery* q = dmData->sqEditAccounts;
    q->close();
    q->open();
    DBGrid1->resizeColumnsToContents();
}

void TfmEditAccounts::bbSaveClick()
{
    if (!HasRight(this, {&TSecurityClass::IsAccAdm, &TSecurityClass::CanEditAccounts}))
        return;
    FbQuery* q = dmData->sqEditAccounts;
    if (!dsEditAccounts->submit())
        return;   // the refusal is shown by the grid
    const int current = q->isOpen() && !q->isEmpty() ? q->field(QStringLiteral("ACCOUNTID")).asInteger() : 0;
    if (!dmData->ApplyEditAccounts()) {
        TfmMain::ShowError(QStringLiteral("accounting"), SaveErrorTitle, dmData->LastError);
        return;
    }
    if (current != 0)
        q->locate(QStringLiteral("ACCOUNTID"), current);
    fmMain->Accounts->Commit();
    // The account object's commit closes the grid's rows: read them again.
    if (!q->isOpen()) {
        q->open();
        if (current != 0)
            q->locate(QStringLiteral("ACCOUNTID"), current);
    }
}

bool TfmEditAccounts::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == DBGrid1 && event->type() == QEvent::KeyPress) {
        auto* key = static_cast<QKeyEvent*>(event);
        FbQuery* q = dmData->sqEditAccounts;
        const bool atLastRow = DBGrid1->currentIndex().row() == dsEditAccounts->rowCount() - 1;
        if ((key->key() == Qt::Key_Insert && key->modifiers() == Qt::NoModifier)
            || (key->key() == Qt::Key_Down && key->modifiers() == Qt::NoModifier && q->isOpen()
                && q->state() == FbQuery::State::Browse && atLastRow)) {
            const int column = std::max(0, DBGrid1->currentIndex().column());
            if (dsEditAccounts->insertRows(dsEditAccounts->rowCount(), 1))
                DBGrid1->setCurrentIndex(dsEditAccounts->index(dsEditAccounts->rowCount() - 1, column));
            return true;
        }
        if (key->key() == Qt::Key_Delete && key->modifiers() == Qt::ControlModifier) {
            if (q->isOpen() && q->state() == FbQuery::State::Insert)
                q->cancel();   // a new row not yet kept is simply dropped
            else
                DBNavigator1->BtnClick(DBNavigator::nbDelete);
            return true;
        }
    }
    return QDialog::eventFilter(watched, event);
}

void TfmEditAccounts::done(int r)
{
    // Unsaved changes are dropped with the rows.
    dmData->sqEditAccounts->close();
    QDialog::done(r);
}

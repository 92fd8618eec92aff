/*
 * Holds a small dialog that chooses between two ways of editing, and the routines that work on the
 * account and amount columns of an entry grid. Amount text passes through GridNormaliseAmount
 * before it is read, added up or judged; account text is reduced to a code, which is then looked
 * up as an account the user may see. The grid routines keep no state of their own: they work on
 * the grid they are given and on the global forms and data module, and return early where one they
 * check for is missing.
 */
#include "TfmSelectEditor.h"

#include "ApplicationTitle.h"
#include "Calculator.h"
#include "EntryEditing.h"
#include "EntryGrid.h"
#include "ExecPicker.h"
#include "FbQuery.h"
#include "Money.h"
#include "PostingOptions.h"
#include "Formatting.h"
#include "NumberText.h"
#include "Prompts.h"
#include "TAccount.h"
#include "TdmData.h"
#include "TfmAccountsTree.h"
#include "TfmAddTrans.h"
#include "TfmMain.h"

#include <QApplication>
#include <QEvent>
#include <QHBoxLayout>
#include <QHash>
#include <QSet>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

#include <algorithm>

TfmSelectEditor* fmSelectEditor = nullptr;

TfmSelectEditor::TfmSelectEditor(QWidget* parent)
    : QDialog(parent)
{
    setObjectName(QStringLiteral("fmSelectEditor"));
    setWindowTitle(QStringLiteral("اختيار طريقة التعديل"));
    setLayoutDirection(Qt::RightToLeft);
    setModal(true);

    rbMulti = new QRadioButton(QStringLiteral("قيد متعدد"), this);
    rbMulti->setObjectName(QStringLiteral("rbMulti"));
    rbVertical = new QRadioButton(QStringLiteral("قيد عمودي"), this);
    rbVertical->setObjectName(QStringLiteral("rbVertical"));
    // Checked beforehand, so that bbOk without a click on either choice means rbVertical.
    rbVertical->setChecked(true);
    bbOk = new QPushButton(QStringLiteral("اختيار"), this);
    bbOk->setObjectName(QStringLiteral("bbOk"));
    bbCancel = new QPushButton(QStringLiteral("إلغاء"), this);
    bbCancel->setObjectName(QStringLiteral("bbCancel"));

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(rbMulti);
    layout->addWidget(rbVertical);
    auto* buttons = new QHBoxLayout();
    buttons->addStretch(1);
    buttons->addWidget(bbOk);
    buttons->addWidget(bbCancel);
    layout->addLayout(buttons);

    // A click on a choice, checked before or not, chooses it.
    connect(rbMulti, &QRadioButton::clicked, this, [this] { rbVerticalClick(); });
    connect(rbVertical, &QRadioButton::clicked, this, [this] { rbVerticalClick(); });
    connect(bbOk, &QPushButton::clicked, this, [this] { bbOkClick(); });
    connect(bbCancel, &QPushButton::clicked, this, &QDialog::reject);
}

TfmSelectEditor::~TfmSelectEditor()
{
    if (fmSelectEditor == this)
        fmSelectEditor = nullptr;
}

// Serves both radio buttons; the caller tells them apart by which one is checked, since the result
// is Accepted either way.
void TfmSelectEditor::rbVerticalClick()
{
    accept();
}

void TfmSelectEditor::rbVerticalMouseUp()
{
    accept();
}

void TfmSelectEditor::bbOkClick()
{
    accept();
}

// ---- Entry grid routines ----

namespace {


int loggedInUser()
{
    return fmMain ? fmMain->UserID : -1;
}

} // namespace

void GridDeleteRow(EntryGrid* Grid)
{
    // Deletes only while the first column is current; in another column the call does nothing.
    if (Grid->currentRow() < 0 || Grid->currentColumn() != 0)
        return;
    Grid->removeRow(Grid->currentRow());
    // Keeps at least one row, so there is still a line to type in after the last one is deleted.
    if (Grid->rowCount() < 1)
        Grid->appendRow();
}

// Moves to the first column of the next row. With rows 0 to 2, row 1 leads to row 2; row 2 leads
// to a new row 3 if its key cell is filled, and otherwise stays current, so empty rows don't pile
// up.
void GridNextRow(EntryGrid* Grid, int KeyCol)
{
    int row = Grid->currentRow();
    const int last = Grid->rowCount() - 1;
    if (row == last && !Grid->cellText(KeyCol, row).isEmpty())
        row = Grid->appendRow();
    else if (row < last)
        ++row;
    Grid->setCurrentCell(std::max(row, 0), 0);
}

QString GridNormaliseAmount(const QString& Text)
{
    QString text = ArabicDigitsToLatin(Text);
    // The Arabic letter zain counts as a decimal point, so 12ز5 reads as 12.5. This has to come
    // before the sum is worked out.
    text.replace(QChar(0x0632), QLatin1Char('.'));
    // A sum that cannot be worked out ("5/0", "50-", "-50") stays as typed,
    // to be refused: it must never become an amount of 0.
    double value = 0;
    if (CountOperands(text) != 0 && TryEvaluateExpression(text, value))
        text = PlainAmountText(value);
    return text;
}

QString GridAmountRefusal(const QString& Text, double& Value, const QString& AccountName)
{
    QString text = GridNormaliseAmount(Text);
    // Grouping marks go only after normalising, so "1,250" is judged as 1250; the cell itself is
    // not changed here.
    text.remove(QLatin1Char(','));
    text.remove(QLatin1Char(' '));
    return EntryEditing::AmountRefusal(text, Value, AccountName);
}

double GridColumnSum(EntryGrid* Grid, int KeyCol, int ValueCol)
{
    return Money::UnitsToAmount(GridColumnUnits(Grid, KeyCol, ValueCol), PostingAmountDecimals());
}

qint64 GridColumnUnits(EntryGrid* Grid, int KeyCol, int ValueCol)
{
    // Summed in smallest units, so that the total shown is the exact sum of
    // the amounts as they will be posted.
    const int decimals = PostingAmountDecimals();
    qint64 units = 0;
    for (int row = 0; row < Grid->rowCount(); ++row) {
        // A row counts only when both its key and its value are filled; a half-typed line adds
        // nothing and raises no message.
        if (Grid->cellText(KeyCol, row).trimmed().isEmpty() || Grid->cellText(ValueCol, row).trimmed().isEmpty())
            continue;
        const QString text = GridNormaliseAmount(Grid->cellText(ValueCol, row));
        Grid->setCellText(ValueCol, row, text);
        try {
            const std::optional<qint64> amount = Money::AmountToUnits(ParseAmount(text), decimals);
            // An amount that has no value in units takes the same path as text that can't be
            // parsed.
            if (!amount)
                throw EConvertError(text);
            Money::Add(units, *amount);
        } catch (const EConvertError& e) {
            prompts().message(Grid->window(), ApplicationTitle::get(), EntryEditing::ValueErrorText() + QLatin1Char('\n') + e.message());
            break;
        } catch (const Money::Overflow&) {
            prompts().message(Grid->window(), ApplicationTitle::get(), Money::OverflowText());
            break;
        }
    }
    return units;
}

// Works out the current cell and shows the result formatted. Invalid or negative input throws
// EConvertError before the cell is written, so the typed text stays and the caller has to handle
// the exception.
void GridEvaluateCell(EntryGrid* Grid)
{
    const int row = Grid->currentRow();
    const int col = Grid->currentColumn();
    double value = 0;
    QString text = GridNormaliseAmount(Grid->cellText(col, row));
    text.remove(QLatin1Char(','));
    text.remove(QLatin1Char(' '));
    switch (ReadAmountText(text, value)) {
    case AmountTextKind::Invalid:
        throw EConvertError(TfmAddTrans::InvalidAmountText);
    case AmountTextKind::Negative:
        throw EConvertError(EntryEditing::AmountValueRefusal(value));
    case AmountTextKind::Valid:
        break;
    }
    Grid->setCellText(col, row, FormatValue(value));
}

void GridSelectAccount(EntryGrid* Grid, const QString& Caption, int Col)
{
    if (Grid->currentRow() < 0 || !fmAccountsTree)
        return;
    fmAccountsTree->ShowTree(Caption, -1, true, true, 1, false);
    if (execPicker(fmAccountsTree, Grid) != QDialog::Accepted)
        return;
    Grid->setCellText(Col, Grid->currentRow(), fmAccountsTree->SelectedText);
    Grid->setFocus();
    // Goes on to column 1 of the same row after a pick, whatever Col was; a cancelled pick leaves
    // cell and position alone.
    Grid->setCurrentCell(Grid->currentRow(), 1);
}

// Caption, Branch and the pick list change together, and only after an accepted choice; on false
// all three are as they were.
bool GridBrowseBranch(EntryGrid* Grid, int Col, bool Credit, QLineEdit* Caption, int& Branch)
{
    if (!fmAccountsTree)
        return false;
    fmAccountsTree->ShowTree(Credit ? QStringLiteral("اختيار الحساب الدائن") : QStringLiteral("اختيار الحساب المدين"),
                             -1, true, true, -1, false);
    if (fmAccountsTree->exec() != QDialog::Accepted)
        return false;
    Caption->setText(fmAccountsTree->SelectedText);
    Branch = fmAccountsTree->SelectedAccountID;
    GridFillPickList(Grid, Branch, Col, Caption->text());
    return true;
}

bool GridPickAccount(EntryGrid* Grid, int Col, QString& Text)
{
    // Text with a bracket is taken as already resolved, so false can also mean that there was
    // nothing to look up.
    if (Text.contains(QLatin1Char('[')) || !fmMain || !fmMain->Accounts)
        return false;
    QApplication::setOverrideCursor(Qt::WaitCursor);
    bool resolved = false;
    try {
        resolved = fmMain->Accounts->ResolveAccountText(Text, Grid->pickList(Col), false, fmMain->UserID);
    } catch (...) {
        // Override cursors stack, so each path out, the exception included, must take off the one
        // set above or the wait cursor stays.
        QApplication::restoreOverrideCursor();
        throw;
    }
    QApplication::restoreOverrideCursor();
    if (resolved)
        Grid->setCellText(Grid->currentColumn(), Grid->currentRow(), Text);
    return resolved;
}

QString BracketCode(const QString& Text)
{
    const qsizetype close = Text.indexOf(QLatin1Char(']'));
    if (close < 0)
        return QString();
    // "[1203] Cash" has its closing bracket at 5, so 4 characters from position 1 give "1203". The
    // text is assumed to start with the opening bracket. The lower limit of 0 matters when the
    // closing bracket comes first: a length of -1 would make mid return the whole rest.
    return Text.mid(1, std::max<qsizetype>(close - 1, 0));
}

namespace {

// The code a cell names: "[code] name" as a pick leaves it, or a code typed
// alone and never resolved (the editor left with Tab or a click): it counts
// only when it is exactly an account's code, never as a name.
QString cellCode(const QString& Text)
{
    if (Text.contains(QLatin1Char('[')))
        return BracketCode(Text);
    return Text.trimmed();
}

} // namespace

QList<GridAccount> GridAccounts(EntryGrid* Grid, int Col)
{
    // One element per row from the start, so the early return below also gives a list that can be
    // indexed by row. Rows whose code finds no account keep a default GridAccount.
    QList<GridAccount> result(Grid->rowCount());
    QStringList codes;
    QSet<QString> seen;
    for (int row = 0; row < Grid->rowCount(); ++row) {
        const QString code = cellCode(Grid->cellText(Col, row));
        if (!code.isEmpty() && !seen.contains(code)) {
            seen.insert(code);
            codes.append(code);
        }
    }
    if (codes.isEmpty() || !dmData)
        return result;

    // The accounts of the distinct codes are read with the accounts above
    // them, what the privacy rule needs, and matched here: the cost follows
    // the entry's codes, not the lines times the codes nor the chart. The
    // first visible enabled account of a code (the lowest AccountID) wins.
    FbQuery q(dmData->IBConnection1, dmData->SQLTransaction1);
    const TAccount::Visibility chart = TAccount::Visibility::ReadCodes(&q, loggedInUser(), codes);
    QHash<QString, GridAccount> byCode;
    byCode.reserve(codes.size());
    for (const TAccount::Visibility::Row& r : chart.Rows()) {
        // The rows read include the accounts above, whose codes may not be in the grid; the test
        // against seen drops those.
        if (!r.Enabled || !seen.contains(r.Code))
            continue;
        const auto known = byCode.constFind(r.Code);
        // The order of the rows doesn't matter: with IDs 40 and 12 for one code, 12 replaces 40 or
        // keeps it out. If 12 is not visible, 40 stands.
        if ((known != byCode.constEnd() && known->AccountID < r.AccountID) || !chart.Visible(r.AccountID))
            continue;
        byCode.insert(r.Code, GridAccount{r.AccountID, r.AccountType == 2});
    }
    for (int row = 0; row < Grid->rowCount(); ++row)
        result[row] = byCode.value(cellCode(Grid->cellText(Col, row)));
    return result;
}

// Looks up a single row, where GridAccounts reads the whole column at once. An empty cell, an
// unknown code and an account hidden from the user all give -1.
int GridAccountID(EntryGrid* Grid, int Col, int Row)
{
    const QString code = cellCode(Grid->cellText(Col, Row));
    if (code.isEmpty() || !fmMain || !fmMain->Accounts)
        return -1;
    const int id = fmMain->Accounts->GetAccountIDByCode(code, true, false);
    if (id == -1 || !fmMain->Accounts->IsVisibleToUser(id, fmMain->UserID))
        return -1;
    return id;
}

bool GridFindAccountRow(EntryGrid* Grid, int Col, QString& Text)
{
    return GridFindAccountRow(Grid, Col, Text, GridAccounts(Grid, Col));
}

// Finds the first row that holds a branch account and puts its cell text in Text, which stays
// unchanged on false. The list is matched by position, so it must come from this grid and column
// with no row added or removed since.
bool GridFindAccountRow(EntryGrid* Grid, int Col, QString& Text, const QList<GridAccount>& accounts)
{
    for (int row = 0; row < accounts.size(); ++row) {
        if (accounts.at(row).AccountID != -1 && accounts.at(row).IsBranch) {
            Text = Grid->cellText(Col, row);
            return true;
        }
    }
    return false;
}

void GridFillPickList(EntryGrid* Grid, int AccountID, int Col, const QString& Text)
{
    // Without an account the present pick list is kept, not emptied.
    if (AccountID == -1 || !dmData)
        return;
    const QString below = dmData->GetDescendantAccountIDs(AccountID);
    QStringList& list = Grid->pickList(Col);
    // An account with nothing below it is offered by itself, under the text the caller passed.
    if (below.isEmpty()) {
        list = QStringList{Text};
        return;
    }
    // The call needs somewhere to put the IDs, but only the texts are kept; a picked text is
    // turned back into an account through its code.
    TAccountIDs ids;
    dmData->FillAccountsList(list, ids, below, 1);
}

#pragma once

#include "WidgetDeclarations.h"

#include <QDialog>
#include <QList>
#include <QString>

class EntryGrid;

// The choice of the editor that modifies an entry or starts a new one from
// it: "قيد متعدد" (the multi-line editor) or "قيد عمودي" (the vertical
// editor). A click on either choice closes the dialog with OK at once; the
// choice stays for the next time.
// One instance lives in fmSelectEditor from start-up until the program ends.
class TfmSelectEditor : public QDialog
{
    Q_OBJECT
public:
    explicit TfmSelectEditor(QWidget* parent = nullptr);
    ~TfmSelectEditor() override;

    QRadioButton* rbMulti;
    QRadioButton* rbVertical;
    QPushButton* bbOk;
    QPushButton* bbCancel;

    void rbVerticalClick();
    void rbVerticalMouseUp();
    void bbOkClick();
};

extern TfmSelectEditor* fmSelectEditor;

// ---- Entry grid routines ----
//
// Shared by the grid editors. A grid keeps at least one data row; amount text
// in a cell is read in two steps: normalised (Arabic-Indic digits to ASCII,
// every "ز" to ".", and a text holding + - * / replaced by the plain text of
// its value, 0 when it cannot be worked out), then converted (blanks and
// commas dropped, empty as 0, anything else must be a plain number).
//
// The account of a cell is the enabled account whose code stands in the
// cell's brackets and that the logged-in user may see; -1 otherwise.

// With the cursor in the first column: deletes the current row (an empty row
// takes its place when it was the only one). Elsewhere nothing.
void GridDeleteRow(EntryGrid* Grid);
// On the last row with a non-empty KeyCol cell: appends a row and moves to
// it; otherwise one row down (staying on the last row). Then column 0.
void GridNextRow(EntryGrid* Grid, int KeyCol);
// The amount text of a cell, normalised (first step above); a sum that
// cannot be worked out stays as typed.
QString GridNormaliseAmount(const QString& Text);
// Why the editors refuse the amount of a cell (normalised, without the
// blanks and thousands commas of a formatted amount): as
// EntryEditing::AmountRefusal. Empty, with Value set, when it is taken.
QString GridAmountRefusal(const QString& Text, double& Value, const QString& AccountName = QString());
// The sum of ValueCol over the rows whose KeyCol and ValueCol cells are not
// blank; each counted cell is rewritten normalised. A cell that cannot be
// converted is shown ("خطأ في القيمة المُدخلة" with the reason) and the sum
// of the rows before it is returned.
double GridColumnSum(EntryGrid* Grid, int KeyCol, int ValueCol);
// The same sum exact, in smallest units of the amount precision: what the
// editors show and decide on (a total may go past the bound of one amount).
qint64 GridColumnUnits(EntryGrid* Grid, int KeyCol, int ValueCol);
// Rewrites the current cell as a formatted amount (FormatValue); throws
// EConvertError when it is no amount or a negative one.
void GridEvaluateCell(EntryGrid* Grid);
// The account picker (postable accounts of the whole chart) for the current
// row; the chosen caption goes into column Col, then the cursor to column 1.
void GridSelectAccount(EntryGrid* Grid, const QString& Caption, int Col);
// Text without "[": an exact code becomes the account's caption, otherwise
// the pick list of Col is filled with the postable accounts found and Text
// becomes the first; the current cell takes Text. True then; False (nothing
// done) when Text already holds "[".
bool GridPickAccount(EntryGrid* Grid, int Col, QString& Text);
// The account of the cell ("[code] name", or an exact code typed alone and
// never resolved); -1 for an empty, unknown or hidden one.
int GridAccountID(EntryGrid* Grid, int Col, int Row);
// The accounts of column Col of every row, in one read: element r is that of
// row r as GridAccountID gives it, with whether it is a branch.
struct GridAccount
{
    int AccountID = -1;
    bool IsBranch = false;
};
QList<GridAccount> GridAccounts(EntryGrid* Grid, int Col);
// The characters after the first up to the first "]"; empty without "]".
QString BracketCode(const QString& Text);
// The first row whose Col cell names a branch; Text := that cell. False when
// none does. Accounts, when given, are GridAccounts of the column.
bool GridFindAccountRow(EntryGrid* Grid, int Col, QString& Text);
bool GridFindAccountRow(EntryGrid* Grid, int Col, QString& Text, const QList<GridAccount>& Accounts);
// The branch of one side of an editor, chosen in the accounts tree (any
// account, titled for the credit or the debit side): Caption shows it,
// Branch takes its id and the pick list of Col is filled from it
// (GridFillPickList). False, nothing changed, when none is chosen.
bool GridBrowseBranch(EntryGrid* Grid, int Col, bool Credit, QLineEdit* Caption, int& Branch);
// The pick list of Col: the captions of the enabled postable accounts below
// AccountID that the user may see, by code; Text alone when there are none
// below it. Nothing for -1.
void GridFillPickList(EntryGrid* Grid, int AccountID, int Col, const QString& Text);

#pragma once

// The ledger behind the general report: the account selection as bound ids,
// the opening balance, the ledger lines with their totals, the running
// balance of each line's account and the ledger CSV file.

#include "ChosenAccounts.h"
#include "TReportProperties.h"

#include <QDateTime>
#include <QHash>
#include <QList>
#include <QPair>
#include <QString>
#include <QStringList>
#include <QVariant>

#include <optional>

class FbQuery;

namespace Ledger {

// Chosen postable accounts and branches (whose children are listed), as
// distinct ids in ascending order.
struct AccountSelection
{
    QList<int> AccountIDs;
    QList<int> BranchIDs;
    // The user whose report it is: the lines of the accounts this user may
    // not see (TAccount::VisibleSql) count nowhere, whatever was chosen.
    // None: every account counts.
    std::optional<int> ViewerID;
};

// Reads the comma lists of the report parameters. An item that is not a
// whole number throws std::invalid_argument.
AccountSelection ParseSelection(const QString& AccountIDs, const QString& BranchIDs);

// The accounts of the selection, the chosen ones and the children of the
// chosen branches, as set SelectionSet of ChosenAccounts in the transaction
// of Query (ChosenAccounts.h); false, and the set left as it was, when both
// lists are empty (no account condition). Errors pass to the caller.
constexpr int SelectionSet = ChosenAccounts::LedgerAccounts;
bool FillSelection(FbQuery* Query, const AccountSelection& Selection);

// Debit minus credit of the selected accounts' lines before FromDate, of
// every group, of types 1 and 2 unless IncludeArchive, in smallest units at
// PostingAmountDecimals; 0 without lines. Runs on Query (closed afterwards).
// A sum beyond 64 bits throws Money::Overflow; other errors pass to the
// caller.
qint64 OpeningBalance(FbQuery* Query, const AccountSelection& Selection, const QDate& FromDate,
                      bool IncludeArchive);

// Sets Query to the ledger lines of the description and opens it. Columns:
// ENTRYID, TRANSID, TRANSTIME, ACCOUNTNAME, CREDIT, DEBIT, DETAILS, USERNAME,
// ACCOUNTID, NUM, MANUALID, CODE, LOGIN. Errors pass to the caller.
void OpenLedger(FbQuery* Query, const AccountSelection& Selection, const TReportProperties& Props,
                int UserID);

// The credit and debit totals of the ledger, exact, in smallest units at
// PostingAmountDecimals.
struct Totals
{
    qint64 CreditUnits = 0;
    qint64 DebitUnits = 0;
};

// Sums CREDIT and DEBIT over every row of the open ledger, exactly in
// smallest units (Money::Overflow beyond 64 bits), and returns to the first
// row.
Totals SumLedger(FbQuery* Ledger);

// The balance (debit minus credit) of each ledger line's account after that
// line, by TransID, in smallest units at PostingAmountDecimals: every line of
// that account with an earlier time, or the same time and a TransID not
// greater, of every type, date and group. One statement over the ledger's
// accounts (handed over as a set of ChosenAccounts), never one per line. A
// balance beyond 64 bits throws Money::Overflow; other errors pass to the
// caller.
QHash<int, qint64> RunningBalances(FbQuery* Ledger);

// Opens Query, a statement that sums smallest units in the database: a sum
// that 64 bits cannot hold (the database's numeric overflow) throws
// Money::Overflow instead of the database's error.
void OpenUnitSums(FbQuery* Query);

// -1, 0 or 1 for Value rounded to the amount precision (never fewer than two
// decimals: PostingAmountDecimals).
int AmountSign(double Value);

// One value of a CSV line: between double quotes, a quote inside doubled,
// followed by a comma.
QByteArray CsvField(const QString& Text);
// Text that a spreadsheet would run as a formula (it begins with "=", "+",
// "-", "@", a tab or a carriage return) gets an apostrophe before it; anything else is kept. For text
// values only: numbers are written as they are.
QString CsvText(const QString& Text);

// FormatAmount of the size, a blank and the side word: "700 <debit>",
// "300 <credit>", or "0 " for a zero at the amount precision.
QString AmountWithSide(double Value);

// Plain text of an amount in the files: fixed notation with the amount
// decimals (PostingAmountDecimals), exact to the unit; never exponents.
QString PlainNumber(double Value);

// The net text of the file's last line ("0"; "700   JD  debit"; "(700)   JD  credit").
QString CsvNetText(double Net, const QString& CurrencyUnit);
// The same from the net in smallest units at PostingAmountDecimals.
QString CsvNetUnitsText(qint64 Net, const QString& CurrencyUnit);

// The three heading lines of the file.
struct CsvHeading
{
    QString Title;
    QString FromText;
    QString ToText;
    QString AccountsText;
};

// Writes the ledger file (UTF-8, lines ended by a line feed) from the first
// row of the open ledger on. A file that cannot be created throws
// std::runtime_error.
void WriteLedgerCsv(const QString& FileName, FbQuery* Ledger, const CsvHeading& Heading,
                    const Totals& Sums, const QString& CurrencyUnit);

} // namespace Ledger

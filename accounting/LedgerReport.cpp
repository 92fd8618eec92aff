#include "LedgerReport.h"

#include "Money.h"

#include "FbError.h"
#include "FbQuery.h"
#include "ChosenAccounts.h"
#include "Formatting.h"
#include "PostingOptions.h"
#include "SafeFile.h"
#include "TAccount.h"
#include "TdmData.h"

#include <QFile>
#include <QSet>

#include <algorithm>
#include <cmath>
#include <memory>
#include <stdexcept>

namespace Ledger {

namespace {

const QString DebitWord = QStringLiteral("مدين");
const QString CreditWord = QStringLiteral("دائن");
const QString DateLineStart = QStringLiteral("من التاريخ ");
const QString TotalLineStart = QStringLiteral("المجموع ");

QList<int> parseIDs(const QString& Text)
{
    QList<int> ids;
    QString bad;
    if (!TdmData::ParseAccountIDs(Text, ids, &bad))
        throw std::invalid_argument(QStringLiteral("Invalid account id: %1").arg(bad).toStdString());
    std::sort(ids.begin(), ids.end());
    ids.erase(std::unique(ids.begin(), ids.end()), ids.end());
    return ids;
}

QDateTime startOf(const QDate& Day)
{
    return QDateTime(Day, QTime(0, 0));
}

// The other sets of ChosenAccounts the ledger fills: the chosen branches,
// and the accounts of the running balances.
constexpr int BranchSet = ChosenAccounts::LedgerBranches;
constexpr int RunningSet = ChosenAccounts::RunningAccounts;


} // namespace

AccountSelection ParseSelection(const QString& AccountIDs, const QString& BranchIDs)
{
    AccountSelection selection;
    selection.AccountIDs = parseIDs(AccountIDs);
    selection.BranchIDs = parseIDs(BranchIDs);
    return selection;
}

bool FillSelection(FbQuery* Query, const AccountSelection& Selection)
{
    if (Selection.AccountIDs.isEmpty() && Selection.BranchIDs.isEmpty())
        return false;
    ChosenAccounts::FillChoice(Query, SelectionSet, BranchSet, Selection.AccountIDs, Selection.BranchIDs,
                               Selection.ViewerID);
    return true;
}

namespace {

// The start of a statement over the selection's lines ("from ... where "):
// driven by the selection's accounts when there are any, else by the
// journal. Times, when given, is the lines' time condition on the alias %1
// (the lines' table). Lines of accounts the viewer may not see are left out.
QString linesFrom(FbQuery* Query, const AccountSelection& Selection, bool Chosen, const QString& More,
                  QList<QPair<QString, QVariant>>& Params, const QString& Times = QString())
{
    // The chosen accounts' lines are found first, each account's through
    // its account and time index, by an outer join that the engine must
    // read in this order whatever it knows of the tables (a database whose
    // index statistics were never refreshed would otherwise read every line
    // of the period through the time index); the lines' other columns are
    // read by key afterwards.
    QString sql = Chosen && FillSelection(Query, Selection)
                      ? QStringLiteral(" from (select t.TransID from ChosenAccounts ca left join Trans t "
                                       "on t.AccountID = ca.AccountID")
                            + (Times.isEmpty() ? QString() : QStringLiteral(" and ") + Times.arg(QStringLiteral("t")))
                            + QStringLiteral(" where ca.SetNo = %1 and t.TransID is not null) chosen "
                                             "inner join Trans on Trans.TransID = chosen.TransID "
                                             "inner join Accounts on Accounts.AccountID = Trans.AccountID ")
                                  .arg(SelectionSet)
                            + More + QStringLiteral(" where ")
                      : QStringLiteral(" from Trans inner join Accounts on Accounts.AccountID = Trans.AccountID ")
                            + More + QStringLiteral(" where ")
                            + (Times.isEmpty() ? QString() : Times.arg(QStringLiteral("Trans")) + QStringLiteral(" and "));
    if (Selection.ViewerID) {
        sql += TAccount::VisibleSql(QStringLiteral("Trans.AccountID"), QStringLiteral("ViewerID"))
               + QStringLiteral(" and ");
        Params.append({QStringLiteral("ViewerID"), *Selection.ViewerID});
    }
    return sql;
}

} // namespace

qint64 OpeningBalance(FbQuery* Query, const AccountSelection& Selection, const QDate& FromDate,
                      bool IncludeArchive)
{
    QList<QPair<QString, QVariant>> params;
    const QString from = linesFrom(Query, Selection, true, QString(), params, QStringLiteral("%1.TransTime < :FromDate"));
    QStringList where;
    where << QStringLiteral("1 = 1");
    if (!IncludeArchive)
        where << QStringLiteral("Trans.TransType in (1, 2)");
    Query->close();
    Query->clearParams();
    const int decimals = PostingAmountDecimals();
    Query->setSql(QStringLiteral("select ") + Money::SumUnitsSql(QStringLiteral("Trans.Debit"), decimals)
                  + QStringLiteral(", ") + Money::SumUnitsSql(QStringLiteral("Trans.Credit"), decimals) + from
                  + where.join(QStringLiteral(" and ")));
    Query->setParams(params);
    Query->setParam(QStringLiteral("FromDate"), startOf(FromDate));
    OpenUnitSums(Query);
    qint64 debit = 0;
    qint64 credit = 0;
    if (!Query->isEmpty()) {
        if (!Query->field(0).isNull())
            debit = Query->field(0).asInt64();
        if (!Query->field(1).isNull())
            credit = Query->field(1).asInt64();
    }
    Query->close();
    return Money::Difference(debit, credit);
}

void OpenLedger(FbQuery* Query, const AccountSelection& Selection, const TReportProperties& Props,
                int UserID)
{
    QList<QPair<QString, QVariant>> params;
    // A line whose title or author row is missing still counts: its amounts
    // are in the opening balance of a later statement too.
    // The engine sorts the lines with every column it has read of them so
    // far, each text at its full declared width: the line's texts and its
    // account's (Line, LineAccount) are read again by key once the lines are
    // in order, so that the sort holds only the narrow columns. That takes
    // tens of megabytes off a statement of tens of thousands of lines.
    const QString from = linesFrom(Query, Selection, !Props.AllAccounts,
                                   QStringLiteral("left join TransTitles on TransTitles.EntryID = Trans.EntryID "
                                                  "left join Users on Users.UserID = TransTitles.UserID "
                                                  "left join Trans Line on Line.TransID = Trans.TransID "
                                                  "left join Accounts LineAccount "
                                                  "on LineAccount.AccountID = Trans.AccountID"),
                                   params,
                                   Props.IncludeDate
                                       ? QStringLiteral("%1.TransTime >= :FromDate and %1.TransTime < :ToDate")
                                       : QString());
    QStringList where;
    if (!Props.IncludeArchive)
        where << QStringLiteral("Trans.TransType in (1, 2)");
    if (Props.IncludeDate) {
        params.append({QStringLiteral("FromDate"), startOf(Props.FromDate)});
        params.append({QStringLiteral("ToDate"), startOf(Props.ToDate.addDays(1))});
    }
    if (!Props.SelectAccounts) {
        where << QStringLiteral("TransTitles.GroupID in (select GroupID from UserGroups where UserID = :UserID)");
        params.append({QStringLiteral("UserID"), UserID});
    }
    where << QStringLiteral("1 = 1");

    Query->close();
    Query->clearParams();
    Query->setSql(QStringLiteral(
                      "select Trans.EntryID, Trans.TransID, Trans.TransTime, LineAccount.AccountName, "
                      "Trans.Credit, Line.Debit, Line.Details, Line.UserName, Trans.AccountID, "
                      "TransTitles.Num, TransTitles.ManualID, LineAccount.Code, Users.Login")
                  + from + where.join(QStringLiteral(" and "))
                  + QStringLiteral(" order by Trans.TransTime, Trans.EntryID, Trans.TransID, Trans.Credit"));
    Query->setParams(params);
    Query->open();
}

Totals SumLedger(FbQuery* Ledger)
{
    Totals t;
    const int credit = Ledger->fieldIndex(QStringLiteral("CREDIT"));
    const int debit = Ledger->fieldIndex(QStringLiteral("DEBIT"));
    const int decimals = PostingAmountDecimals();
    for (int row = 0; row < Ledger->recordCount(); ++row) {
        Money::Add(t.CreditUnits, Money::StoredUnits(Ledger->valueAt(row, credit).toDouble(), decimals));
        Money::Add(t.DebitUnits, Money::StoredUnits(Ledger->valueAt(row, debit).toDouble(), decimals));
    }
    Ledger->first();
    return t;
}

QHash<int, qint64> RunningBalances(FbQuery* Ledger)
{
    QHash<int, qint64> balances;
    const int accountColumn = Ledger->fieldIndex(QStringLiteral("ACCOUNTID"));
    const int timeColumn = Ledger->fieldIndex(QStringLiteral("TRANSTIME"));
    QSet<int> accountSet;
    QDateTime first, last;
    bool undatedLine = false;
    for (int row = 0; row < Ledger->recordCount(); ++row) {
        accountSet.insert(Ledger->valueAt(row, accountColumn).toInt());
        const QVariant time = Ledger->valueAt(row, timeColumn);
        if (time.isNull()) {
            undatedLine = true;
            continue;
        }
        const QDateTime t = time.toDateTime();
        if (!first.isValid() || t < first)
            first = t;
        if (!last.isValid() || t > last)
            last = t;
    }
    if (accountSet.isEmpty())
        return balances;

    // Lines after the last listed one change no listed balance, and the
    // balances before the first listed one are not printed; the window still
    // sums every earlier line of the account.
    const bool bounded = !undatedLine && first.isValid();
    const int decimals = PostingAmountDecimals();
    const QString lineUnits = Money::StoredUnitsSql(QStringLiteral("t.Debit"), decimals) + QStringLiteral(" - ")
                              + Money::StoredUnitsSql(QStringLiteral("t.Credit"), decimals);
    FbQuery query(dmData->IBConnection1, dmData->SQLTransaction1);
    ChosenAccounts::Fill(&query, RunningSet, QList<int>(accountSet.begin(), accountSet.end()));
    query.clearParams();
    // Each account's lines through the account and time index, in the order
    // the outer join fixes whatever the database's index statistics say.
    query.setSql(QStringLiteral("select b.TransID, b.Balance from (select t.TransID, t.TransTime, sum(") + lineUnits
                 + QStringLiteral(") over (partition by t.AccountID order by t.TransTime, t.TransID) as Balance "
                                  "from ChosenAccounts ca left join Trans t on t.AccountID = ca.AccountID")
                 + (bounded ? QStringLiteral(" and t.TransTime <= :LastTime") : QString())
                 + QStringLiteral(" where ca.SetNo = %1 and t.TransID is not null) b").arg(RunningSet)
                 + (bounded ? QStringLiteral(" where b.TransTime >= :FirstTime") : QString()));
    if (bounded) {
        query.setParam(QStringLiteral("LastTime"), last);
        query.setParam(QStringLiteral("FirstTime"), first);
    }
    OpenUnitSums(&query);
    balances.reserve(query.recordCount());
    for (int row = 0; row < query.recordCount(); ++row)
        balances.insert(query.valueAt(row, 0).toInt(), query.valueAt(row, 1).toLongLong());
    query.close();
    return balances;
}

void OpenUnitSums(FbQuery* Query)
{
    // SQLSTATE 22003: numeric value out of range, whatever the words of the
    // database's message.
    try {
        Query->open();
    } catch (const FbError& e) {
        if (e.sqlState() == QLatin1String("22003"))
            throw Money::Overflow();
        throw;
    }
}

int AmountSign(double Value)
{
    const double units = AmountUnits(Value, PostingAmountDecimals());
    return units > 0 ? 1 : (units < 0 ? -1 : 0);
}

QString AmountWithSide(double Value)
{
    const int sign = AmountSign(Value);
    return FormatAmount(std::abs(Value)) + QLatin1Char(' ')
           + (sign > 0 ? DebitWord : sign < 0 ? CreditWord : QString());
}

QString CsvText(const QString& Text)
{
    static const QString formulaStarts = QStringLiteral("=+-@\t\r");
    if (!Text.isEmpty() && formulaStarts.contains(Text.front()))
        return QLatin1Char('\'') + Text;
    return Text;
}

QByteArray CsvField(const QString& Text)
{
    QString doubled = Text;
    doubled.replace(QLatin1Char('"'), QStringLiteral("\"\""));
    return '"' + doubled.toUtf8() + "\",";
}

QString PlainNumber(double Value)
{
    const int decimals = PostingAmountDecimals();
    if (!std::isfinite(Value))
        return QString::number(Value);
    try {
        return Money::PlainUnits(Money::StoredUnits(Value, decimals), decimals);
    } catch (const Money::Overflow&) {
        return QString::number(Value, 'f', decimals);
    }
}

QString CsvNetUnitsText(qint64 Net, const QString& CurrencyUnit)
{
    const int decimals = PostingAmountDecimals();
    switch (Money::Sign(Net)) {
    case 1:
        return Money::FormatUnits(Net, decimals, 0) + QStringLiteral("   ") + CurrencyUnit + QStringLiteral("  ")
               + DebitWord;
    case -1:
        return QLatin1Char('(') + Money::FormatUnits(Money::Negate(Net), decimals, 0) + QStringLiteral(")   ")
               + CurrencyUnit + QStringLiteral("  ") + CreditWord;
    default:
        return QStringLiteral("0");
    }
}

QString CsvNetText(double Net, const QString& CurrencyUnit)
{
    switch (AmountSign(Net)) {
    case 1:
        return FormatNumber(Net, 0) + QStringLiteral("   ") + CurrencyUnit + QStringLiteral("  ") + DebitWord;
    case -1:
        return QLatin1Char('(') + FormatNumber(-Net, 0) + QStringLiteral(")   ") + CurrencyUnit
               + QStringLiteral("  ") + CreditWord;
    default:
        return QStringLiteral("0");
    }
}

void WriteLedgerCsv(const QString& FileName, FbQuery* Ledger, const CsvHeading& Heading,
                    const Totals& Sums, const QString& CurrencyUnit)
{
    // Written beside the file and put in its place only once whole: a full
    // disk leaves an older file of that name as it was.
    SafeFile file(FileName);
    if (!file.open())
        throw std::runtime_error(file.errorString().toStdString());
    auto writeLine = [&file](const QByteArray& Line) {
        if (file.write(Line + '\n') != Line.size() + 1)
            throw std::runtime_error(file.errorString().toStdString());
    };

    writeLine(CsvText(Heading.Title).toUtf8());
    writeLine((DateLineStart + Heading.FromText + QStringLiteral(", ") + Heading.ToText).toUtf8());
    writeLine(CsvText(Heading.AccountsText).toUtf8());

    const int transID = Ledger->fieldIndex(QStringLiteral("TRANSID"));
    // The amounts are numbers; the texts users typed are guarded.
    const int credit = Ledger->fieldIndex(QStringLiteral("CREDIT"));
    const int debit = Ledger->fieldIndex(QStringLiteral("DEBIT"));
    const int text[] = {Ledger->fieldIndex(QStringLiteral("ACCOUNTNAME")), Ledger->fieldIndex(QStringLiteral("DETAILS")),
                        Ledger->fieldIndex(QStringLiteral("USERNAME")), Ledger->fieldIndex(QStringLiteral("MANUALID")),
                        Ledger->fieldIndex(QStringLiteral("CODE")), Ledger->fieldIndex(QStringLiteral("LOGIN"))};
    QByteArray names;
    for (int c = 0; c < Ledger->fieldCount(); ++c) {
        if (c != transID)
            names += Ledger->fieldName(c).toUtf8() + ',';
    }
    writeLine(names);

    for (Ledger->first(); !Ledger->eof(); Ledger->next()) {
        QByteArray line;
        for (int c = 0; c < Ledger->fieldCount(); ++c) {
            if (c == transID)
                continue;
            const FbField field = Ledger->field(c);
            if (field.isNull())
                line += CsvField(QString());
            else if (c == credit || c == debit)
                line += CsvField(PlainNumber(field.asDouble()));
            else if (c == text[0] || c == text[1] || c == text[2] || c == text[3] || c == text[4] || c == text[5])
                line += CsvField(CsvText(field.asString()));
            else
                line += CsvField(field.asString());
        }
        writeLine(line);
    }

    const int decimals = PostingAmountDecimals();
    writeLine((QStringLiteral(",,,") + Money::PlainUnits(Sums.CreditUnits, decimals) + QLatin1Char(',')
               + Money::PlainUnits(Sums.DebitUnits, decimals))
                  .toUtf8());
    writeLine((TotalLineStart + CsvNetUnitsText(Money::Difference(Sums.DebitUnits, Sums.CreditUnits), CurrencyUnit))
                  .toUtf8());
    if (!file.commit())
        throw std::runtime_error(file.errorString().toStdString());
}

} // namespace Ledger

#include "TdmData.h"

#include "ErrorText.h"
#include "FbConnection.h"
#include "FbError.h"
#include "FbQuery.h"
#include "FbTransaction.h"
#include "Money.h"
#include "PostingOptions.h"
#include "TGroup.h"
#include "TLogClass.h"
#include "TSecurityClass.h"

#include <QDate>
#include <QList>
#include <cmath>

namespace {

const QString CarryDetailsPrefix = QStringLiteral("مُرحل من عام ");
const QString CarryTitlePrefix = QStringLiteral("ترحيل العام ");
const QString EntryFailurePrefix = QStringLiteral("خطأ أثناء أرشفة القيود: ");
const QString ChequesFailureTitle = QStringLiteral("حدث خطأ أثناء أرشفة الشيكات");
const QString FailureMessagePrefix = QStringLiteral("خطأ في الترحيل: ");
const QString FailureTitle = QStringLiteral("خطأ في الترحيل");
const QString ArchiveModule = QStringLiteral("accounting");
const QString ArchiveLogType = QStringLiteral("Archive");
const QString NoRightText = QStringLiteral("ترحيل حسابات العام الماضي يحتاج إلى صلاحية مدير النظام");
const QString EntryLockedText = QStringLiteral("إدخال البيانات وتعديلها مغلق في اﻹعدادات");

// The dates of an archive run in year Y.
struct ArchiveYear
{
    explicit ArchiveYear(int Year)
        : CurrYear(QDate(Year, 1, 1), QTime(0, 0)),
          TwoYearsAgo(QDate(Year - 1, 1, 1), QTime(0, 0)),
          CarryDate(QDate(Year - 1, 12, 31), QTime(0, 0)),
          CarryDetails(CarryDetailsPrefix + QString::number(Year - 1)),
          CarryTitle(CarryTitlePrefix + QString::number(Year - 1))
    {
    }

    void bind(FbQuery* Query) const
    {
        Query->setParam(QStringLiteral("CurrYear"), CurrYear);
        Query->setParam(QStringLiteral("TwoYearsAgo"), TwoYearsAgo);
        Query->setParam(QStringLiteral("CarryDate"), CarryDate);
        Query->setParam(QStringLiteral("CarryDetails"), CarryDetails);
    }

    QDateTime CurrYear;      // 1 January of Y
    QDateTime TwoYearsAgo;   // 1 January of Y - 1
    QDateTime CarryDate;     // 31 December of Y - 1
    QString CarryDetails;
    QString CarryTitle;
};

// The lines of postable accounts dated before the year, but for the type-10
// lines of the previous year and this year's carry-forward lines. (TransType
// may be NULL on lines of old releases: those are taken.)
const QString TakenLines = QStringLiteral(
    "t.TransTime < :CurrYear "
    "and (t.TransType is distinct from 10 or t.TransTime < :TwoYearsAgo) "
    "and (t.TransType is distinct from 3 or t.TransTime <> :CarryDate "
    "or t.Details is distinct from :CarryDetails) "
    "and exists (select 1 from Accounts a where a.AccountID = t.AccountID and a.AccountType = 1)");

// Why the user who archives may not: the system administrator's right, read
// now from the user's role, and data entry open in the settings. Empty when
// allowed.
QString archiveRefusal(FbQuery* Query, int UserID)
{
    const TSecurityClass rights(UserID, TSecurityClass::RoleOf(UserID, Query), Query);
    if (!rights.IsSysAdm())
        return NoRightText;
    if (rights.EntryLocked)
        return EntryLockedText;
    return QString();
}

void run(FbQuery* Query, const QString& Sql, const ArchiveYear* Dates = nullptr)
{
    Query->close();
    Query->clearParams();
    Query->setSql(Sql);
    if (Dates)
        Dates->bind(Query);
    Query->execSql();
}

// An account's old lines in smallest units.
struct AccountSums
{
    int AccountID;
    qint64 Debit;
    qint64 Credit;
};

} // namespace

bool TdmData::HasUnarchivedYears()
{
    return HasUnarchivedYears(GetServerTime().date().year());
}

bool TdmData::HasUnarchivedYears(int Year)
{
    const ArchiveYear dates(Year);
    sqGeneral->close();
    sqGeneral->clearParams();
    sqGeneral->setSql(QStringLiteral("select first 1 t.TransID from Trans t where ") + TakenLines
                      + QStringLiteral(" and t.TransType is distinct from 10"));
    dates.bind(sqGeneral);
    sqGeneral->open();
    const bool found = !sqGeneral->isEmpty();
    sqGeneral->close();
    return found;
}

bool TdmData::ArchivePreviousYears()
{
    int year = 0;
    try {
        year = GetServerTime().date().year();
    } catch (const std::exception& e) {
        LastError = ExceptionText(e);
        return false;
    }
    return ArchivePreviousYears(year);
}

bool TdmData::ArchivePreviousYears(int Year)
{
    const ArchiveYear dates(Year);
    const int userID = CurrentPostingOptions().UserID;
    // The carry-forward entry takes every account's balance, whoever runs it.
    const WholeLedgerPosting wholeLedger(*this);
    // Refused before anything is written.
    try {
        const QString refusal = archiveRefusal(sqGeneral, userID);
        if (!refusal.isEmpty()) {
            LastError = refusal;
            return false;
        }
    } catch (const std::exception& e) {
        sqGeneral->close();
        LastError = ExceptionText(e);
        return false;
    }
    try {
        // 1. The document links of the entries whose lines go.
        run(sqGeneral,
            QStringLiteral("delete from TransDocuments where EntryID in "
                           "(select t.EntryID from Trans t where ") + TakenLines + QLatin1Char(')'),
            &dates);

        // The headers of the entries whose every line goes, so that no empty
        // entry stays in the journal (with those that earlier archives left
        // empty). The voucher numbers are not touched.
        const QString remaining = QStringLiteral("t.TransTime is null or not (") + TakenLines + QLatin1Char(')');
        run(sqGeneral,
            QStringLiteral("delete from TransTitles tt where (exists (select 1 from Trans t where "
                           "t.EntryID = tt.EntryID and ") + TakenLines
                + QStringLiteral(") and not exists (select 1 from Trans t where t.EntryID = tt.EntryID and (")
                + remaining
                + QStringLiteral("))) or (tt.TransTime < :CurrYear and not exists "
                                 "(select 1 from Trans t where t.EntryID = tt.EntryID))"),
            &dates);

        // 2. What each postable account carries: the sums of its lines that go.
        QList<AccountSums> accounts;
        sqGeneral->close();
        sqGeneral->clearParams();
        const int decimals = PostingAmountDecimals();
        sqGeneral->setSql(QStringLiteral("select t.AccountID, ") + Money::SumUnitsSql(QStringLiteral("t.Debit"), decimals)
                          + QStringLiteral(", ") + Money::SumUnitsSql(QStringLiteral("t.Credit"), decimals)
                          + QStringLiteral(" from Trans t where ") + TakenLines + QStringLiteral(" group by t.AccountID"));
        dates.bind(sqGeneral);
        sqGeneral->open();
        for (sqGeneral->first(); !sqGeneral->eof(); sqGeneral->next())
            accounts.append({sqGeneral->field(0).asInteger(), sqGeneral->field(1).asInt64(),
                             sqGeneral->field(2).asInt64()});
        sqGeneral->close();

        // 3. The carry-forward entry's number (skipped when nothing carries).
        const int newID = GetNewEntryID();
        if (newID == -1)
            throw FbError(LastError);

        // 4. The old lines go; each account's balance comes back as one line.
        run(sqGeneral, QStringLiteral("delete from Trans t where ") + TakenLines, &dates);
        bool hasCarry = false;
        qint64 totalDebit = 0;
        for (const AccountSums& a : std::as_const(accounts)) {
            // The balance is exact in units; beyond what a line may carry
            // the posting routine refuses it, naming the account.
            const qint64 units = Money::Difference(a.Debit, a.Credit);
            if (units == 0)
                continue;
            const double amount = Money::UnitsToAmount(units > 0 ? units : Money::Negate(units), decimals);
            const double debit = units > 0 ? amount : 0;
            const double credit = units < 0 ? amount : 0;
            // A refused line has rolled everything back: nothing may go on.
            if (!addLine(a.AccountID, newID, 3, dates.CarryDetails, credit, debit, dates.CarryDate, true))
                throw FbError(EntryFailurePrefix + LastError);
            hasCarry = true;
            if (units > 0)
                Money::Add(totalDebit, units);
        }

        // 5. The entry's title and its check, without a commit of its own.
        // It belongs to the first group in which the user may post, so that
        // the journal lists it as any entry. Its amount is the total of its
        // debit lines; a total that no stored amount holds exactly (each line
        // below the bound, their sum beyond it) is left out.
        if (hasCarry) {
            const int groupID = TGroup(IBConnection1, SQLTransaction1).FirstEntryGroup(userID);
            const double value =
                Money::WithinLimit(totalDebit, decimals) ? Money::UnitsToAmount(totalDebit, decimals) : -1;
            if (!AddTransTitle(newID, groupID, dates.CarryTitle, 3, 0, value, dates.CarryDate, QString()))
                throw FbError(EntryFailurePrefix + LastError);
            if (!CheckEntry(newID, false))
                throw FbError(EntryFailurePrefix + LastError);
        }

        // 6. Old cheque operations and the finished cheques, whole or not at
        // all; a failure here is reported and the archive goes on.
        IBConnection1->executeImmediate(QStringLiteral("savepoint ArchiveCheques"));
        try {
            run(sqGeneral, QStringLiteral("delete from ChequeTrans where TransTime < :CurrYear"), &dates);
            run(sqGeneral,
                QStringLiteral("delete from Cheques where StateID <> 1 and ChequeDate < :CurrYear"),
                &dates);
        } catch (const std::exception& e) {
            const QString text = ExceptionText(e);
            sqGeneral->close();
            IBConnection1->executeImmediate(QStringLiteral("rollback to savepoint ArchiveCheques"));
            TLogClass(IBConnection1, SQLTransaction1).AddLog(ArchiveLogType, text, userID);
            if (onShowError)
                onShowError(ArchiveModule, ChequesFailureTitle, text, false);
        }

        // 7. Old audit rows; then everything at once.
        run(sqGeneral, QStringLiteral("delete from Log where LogTime < :CurrYear"), &dates);
        Commit();
        return true;
    } catch (const std::exception& e) {
        const QString text = ExceptionText(e);
        sqGeneral->close();
        SQLTransaction1->rollbackQuietly();
        // What failed is recorded, and only that is committed.
        try {
            TLogClass(IBConnection1, SQLTransaction1).AddLog(ArchiveLogType, text, userID);
            AddMessage((FailureMessagePrefix + text).left(MessageLength));
            Commit();
        } catch (const std::exception&) {
            SQLTransaction1->rollbackQuietly();
        }
        if (onShowError)
            onShowError(ArchiveModule, FailureTitle, text, false);
        LastError = text;
        return false;
    }
}

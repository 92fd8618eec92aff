#include "LinesWithoutTitle.h"

#include "EntriesChecked.h"
#include "ErrorText.h"
#include "FbQuery.h"
#include "FbTransaction.h"
#include "Money.h"
#include "PostingOptions.h"
#include "TSecurityClass.h"
#include "TdmData.h"

#include <QStringList>

namespace {

const QString NoRightText = QStringLiteral("ليس لديك صلاحية حذف سطور القيود التي بلا عنوان");
const QString ChangedText = QStringLiteral(
    "تغيرت سطور القيود التي بلا عنوان منذ عرضها، لم يتم حذف شيء. أعد المحاولة");
const QString NoticeText = QStringLiteral(
    "في دفتر اليومية %1 سطراً في %2 قيداً بلا عنوان وغير متوازنة؛ تعرضها نافذة النسخ اﻹحتياطي "
    "بمجاميعها ويمكن لمدير النظام حذفها منها");

// The records that name an entry by its EntryID, as far as their columns
// exist in this database.
QStringList namingTables(FbQuery* Query)
{
    QStringList tables;
    for (const char* table : {"CHEQUETRANS", "STOCKBATCHES", "VOUCHERS", "PROCHISTORY", "INSTALLMENTPARTS"}) {
        Query->close();
        Query->clearParams();
        Query->setSql(QStringLiteral("select 1 from RDB$RELATION_FIELDS where RDB$RELATION_NAME = :T "
                                     "and RDB$FIELD_NAME = 'ENTRYID'"));
        Query->setParam(QStringLiteral("T"), QString::fromLatin1(table));
        Query->open();
        if (!Query->isEmpty())
            tables << QString::fromLatin1(table);
        Query->close();
    }
    return tables;
}

bool named(FbQuery* Query, const QStringList& Tables, int EntryID)
{
    if (Tables.isEmpty())
        return false;
    QStringList tests;
    for (const QString& table : Tables)
        tests << QStringLiteral("exists (select 1 from %1 n where n.EntryID = :E)").arg(table);
    Query->close();
    Query->clearParams();
    Query->setSql(QStringLiteral("select 1 from RDB$DATABASE where ") + tests.join(QStringLiteral(" or ")));
    Query->setParam(QStringLiteral("E"), EntryID);
    Query->open();
    const bool found = !Query->isEmpty();
    Query->close();
    return found;
}

int execCount(FbQuery* Query, const QString& Sql, int EntryID)
{
    Query->close();
    Query->clearParams();
    Query->setSql(Sql);
    Query->setParam(QStringLiteral("E"), EntryID);
    Query->execSql();
    return int(Query->rowsAffected());
}

} // namespace

QList<EntryWithoutTitle> EntriesWithoutTitle(FbQuery* Query, qint64 AfterEntryID)
{
    const int decimals = PostingAmountDecimals();
    const QString debit = Money::SumUnitsSql(QStringLiteral("t.Debit"), decimals);
    const QString credit = Money::SumUnitsSql(QStringLiteral("t.Credit"), decimals);
    Query->close();
    Query->clearParams();
    Query->setSql(QStringLiteral("select t.EntryID, count(*), %1, %2 from Trans t "
                                 "where t.EntryID > :After "
                                 "and not exists (select 1 from TransTitles tt where tt.EntryID = t.EntryID) "
                                 "group by t.EntryID having %1 <> %2 order by t.EntryID")
                      .arg(debit, credit));
    Query->setParam(QStringLiteral("After"), AfterEntryID);
    Query->open();
    QList<EntryWithoutTitle> entries;
    for (Query->first(); !Query->eof(); Query->next()) {
        EntryWithoutTitle e;
        e.EntryID = Query->field(0).asInteger();
        e.Lines = Query->field(1).asInteger();
        e.Debit = Query->field(2).asInt64();
        e.Credit = Query->field(3).asInt64();
        entries << e;
    }
    Query->close();
    if (entries.isEmpty())
        return entries;
    const QStringList tables = namingTables(Query);
    for (EntryWithoutTitle& e : entries)
        e.Named = named(Query, tables, e.EntryID);
    return entries;
}

int RemoveLinesWithoutTitle(FbQuery* Query, int UserID, const QList<EntryWithoutTitle>& Entries, QString& Error)
{
    FbTransaction* transaction = Query->transaction();
    try {
        if (!TSecurityClass(UserID, TSecurityClass::RoleOf(UserID, Query), Query).IsSysAdm()) {
            Error = NoRightText;
            transaction->rollbackQuietly();
            return -1;
        }

        // What is removed now is what was listed: the same entries, still
        // without a title, out of balance and named by nothing else.
        const QList<EntryWithoutTitle> now = EntriesWithoutTitle(Query);
        int expected = 0;
        int removed = 0;
        for (const EntryWithoutTitle& e : Entries) {
            if (e.Named)
                continue;
            bool same = false;
            for (const EntryWithoutTitle& n : now)
                same = same || (n.EntryID == e.EntryID && n.Lines == e.Lines && n.Debit == e.Debit
                                && n.Credit == e.Credit && !n.Named);
            if (!same) {
                Error = ChangedText;
                transaction->rollbackQuietly();
                return -1;
            }
            expected += e.Lines;
            removed += execCount(Query, QStringLiteral("delete from Trans t where t.EntryID = :E and not exists "
                                                       "(select 1 from TransTitles tt where tt.EntryID = t.EntryID)"),
                                 e.EntryID);
            execCount(Query, QStringLiteral("delete from TransDocuments where EntryID = :E"), e.EntryID);
        }
        if (removed != expected) {
            Error = ChangedText;
            transaction->rollbackQuietly();
            return -1;
        }
        transaction->commit();
        return removed;
    } catch (const std::exception& e) {
        Error = ExceptionText(e);
        Query->close();
        transaction->rollbackQuietly();
        return -1;
    }
}

QString LinesWithoutTitleNotice()
{
    // Every login reads only the entries drawn since the check before the
    // last one (LinesCheckedGen), through the lines' index; the whole journal
    // the first time. The backup's repair always reads the whole journal.
    QList<EntryWithoutTitle> entries;
    CheckEntriesDrawnSince(dmData->sqGeneral, QStringLiteral("LinesCheckedGen"),
                           [&entries](qint64 After) { entries = EntriesWithoutTitle(dmData->sqGeneral, After); });
    if (entries.isEmpty())
        return QString();
    int lines = 0;
    for (const EntryWithoutTitle& e : entries)
        lines += e.Lines;
    return NoticeText.arg(lines).arg(entries.size());
}

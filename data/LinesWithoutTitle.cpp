#include "LinesWithoutTitle.h"

#include "EntriesChecked.h"
#include "ErrorText.h"
#include "FbError.h"
#include "FbQuery.h"
#include "FbTransaction.h"
#include "Money.h"
#include "PostingOptions.h"
#include "SchemaUpgrade.h"
#include "TSecurityClass.h"
#include "TdmData.h"
#include "TdmDataShared.h"

#include <QRegularExpression>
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

namespace {

// The rows of a statement of EntryID, count, debit and credit units.
QList<EntryWithoutTitle> readEntries(FbQuery* Query)
{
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
    return entries;
}

// Lines without a title and out of balance: "from Trans t [join] where ...
// group by t.EntryID having ..." with From put in.
QString withoutTitleSql(const QString& From, const QString& Where)
{
    const int decimals = PostingAmountDecimals();
    const QString debit = Money::SumUnitsSql(QStringLiteral("t.Debit"), decimals);
    const QString credit = Money::SumUnitsSql(QStringLiteral("t.Credit"), decimals);
    return QStringLiteral("select t.EntryID, count(*), %1, %2 from %3 "
                          "where %4 not exists (select 1 from TransTitles tt where tt.EntryID = t.EntryID) "
                          "group by t.EntryID having %1 <> %2 order by t.EntryID")
        .arg(debit, credit, From, Where);
}

void addNamesAndClosedAccounts(FbQuery* Query, QList<EntryWithoutTitle>& Entries)
{
    if (Entries.isEmpty())
        return;
    const QStringList tables = namingTables(Query);
    for (EntryWithoutTitle& e : Entries) {
        e.Named = named(Query, tables, e.EntryID);
        e.ClosedAccounts = TdmDataShared::ClosedAccountsRefusal(Query, e.EntryID);
    }
}

} // namespace

QList<EntryWithoutTitle> EntriesWithoutTitle(FbQuery* Query, qint64 AfterEntryID, qint64 UpToEntryID)
{
    Query->close();
    Query->clearParams();
    Query->setSql(withoutTitleSql(QStringLiteral("Trans t"),
                                  UpToEntryID < 0 ? QStringLiteral("t.EntryID > :After and")
                                                  : QStringLiteral("t.EntryID > :After and t.EntryID <= :UpTo and")));
    Query->setParam(QStringLiteral("After"), AfterEntryID);
    if (UpToEntryID >= 0)
        Query->setParam(QStringLiteral("UpTo"), UpToEntryID);
    QList<EntryWithoutTitle> entries = readEntries(Query);
    addNamesAndClosedAccounts(Query, entries);
    return entries;
}

int RemoveLinesWithoutTitle(FbQuery* Query, int UserID, const QList<EntryWithoutTitle>& Entries, QString& Error)
{
    FbTransaction* transaction = Query->transaction();
    try {
        // The listing's snapshot ends here: the right and the lines are read
        // as the database holds them now.
        Query->close();
        transaction->commit();
        if (!TSecurityClass(UserID, TSecurityClass::RoleOf(UserID, Query), Query).IsSysAdm()) {
            Error = NoRightText;
            transaction->rollbackQuietly();
            return -1;
        }

        // What is removed now is what was listed: the same entries, still
        // without a title, out of balance, named by nothing else and leaving
        // no closed account with a balance. A close that another user
        // commits from now on rewrites the account's lines, so the delete
        // below meets it as a conflict.
        const QList<EntryWithoutTitle> now = EntriesWithoutTitle(Query);
        int expected = 0;
        int removed = 0;
        for (const EntryWithoutTitle& e : Entries) {
            if (!e.removable())
                continue;
            bool same = false;
            for (const EntryWithoutTitle& n : now)
                same = same || (n.EntryID == e.EntryID && n.Lines == e.Lines && n.Debit == e.Debit
                                && n.Credit == e.Credit && n.removable());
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
        // Met another user's change of those lines: changed since listed.
        const auto* fb = dynamic_cast<const FbError*>(&e);
        Error = fb && fb->isLockConflict() ? ChangedText : ExceptionText(e);
        Query->close();
        transaction->rollbackQuietly();
        return -1;
    }
}

namespace {

// The marked entries (EntriesToCheck) whose lines stand without their title
// and do not balance, read from the marks through the lines' index.
QList<EntryWithoutTitle> markedEntriesWithoutTitle(FbQuery* Query)
{
    Query->close();
    Query->clearParams();
    Query->setSql(withoutTitleSql(
        QStringLiteral("(select distinct c.EntryID from EntriesToCheck c) m join Trans t on t.EntryID = m.EntryID"),
        QString()));
    return readEntries(Query);
}

// Runs the statement; the number of rows it changed.
qint64 execute(FbQuery* Query, const QString& Sql, const QVariantMap& Params = {})
{
    Query->close();
    Query->clearParams();
    Query->setSql(Sql);
    for (auto it = Params.begin(); it != Params.end(); ++it)
        Query->setParam(it.key(), it.value());
    Query->execSql();
    return Query->rowsAffected();
}

} // namespace

bool IsLinesWithoutTitleNotice(const QString& Text)
{
    // The notice's words as they are, its two figures any number.
    static const QRegularExpression shape = [] {
        QStringList words;
        for (const QString& part : NoticeText.split(QStringLiteral("%2")))
            words << part.split(QStringLiteral("%1"));
        for (QString& w : words)
            w = QRegularExpression::escape(w);
        return QRegularExpression(QLatin1Char('^') + words.join(QStringLiteral("\\d+")) + QLatin1Char('$'));
    }();
    return shape.match(Text).hasMatch();
}

qint64 LinesMarkedFrom(FbQuery* Query)
{
    if (!GeneratorExists(QStringLiteral("LinesMarkedFromGen")))
        return 0;
    Query->close();
    Query->clearParams();
    Query->setSql(QStringLiteral("select gen_id(LinesMarkedFromGen, 0) from RDB$DATABASE"));
    Query->open();
    const qint64 from = Query->field(0).asInt64();
    Query->close();
    return std::max<qint64>(from, 0);
}

QString LinesWithoutTitleNotice()
{
    // A login reads the entries marked in EntriesToCheck: every unit of work
    // that leaves an entry with lines and no title marks it as it commits
    // (Schema::entriesToCheckTriggers), so that a login reads nothing of an
    // entry posted whole and its cost follows the entries left so, not the
    // day's postings nor the journal's size. Entries numbered before the
    // triggers marked every such unit (LinesMarkedFromGen, the last number
    // drawn then, plus one; 0 while not known) are read from their lines
    // once, at two logins in a row (CheckEntriesDrawnSince), so that one
    // still being written at the first is read at the second. The entries
    // told keep their marks, so that each login tells all there are, as the
    // backup's repair lists them (it reads the whole journal).
    FbQuery* q = dmData->sqGeneral;
    const bool marked = TdmDataShared::tableExists(q, QStringLiteral("EntriesToCheck"));
    const qint64 from = marked ? LinesMarkedFrom(q) : 0;
    const qint64 upTo = from > 0 ? from - 1 : -1;
    QList<EntryWithoutTitle> entries;
    bool changed = false;
    // The marks are committed before the check's own marks move on past the
    // entries they keep; nothing else of the pass is pending here (each step
    // before has committed its work).
    const auto commitMarks = [&changed, q] {
        if (!changed)
            return;
        changed = false;
        try {
            dmData->Commit();
        } catch (const std::exception&) {
            q->close();
            dmData->SQLTransaction1->rollbackQuietly();
            throw;
        }
    };
    try {
        CheckEntriesDrawnSince(q, QStringLiteral("LinesCheckedGen"), upTo, [&](qint64 After, qint64 UpTo) {
            entries = EntriesWithoutTitle(q, After, UpTo);
            if (!marked)
                return;
            // The entries found among the ones drawn keep a mark, as their
            // own marks move on past them.
            for (const EntryWithoutTitle& e : std::as_const(entries))
                changed = execute(q, QStringLiteral("insert into EntriesToCheck (EntryID, MarkedIn) "
                                                    "select :E, current_transaction from RDB$DATABASE where not exists "
                                                    "(select 1 from EntriesToCheck c where c.EntryID = :E)"),
                                  {{QStringLiteral("E"), e.EntryID}}) > 0
                          || changed;
            commitMarks();
        });
        if (marked) {
            entries.clear();
            q->close();
            q->clearParams();
            q->setSql(QStringLiteral("select first 1 c.EntryID from EntriesToCheck c"));
            q->open();
            const bool any = !q->isEmpty();
            q->close();
            if (any) {
                // The marks of entries that are sound now (a title, or lines
                // that balance, or none) go.
                const int decimals = PostingAmountDecimals();
                changed = execute(q, QStringLiteral("delete from EntriesToCheck c where exists "
                                                    "(select 1 from TransTitles tt where tt.EntryID = c.EntryID) "
                                                    "or not exists (select 1 from Trans t where t.EntryID = c.EntryID "
                                                    "group by t.EntryID having %1 <> %2)")
                                         .arg(Money::SumUnitsSql(QStringLiteral("t.Debit"), decimals),
                                              Money::SumUnitsSql(QStringLiteral("t.Credit"), decimals))) > 0;
                entries = markedEntriesWithoutTitle(q);
            }
        }
    } catch (const FbError&) {
        // Another login removing the same marks at once: the statement is
        // undone, the rest waits for the next commit, a later login tells
        // (and what was told stays until then).
        q->close();
        throw;
    }
    commitMarks();
    if (entries.isEmpty())
        return QString();
    int lines = 0;
    for (const EntryWithoutTitle& e : entries)
        lines += e.Lines;
    return NoticeText.arg(lines).arg(entries.size());
}

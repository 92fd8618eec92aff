// TdmData: the journal posting protocol (entry numbers, lines, titles, the
// balance check) and the readers of a posted entry.

#include "TdmData.h"

#include "TdmDataShared.h"
#include "Schema.h"
#include "TextCut.h"
#include "ColumnLengths.h"
#include "ErrorText.h"
#include "FbConnection.h"
#include "FbError.h"
#include "Money.h"
#include "FbQuery.h"
#include "FbSqlParams.h"
#include "FbTransaction.h"
#include "Formatting.h"
#include "ParamList.h"
#include "PostingOptions.h"
#include "TAccount.h"

#include <QVarLengthArray>

#include <algorithm>
#include <array>
#include <cmath>
#include <exception>
#include <optional>

using namespace TdmDataShared;

// ---- Journal posting protocol ----

namespace {

const QString NewEntryIDError = QStringLiteral("تعذر الحصول على رقم قيد جديد: ");
const QString CurrentEntryIDError = QStringLiteral("تعذرت قراءة رقم القيد الحالي: ");
const QString NewTransNumError = QStringLiteral("تعذر الحصول على رقم سند جديد: ");
const QString BranchLineBefore = QStringLiteral("لا يُمكن استخدام الفرع: ");
const QString BranchLineAfter = QStringLiteral(" كطرف في القيد المحاسبي ");
const QString LineDateClosed = QStringLiteral("المعاملات في هذا التاريخ مغلقة");
const QString LineError = QStringLiteral("حدث خطأ أثناء إضافة القيد :");
const QString TitleDateClosed = QStringLiteral("هذا التاريخ مغلق ");
const QString TitleError = QStringLiteral("خطأ أثناء إضافة عنوان القيد");
const QString EntryWithoutLines = QStringLiteral("لاتوجد مدخلات في القيد");
const QString EntryUnbalanced = QStringLiteral("قيمة الطرف الدائن غير مطابقة للطرف المدين");
const QString EntryWithoutNumber = QStringLiteral("لم يتم التحصل على رقم قيد جديد");
const QString BothSidesBefore = QStringLiteral("الحساب : ");
const QString BothSidesAfter = QStringLiteral(" موجود في الطرف الدائن والطرف المدين");
const QString EntryDateClosed = QStringLiteral("هذا التاريخ مغلق");
const QString EntryWithoutTitle = QStringLiteral("لا يوجد عنوان للقيد");
const QString AmountRefusedStart = QStringLiteral("المبلغ غير صالح: ");
const QString AmountRefusedAccount = QStringLiteral(" في الحساب: ");
const QString AmountRefusedLimit = QStringLiteral(" (لا يُحفظ بدقة إلا مبلغ أقل من %1 بدقة الوحدة الصغرى)");
const QString NoSuchGroup = QStringLiteral("المجموعة غير موجودة: ");
const QString LineDetailsField = QStringLiteral("تفاصيل الحركة");
const QString AccountClosedText = QStringLiteral("الحساب \"%1\" مغلق، أو يغلقه مستخدم آخر الآن: لا تُسجَّل عليه حركات");
const QString HiddenAccountText =
    QStringLiteral("لا يُمكن استخدام الحساب: %1 كطرف في القيد، فهو حساب خاص لا يحق لك الاطلاع عليه");
const QString ClosedAccountLinesText =
    QStringLiteral("الحساب \"%1\" مغلق، وحذف حركاته أو نقلها يترك له رصيداً: لا يُحذف القيد ولا يُعدَّل إلا بعد فتح الحساب");
// Characters of a refused text that a message quotes.
constexpr qsizetype QuotedLength = 40;

constexpr long IscColumnUnknown = 335544578L;   // isc_dsql_field_err, "Column unknown"

// A journal line inserted only when its account exists and is no branch
// (TAccount::IsBranch: AccountType 2), the line is not dated before the
// open date, and the posting user (:PostUserID) may see the account unless
// :Exempt is 1 (the engine skips the privacy test then). Marked: naming its
// account's open key (OpenAccountID), none for a carry-forward line on an
// account closed with a balance. Classed: carrying the account's view class
// as this statement reads it (Trans.ViewClass), so that the line's trigger
// need not read the account again; the lines' foreign key to the account's
// (AccountID, ViewClass) still holds it to the class as committed and as
// other users have it pending (Schema.cpp, the kept entry views).
// Classed, while :KeptWhole is 1 (the chains and the classes are kept by
// their triggers and nothing has written them from outside) the privacy
// test first takes an account whose chain is there and names its parent as
// the chart does (its own row says so: ChainParent, kept with the chain),
// so that the chain is whole, and whose class settles the test without
// walking it: class 0 (no private account on its way up), or
// a group's class that the account has of its own or from its parent with
// class 0 or none above that (ParentView), so that the account itself, its
// parent or both are the private accounts on its way up, all of that group,
// and the posting user is in the group. Any other account is tested on its
// chain.
// A class changed by another user, pending or committed since, is caught by
// the lines' key as above.
// In a block of lines (InBlock, see linesAtOnceSql), the short way also
// takes an account whose parent is :SeenParent, the parent of the account
// of the block's first line when the test itself took that line, and
// which has its parent's class (ViewClass = ParentView): whoever may see one
// account below a parent may see every account below it that adds no
// private account of another group, and one private of the parent's own
// class adds none.
const QString& lineSql(bool Marked, bool Classed = false, bool InBlock = false)
{
    static const auto make = [](bool M, bool C, bool B) {
        return QStringLiteral(
                   "insert into TRANS (TransTime, ACCOUNTID, EntryID, CREDIT, DEBIT, DETAILS, UserName, "
                   "TransType, InsertionTime%1) "
                   "select coalesce(cast(:TransTime as timestamp), current_timestamp), a.AccountID, "
                   "cast(:EntryID as integer), cast(:CREDIT as double precision), "
                   "cast(:DEBIT as double precision), cast(:DETAILS as varchar(200)), "
                   "cast(:UserName as varchar(50)), cast(:TransType as smallint), current_timestamp%2 "
                   "from Accounts a where a.AccountID = :ACCOUNTID and a.AccountType is distinct from 2 "
                   "and (cast(:OpenDate as timestamp) is null "
                   "or coalesce(cast(:TransTime as timestamp), current_timestamp) >= cast(:OpenDate as timestamp)) "
                   "and (cast(:Exempt as smallint) = 1 or %3%4)")
            .arg(QString(M ? QStringLiteral(", OpenAccountID") : QString())
                     + (C ? QStringLiteral(", ViewClass") : QString()),
                 QString(M ? QStringLiteral(", iif(cast(:CarryForward as smallint) = 1 and a.Enabled = 0, null, a.AccountID)")
                           : QString())
                     + (C ? QStringLiteral(", a.ViewClass") : QString()),
                 C ? QStringLiteral("(cast(:KeptWhole as smallint) = 1 and (a.ViewClass = 0 or ")
                         + (B ? QStringLiteral("(a.ParentAccountID = :SeenParent and a.ViewClass = a.ParentView) or ")
                              : QString())
                         + QStringLiteral(
                             "(a.ViewClass > 65536 "
                             "and (coalesce(a.ParentView, 0) = 0 or exists (select 1 from Accounts wx "
                             "where wx.AccountID = a.ParentAccountID and wx.ViewClass = a.ViewClass "
                             "and coalesce(wx.ParentView, 0) = 0)) "
                             "and exists (select 1 from UserGroups wg where wg.UserID = :PostUserID "
                             "and wg.GroupID = a.ViewClass - 65536))) "
                             "and a.ChainParent = coalesce(a.ParentAccountID, 0)) or ")
                   : QString(),
                 TAccount::VisibleSql(QStringLiteral("a.AccountID"), QStringLiteral("PostUserID")));
    };
    static const QString marked = make(true, false, false);
    static const QString classed = make(true, true, false);
    static const QString inBlock = make(true, true, true);
    static const QString unmarked = make(false, false, false);
    return Marked ? (Classed ? (InBlock ? inBlock : classed) : marked) : unmarked;
}

// Several lines of an entry in one statement (TdmData::AddTransLines): the
// classed line's statement once a line, in order, its parameters the
// block's own. The entry's and the posting user's are shared; each line's
// own carry its place (ACCOUNTID_3), typed as lineSql casts them.
struct BlockParam {
    const char* Name;
    const char* Type;
};
constexpr BlockParam SharedLineParams[] = {{"ENTRYID", "integer"},
                                           {"USERNAME", "varchar(50)"},
                                           {"OPENDATE", "timestamp"},
                                           {"POSTUSERID", "integer"},
                                           {"KEPTWHOLE", "smallint"}};
constexpr BlockParam OwnLineParams[] = {{"ACCOUNTID", "integer"},       {"TRANSTIME", "timestamp"},
                                        {"CREDIT", "double precision"}, {"DEBIT", "double precision"},
                                        {"DETAILS", "varchar(200)"},    {"TRANSTYPE", "smallint"},
                                        {"CARRYFORWARD", "smallint"},   {"EXEMPT", "smallint"}};

constexpr bool sameName(const char* A, const char* B)
{
    while (*A != 0 && *A == *B) {
        ++A;
        ++B;
    }
    return *A == *B;
}
// addLinesAtOnce sets them by their place.
static_assert(sameName(OwnLineParams[0].Name, "ACCOUNTID") && sameName(OwnLineParams[1].Name, "TRANSTIME")
              && sameName(OwnLineParams[2].Name, "CREDIT") && sameName(OwnLineParams[3].Name, "DEBIT")
              && sameName(OwnLineParams[4].Name, "DETAILS") && sameName(OwnLineParams[5].Name, "TRANSTYPE")
              && sameName(OwnLineParams[6].Name, "CARRYFORWARD") && sameName(OwnLineParams[7].Name, "EXEMPT"));

bool isOwnLineParam(const QString& Name)
{
    return std::any_of(std::begin(OwnLineParams), std::end(OwnLineParams),
                       [&Name](const BlockParam& p) { return Name == QLatin1String(p.Name); });
}

// The line statement's parameters (":Name") as the block's variables of
// line Index (":"NAME_3"", quoted so that the layer leaves them to the
// engine).
QString blockLine(const QString& Line, int Index)
{
    return fbRewriteParams(Line, [Index](const QString& Name) {
               return QStringLiteral(":\"") + Name
                      + (isOwnLineParam(Name) ? QStringLiteral("_%1").arg(Index) : QString()) + QLatin1Char('"');
           })
        .sql;
}

// Count lines in one statement. When one of them is not taken (refused as
// lineSql refuses it) the block stops with an error of its own, and, as any
// error, that undoes every line it wrote: the lines are posted all or none.
// The first line, when taken on a private class by the test itself (not
// exempt), names its account's parent for the later lines (SEENPARENT, read
// in the block's own snapshot, the one its line was tested in). Only the
// first: each statement more a line costs more than the test it spares.
QString linesAtOnceSql(int Count)
{
    QStringList inputs;
    for (const BlockParam& p : SharedLineParams)
        inputs << QStringLiteral("%1 %2 = :%1").arg(QLatin1String(p.Name), QLatin1String(p.Type));
    for (int i = 0; i < Count; ++i)
        for (const BlockParam& p : OwnLineParams)
            inputs << QStringLiteral("%1_%3 %2 = :%1_%3").arg(QLatin1String(p.Name), QLatin1String(p.Type)).arg(i);
    QString sql = QStringLiteral("execute block (") + inputs.join(QStringLiteral(", "))
                  + QStringLiteral(") as\ndeclare variable Posted integer = 0;\n"
                                   "declare variable LineClass integer;\ndeclare variable SeenParent integer;\nbegin\n");
    const QString& line = lineSql(true, true, true);
    sql += QStringLiteral("  ") + blockLine(line, 0)
           + QStringLiteral(" returning ViewClass into :\"LINECLASS\";\n"
                            "  Posted = row_count;\n"
                            "  if (Posted = 1 and LineClass > 65536 and KEPTWHOLE = 1 and EXEMPT_0 = 0) then\n"
                            "    select ParentAccountID from Accounts where AccountID = :\"ACCOUNTID_0\" "
                            "into :\"SEENPARENT\";\n");
    for (int i = 1; i < Count; ++i)
        sql += QStringLiteral("  ") + blockLine(line, i) + QStringLiteral(";\n  Posted = Posted + row_count;\n");
    sql += QStringLiteral("  if (Posted <> %1) then\n    Posted = 1 / 0;\nend").arg(Count);
    return sql;
}

// A refused text as a message quotes it: its first few dozen characters,
// then an ellipsis when it is longer.
QString quoted(const QString& Text)
{
    if (Text.size() <= QuotedLength)
        return Text;
    return LeftWholeCharacters(Text, QuotedLength) + QChar(0x2026);
}

// More characters (code points) than a column of Limit holds.
bool tooLong(const QString& Text, qsizetype Limit)
{
    return Text.size() > Limit && Text.toUcs4().size() > Limit;
}

// Why a text that its column cannot hold is refused, naming the field.
QString lengthRefusal(const QString& Field, qsizetype Limit)
{
    return QStringLiteral("%1 أطول من %2 حرفاً").arg(Field).arg(Limit);
}

// The date part of a time in the program's short date form.
QString shortDate(const QDateTime& Time)
{
    return FormatDateTimePattern(QStringLiteral("yyyy-mm-dd"), Time);
}

// True when the settings close the day of Time (a line or title dated before
// the open date).
bool isBeforeOpenDate(const QDateTime& Time)
{
    const QDateTime& openDate = CurrentPostingOptions().OpenDate;
    return openDate.isValid() && openDate > Time;
}

// A line's amount in whole smallest units at Decimals. Nothing for an amount
// that is not a finite number, that reaches the bound where a double holds
// every unit (Money::UnitLimit: 2^46 at two decimals), or that the stored
// double would not give back to the unit: such a line could not be stored,
// summed or compared exactly.
std::optional<qint64> lineUnits(double Amount, int Decimals)
{
    return Money::AmountToUnits(Amount, Decimals);
}

// The units of an amount read back from the journal, as the database sums
// them; nothing for one that no posting could have written.
std::optional<qint64> storedLineUnits(double Stored, int Decimals)
{
    if (!std::isfinite(Stored))
        return std::nullopt;
    try {
        const qint64 units = Money::StoredUnits(Stored, Decimals);
        if (!Money::WithinLimit(units, Decimals))
            return std::nullopt;
        return units;
    } catch (const Money::Overflow&) {
        return std::nullopt;
    }
}

// Why lineUnits() refused Amount: the amount as typed (Typed, when given;
// otherwise the double written out) and, when given, its account.
QString amountRefusal(double Amount, int Decimals, const QString& AccountName = QString(),
                      const QString& Typed = QString())
{
    QString text = AmountRefusedStart;
    if (!Typed.trimmed().isEmpty())
        text += quoted(Typed.trimmed());
    else
        text += std::isfinite(Amount) && std::fabs(Amount) < 1e17 ? QString::number(Amount, 'f', Decimals)
                                                                  : QString::number(Amount, 'g', 17);
    if (!AccountName.isEmpty())
        text += AmountRefusedAccount + AccountName;
    return text + AmountRefusedLimit.arg(Money::FormatUnits(Money::UnitLimit(Decimals), Decimals, Decimals));
}

// A generator step: run, read, close.
int readGenerator(FbQuery* Query)
{
    Query->close();
    Query->open();
    const int value = Query->field(0).asInteger();
    Query->close();
    return value;
}

} // namespace

bool TdmData::FieldExists(const QString& FieldName, const QString& TableName)
{
    return fieldExists(sqGeneral, FieldName, TableName);
}

FbQuery* TdmData::postingQuery(FbQuery*& Slot, const QString& Sql)
{
    if (!Slot) {
        Slot = new FbQuery(IBConnection1, SQLTransaction1);
        Slot->setSql(Sql);
        m_queries.append(Slot);
    }
    return Slot;
}

bool TdmData::linesNameOpenKey()
{
    // Once there, the column stays. Until then the line's statement naming
    // it is prepared at every line: the engine knows the columns as they are
    // committed now, where the catalogue shows them as this unit of work's
    // snapshot does, so that a column another user's login has just added
    // is named at once (a close may follow it at any moment).
    if (m_linesNameOpenKey)
        return true;
    FbQuery* line = postingQuery(m_addLineQuery, lineSql(true));
    try {
        line->prepare();
    } catch (const FbError& e) {
        if (e.hasCode(IscColumnUnknown))
            return false;
        throw;
    }
    m_linesNameOpenKey = true;
    return true;
}

bool TdmData::linesNameViewClass(int EntryID)
{
    // Once there, the column stays. Until then the line is written without
    // it and its trigger reads the class; tried again at the next entry.
    if (m_linesNameViewClass)
        return true;
    if (m_viewClassTriedFor == EntryID)
        return false;
    FbQuery* line = postingQuery(m_addClassedLineQuery, lineSql(true, true));
    try {
        line->prepare();
    } catch (const FbError& e) {
        if (e.hasCode(IscColumnUnknown)) {
            m_viewClassTriedFor = EntryID;
            return false;
        }
        throw;
    }
    m_linesNameViewClass = true;
    return true;
}

bool TdmData::seenInEntry(int AccountID, int EntryID) const
{
    return m_seenEntryID == EntryID && m_seenUserID == CurrentPostingOptions().UserID && SQLTransaction1->isActive()
           && m_seenSerial == SQLTransaction1->serial() && m_seenAccounts.contains(AccountID);
}

void TdmData::rememberSeen(int AccountID, int EntryID)
{
    const int poster = CurrentPostingOptions().UserID;
    const quint64 serial = SQLTransaction1->serial();
    if (m_seenEntryID != EntryID || m_seenUserID != poster || m_seenSerial != serial) {
        m_seenAccounts.clear();
        m_seenEntryID = EntryID;
        m_seenUserID = poster;
        m_seenSerial = serial;
    }
    if (!m_seenAccounts.contains(AccountID))
        m_seenAccounts.append(AccountID);
}

int TdmData::GetNewEntryID()
{
    // The number, and the marks of the chart's kept chains and classes for
    // the unit of work it begins (keptChartWhole), in one statement; where
    // the marks' table is not there yet, the number alone.
    const bool first = !m_newEntryIDQuery;
    FbQuery* query = postingQuery(m_newEntryIDQuery, QStringLiteral("select GEN_ID(EntryIDGen, 1), (") + keptWholeSql()
                                                         + QStringLiteral(") from RDB$Database"));
    try {
        if (first) {
            try {
                query->prepare();
                m_newEntryIDReadsMarks = true;
            } catch (const FbError&) {
                query->setSql(QStringLiteral("select GEN_ID(EntryIDGen, 1) from RDB$Database"));
            }
        }
        query->close();
        query->open();
        const int value = query->field(0).asInteger();
        if (m_newEntryIDReadsMarks) {
            m_keptWhole = query->field(1).asInteger() == 2;
            m_keptWholeSerial = SQLTransaction1->serial();
        }
        query->close();
        return value;
    } catch (const std::exception& e) {
        LastError = NewEntryIDError + ExceptionText(e);
        query->close();
        // Whatever the caller wrote for this entry (a stored document) must
        // not wait for somebody else's commit.
        SQLTransaction1->rollbackQuietly();
        return -1;
    }
}

int TdmData::GetCurrentEntryID()
{
    try {
        sqGeneral->close();
        sqGeneral->clearParams();
        sqGeneral->setSql(QStringLiteral("select GEN_ID(EntryIDGen, 0) from RDB$Database"));
        return readGenerator(sqGeneral);
    } catch (const std::exception& e) {
        LastError = CurrentEntryIDError + ExceptionText(e);
        sqGeneral->close();
        return -1;
    }
}

int TdmData::GetNewTransNum()
{
    FbQuery* query = postingQuery(m_newTransNumQuery,
                                  QStringLiteral("select GEN_ID(GenTransNum, 1) from RDB$Database"));
    try {
        return readGenerator(query);
    } catch (const std::exception& e) {
        LastError = NewTransNumError + ExceptionText(e);
        query->close();
        return -1;
    }
}

bool TdmData::AddTrans(int AccountID, int EntryID, int TransType, const QString& Details,
                       double Credit, double Debit, const QDateTime& TransTime)
{
    return addLine(AccountID, EntryID, TransType, Details, Credit, Debit, TransTime, false);
}

bool TdmData::AddTransLines(int EntryID, const QList<PostingLine>& Lines)
{
    for (qsizetype first = 0; first < Lines.size();) {
        const qsizetype count = std::min<qsizetype>(Lines.size() - first, MaxLinesAtOnce);
        if (!addLinesAtOnce(EntryID, Lines, first, count)) {
            // One by one, each with its own answer.
            for (qsizetype i = first; i < first + count; ++i) {
                const PostingLine& l = Lines.at(i);
                if (!addLine(l.AccountID, EntryID, l.TransType, l.Details, l.Credit, l.Debit, l.TransTime, false))
                    return false;
            }
        }
        first += count;
    }
    return true;
}

bool TdmData::addLinesAtOnce(int EntryID, const QList<PostingLine>& Lines, qsizetype First, qsizetype Count)
{
    // Only where every line would go as the classed statement takes it at
    // its first try: a line that addLine refuses before the database, or
    // that the statement does not take, is left to addLine, which tells why
    // (or takes it, as an account assigned to the poster).
    if (Count < 2 || Count > MaxLinesAtOnce || First < 0 || First + Count > Lines.size() || m_wholeLedger > 0
        || !linesNameViewClass(EntryID))
        return false;
    const int decimals = PostingAmountDecimals();
    struct Amounts {
        double Credit;
        double Debit;
    };
    QVarLengthArray<Amounts, MaxLinesAtOnce> amounts;
    for (qsizetype i = First; i < First + Count; ++i) {
        const PostingLine& l = Lines.at(i);
        if (tooLong(l.Details, ColumnLengths::LineDetails))
            return false;
        const std::optional<qint64> credit = lineUnits(l.Credit, decimals);
        const std::optional<qint64> debit = lineUnits(l.Debit, decimals);
        if (!credit || !debit)
            return false;
        amounts.append({Money::UnitsToAmount(*credit, decimals), Money::UnitsToAmount(*debit, decimals)});
    }
    FbQuery*& slot = m_linesAtOnceQueries[Count];
    FbQuery* q = slot ? slot : postingQuery(slot, linesAtOnceSql(int(Count)));
    try {
        const QDateTime& openDate = CurrentPostingOptions().OpenDate;
        q->close();
        q->setParam(QStringLiteral("ENTRYID"), EntryID);
        q->setParam(QStringLiteral("USERNAME"), CurrentPostingOptions().LoginName);
        q->setParam(QStringLiteral("OPENDATE"), openDate.isValid() ? QVariant(openDate) : QVariant());
        q->setParam(QStringLiteral("POSTUSERID"), CurrentPostingOptions().UserID);
        q->setParam(QStringLiteral("KEPTWHOLE"), keptChartWhole() ? 1 : 0);
        // The lines' parameter names, made once.
        static const auto names = [] {
            std::array<std::array<QString, std::size(OwnLineParams)>, MaxLinesAtOnce> n;
            for (int i = 0; i < MaxLinesAtOnce; ++i)
                for (size_t p = 0; p < std::size(OwnLineParams); ++p)
                    n[size_t(i)][p] = QStringLiteral("%1_%2").arg(QLatin1String(OwnLineParams[p].Name)).arg(i);
            return n;
        }();
        for (qsizetype i = 0; i < Count; ++i) {
            const PostingLine& l = Lines.at(First + i);
            const auto& n = names[size_t(i)];
            q->setParam(n[0], l.AccountID);
            q->setParam(n[1], l.TransTime.isValid() ? QVariant(l.TransTime) : QVariant());
            q->setParam(n[2], amounts.at(i).Credit);
            q->setParam(n[3], amounts.at(i).Debit);
            q->setParam(n[4], l.Details);
            q->setParam(n[5], l.TransType);
            q->setParam(n[6], 0);
            // As addLine asks: once an entry on each account, in one
            // snapshot; a later line takes the same answer.
            bool seen = seenInEntry(l.AccountID, EntryID);
            for (qsizetype k = First; !seen && k < First + i; ++k)
                seen = Lines.at(k).AccountID == l.AccountID;
            q->setParam(n[7], seen ? 1 : 0);
        }
        q->execSql();
    } catch (const std::exception&) {
        // Undone with its statement; addLine meets the refusal or the error
        // again and tells it.
        return false;
    }
    for (qsizetype i = First; i < First + Count; ++i)
        rememberSeen(Lines.at(i).AccountID, EntryID);
    return true;
}

bool TdmData::addLine(int AccountID, int EntryID, int TransType, const QString& Details, double Credit,
                      double Debit, const QDateTime& TransTime, bool CarryForward)
{
    // A line is the hot path of every posting, so the usual case is one
    // statement: it inserts the line only when the account exists and is no
    // branch (TAccount::IsBranch: AccountType 2) and the line is not dated
    // before the open date. The server's time is read by the statement itself
    // for every line: the insertion time, and the line's time when none is
    // given. When nothing was inserted, the refusal is worked out below.
    // The line names its account's open key (OpenAccountID): the database
    // refuses it when the account is closed, or being closed by another user,
    // and refuses that close while this line is pending (Schema.cpp). A
    // carry-forward line on an account closed with a balance names none.
    // Until the schema pass has added the column (it may wait for other
    // users, or the database login may not alter the schema) the line is
    // posted without it, as an older release posts it; closing an account
    // is refused meanwhile (openKeyInPlace).
    // Details the column cannot hold are refused here, never by the database.
    if (tooLong(Details, ColumnLengths::LineDetails)) {
        LastError = LineError + quoted(Details) + QLatin1Char('\n')
                    + lengthRefusal(LineDetailsField, ColumnLengths::LineDetails);
        SQLTransaction1->rollbackQuietly();
        return false;
    }
    // Each amount is stored at the amount precision, so that the entry check
    // compares what is stored and the journal balances exactly at it.
    const int decimals = PostingAmountDecimals();
    const std::optional<qint64> creditUnits = lineUnits(Credit, decimals);
    const std::optional<qint64> debitUnits = lineUnits(Debit, decimals);
    if (!creditUnits || !debitUnits) {
        QString accountName;
        try {
            accountName = Account->GetAccountTitle(AccountID);
        } catch (const std::exception&) {
        }
        if (accountName.isEmpty())
            accountName = QString::number(AccountID);
        LastError = LineError + quoted(Details) + QLatin1Char('\n')
                    + amountRefusal(creditUnits ? Debit : Credit, decimals, accountName);
        SQLTransaction1->rollbackQuietly();
        return false;
    }
    Credit = Money::UnitsToAmount(*creditUnits, decimals);   // a whole 0 is +0, never -0
    Debit = Money::UnitsToAmount(*debitUnits, decimals);
    try {
        // The statement with both columns first: once it prepares, the open
        // key is there too.
        const bool classed = linesNameViewClass(EntryID);
        const bool marked = classed || linesNameOpenKey();
        FbQuery* line = classed ? m_addClassedLineQuery
                        : marked ? m_addLineQuery
                                 : postingQuery(m_addUnmarkedLineQuery, lineSql(false));
        // The privacy test is asked at the first line of the entry on each
        // account; the entry's later lines on it, in the same unit of work
        // and snapshot, would get the same answer.
        const bool seen = m_wholeLedger == 0 && seenInEntry(AccountID, EntryID);
        const QDateTime& openDate = CurrentPostingOptions().OpenDate;
        line->setParam(QStringLiteral("ACCOUNTID"), AccountID);
        line->setParam(QStringLiteral("TransTime"), TransTime.isValid() ? QVariant(TransTime) : QVariant());
        line->setParam(QStringLiteral("OpenDate"), openDate.isValid() ? QVariant(openDate) : QVariant());
        line->setParam(QStringLiteral("EntryID"), EntryID);
        line->setParam(QStringLiteral("TransType"), TransType);
        line->setParam(QStringLiteral("CREDIT"), Credit);
        line->setParam(QStringLiteral("DEBIT"), Debit);
        line->setParam(QStringLiteral("DETAILS"), Details);
        line->setParam(QStringLiteral("UserName"), CurrentPostingOptions().LoginName);
        if (marked)
            line->setParam(QStringLiteral("CarryForward"), CarryForward ? 1 : 0);
        line->setParam(QStringLiteral("PostUserID"), CurrentPostingOptions().UserID);
        const bool exempt = m_wholeLedger > 0 || seen;
        line->setParam(QStringLiteral("Exempt"), exempt ? 1 : 0);
        if (classed)
            line->setParam(QStringLiteral("KeptWhole"), !exempt && keptChartWhole() ? 1 : 0);
        line->execSql();
        if (line->rowsAffected() == 1) {
            if (m_wholeLedger == 0 && !seen)
                rememberSeen(AccountID, EntryID);
            return true;
        }

        // Refused: a branch, a closed date, or an account that does not exist
        // (the plain insert then fails as the database says).
        if (Account->IsBranch(AccountID))
            throw FbError(BranchLineBefore + Account->GetAccountName(AccountID) + BranchLineAfter);
        const QDateTime now = GetServerTime();
        const QDateTime lineTime = TransTime.isValid() ? TransTime : now;
        if (isBeforeOpenDate(lineTime)) {
            LastError = LineDateClosed + shortDate(lineTime);
            SQLTransaction1->rollbackQuietly();
            return false;
        }
        // An account the posting user may not see takes the line only when
        // it was assigned to him or the settings name it; the refusal names
        // the account, never its figures.
        if (m_wholeLedger == 0 && lineAccountHidden(AccountID)) {
            if (!assignedToPoster(AccountID)) {
                QString title;
                try {
                    title = Account->GetAccountTitle(AccountID);
                } catch (const std::exception&) {
                }
                LastError = LineError + quoted(Details) + QLatin1Char('\n')
                            + HiddenAccountText.arg(title.isEmpty() ? QString::number(AccountID) : title);
                SQLTransaction1->rollbackQuietly();
                return false;
            }
            line->setParam(QStringLiteral("Exempt"), 1);
            line->execSql();
            if (line->rowsAffected() == 1) {
                // The entry's later lines on it take the same answer.
                rememberSeen(AccountID, EntryID);
                return true;
            }
        }
        FbQuery* plain =
            marked ? sqAddTrans
                   : postingQuery(m_addUnmarkedPlainLineQuery,
                                  QStringLiteral("insert into TRANS (TransTime, ACCOUNTID, EntryID, CREDIT, DEBIT, "
                                                 "DETAILS, UserName, TransType, InsertionTime) values (:TransTime, "
                                                 ":ACCOUNTID, :EntryID, :CREDIT, :DEBIT, :DETAILS, :UserName, "
                                                 ":TransType, :InsertionTime)"));
        plain->setParam(QStringLiteral("ACCOUNTID"), AccountID);
        plain->setParam(QStringLiteral("TransTime"), lineTime);
        plain->setParam(QStringLiteral("InsertionTime"), now);
        plain->setParam(QStringLiteral("EntryID"), EntryID);
        plain->setParam(QStringLiteral("TransType"), TransType);
        plain->setParam(QStringLiteral("CREDIT"), Credit);
        plain->setParam(QStringLiteral("DEBIT"), Debit);
        plain->setParam(QStringLiteral("DETAILS"), Details);
        plain->setParam(QStringLiteral("UserName"), CurrentPostingOptions().LoginName);
        if (marked)
            plain->setParam(QStringLiteral("OpenAccountID"), AccountID);
        plain->execSql();
        return true;
    } catch (const FbError& e) {
        LastError = LineError + quoted(Details) + QLatin1Char('\n');
        if (isLineClassViolation(e)) {
            LastError += LineAccountMovingText() + QLatin1Char('\n');
        } else if (isLineAccountViolation(e)) {
            // Read before the rollback, in this unit of work; an account that
            // does not exist is left to the database's text. Another user's
            // change of the account's row under way is a close or a move:
            // the database does not say which.
            TAccountInfo account;
            bool found = false;
            try {
                found = Account->GetAccount(AccountID, account);
            } catch (const std::exception&) {
            }
            // The open key refuses a close as well as another user's change
            // of the row under way, which the key of the account alone
            // reported before it was dropped: an account still open in this
            // unit of work's view is being changed by someone else.
            if (found && !account.AccountName.isEmpty()) {
                LastError += AccountClosedText.arg(account.AccountName) + QLatin1Char('\n');
                if (!isOpenKeyViolation(e) || account.Enabled != 0)
                    LastError += LineAccountMovingText() + QLatin1Char('\n');
            }
        }
        LastError += ExceptionText(e);
        SQLTransaction1->rollbackQuietly();
        return false;
    } catch (const std::exception& e) {
        LastError = LineError + quoted(Details) + QLatin1Char('\n') + ExceptionText(e);
        SQLTransaction1->rollbackQuietly();
        return false;
    }
}

QString TdmData::keptWholeSql()
{
    // The marks are a handful of rows on one page: read as they lie, which
    // costs less than a look-up of each name through the table's key, and
    // every unit of work that posts pays it.
    return QStringLiteral("select count(*) from KeptMarks where Name in ('%1', '%2') and Whole = 1 "
                          "plan (KeptMarks natural)")
        .arg(QLatin1String(Schema::ChainsMark), QLatin1String(Schema::EntryViewsMark));
}

bool TdmData::keptChartWhole()
{
    if (SQLTransaction1->isActive() && m_keptWholeSerial == SQLTransaction1->serial())
        return m_keptWhole;
    FbQuery* q = postingQuery(m_keptWholeQuery, keptWholeSql());
    q->close();
    q->open();
    m_keptWhole = q->field(0).asInteger() == 2;
    q->close();
    m_keptWholeSerial = SQLTransaction1->serial();
    return m_keptWhole;
}

bool TdmData::lineAccountHidden(int AccountID)
{
    // The line statement's own test, so that both decide alike.
    FbQuery* q = postingQuery(m_lineAccountSeenQuery,
                              QStringLiteral("select a.AccountID, iif(")
                                  + TAccount::VisibleSql(QStringLiteral("a.AccountID"), QStringLiteral("PostUserID"))
                                  + QStringLiteral(", 1, 0) from Accounts a where a.AccountID = :ACCOUNTID"));
    q->close();
    q->setParam(QStringLiteral("ACCOUNTID"), AccountID);
    q->setParam(QStringLiteral("PostUserID"), CurrentPostingOptions().UserID);
    q->open();
    const bool hidden = !q->isEmpty() && q->field(1).asInteger() != 1;
    q->close();
    return hidden;
}

bool TdmData::assignedToPoster(int AccountID)
{
    // Read as they are committed now, whatever the posting's snapshot: a
    // cash box assigned a moment ago counts, as the modules' own check of it
    // does. The user's cash box from his row, the module accounts from the
    // settings' row (columns and parameter list).
    FbTransaction transaction(IBConnection1);
    transaction.setIsolation(FbTransaction::Isolation::ReadCommitted);
    bool assigned = false;
    {
        FbQuery q(IBConnection1, &transaction);
        q.setSql(QStringLiteral("select (select u.CashAccID from Users u where u.UserID = :PostUserID), "
                                "c.RecChequesAccID, c.OrigChequesAccID, c.SalesAccountID, c.CashAccountID, c.ParamList "
                                "from RDB$DATABASE left join Config c on c.ID = 1"));
        q.setParam(QStringLiteral("PostUserID"), CurrentPostingOptions().UserID);
        q.open();
        if (!q.isEmpty()) {
            for (int column = 0; column < 5 && !assigned; ++column)
                assigned = !q.field(column).isNull() && q.field(column).asInteger() == AccountID;
            if (!assigned && !q.field(5).isNull()) {
                const ParamList params = ParamList::fromCommaText(q.field(5).asString());
                for (const char* key : {"PurchaseAccountID", "TaxAccountID"}) {
                    bool number = false;
                    const int id = params.value(QString::fromLatin1(key)).trimmed().toInt(&number);
                    if (number && id == AccountID)
                        assigned = true;
                }
            }
        }
        q.close();
    }
    transaction.commit();
    return assigned;
}

TdmData::WholeLedgerPosting::WholeLedgerPosting(TdmData& Data) : m_data(Data)
{
    ++m_data.m_wholeLedger;
}

TdmData::WholeLedgerPosting::~WholeLedgerPosting()
{
    --m_data.m_wholeLedger;
}

bool TdmData::AddTransTitle(int EntryID, int GroupID, const QString& Title, int TransType, int Num,
                            double TransValue, const QDateTime& TransTime, const QString& ManualID)
{
    // Taken only where a positive group exists (an entry of no group is
    // listed nowhere) and the title's day is not before the open date. Num
    // 0 draws the next voucher number, and no time takes the server's, in
    // the statement itself: only a title taken draws a number.
    const auto titleQuery = [this](bool Draws) {
        FbQuery*& slot = Draws ? m_addTitleQuery : m_addNumberedTitleQuery;
        if (slot)
            return slot;
        return postingQuery(slot,
                            QStringLiteral("insert into TRANSTITLES (ENTRYID, TITLE, Num, ManualID, UserID, TransType, "
                                           "InsertionTime, TransTime, TransValue, GroupID) "
                                           "select cast(:ENTRYID as integer), cast(:TITLE as varchar(500)), %1, "
                                           "cast(:ManualID as varchar(20)), cast(:UserID as integer), "
                                           "cast(:TransType as smallint), current_timestamp, "
                                           "coalesce(cast(:TransTime as timestamp), current_timestamp), "
                                           "cast(:TransValue as double precision), cast(:GroupID as integer) "
                                           "from RDB$Database where (coalesce(cast(:GroupID as integer), 0) <= 0 "
                                           "or exists (select 1 from Groups g where g.GroupID = cast(:GroupID as integer))) "
                                           "and (cast(:OpenDate as timestamp) is null "
                                           "or coalesce(cast(:TransTime as timestamp), current_timestamp) "
                                           ">= cast(:OpenDate as timestamp))")
                                .arg(Draws ? QStringLiteral("gen_id(GenTransNum, 1)") : QStringLiteral("cast(:Num as integer)")));
    };
    FbQuery* query = nullptr;
    // The entry's amount (-1: none) is held to the bounds of a line's, before
    // a voucher number is drawn.
    const int decimals = PostingAmountDecimals();
    const auto refused = [this](const QString& Text) {
        LastError = Text;
        SQLTransaction1->rollbackQuietly();
        return false;
    };
    if (TransValue != -1 && !lineUnits(TransValue, decimals))
        return refused(TitleError + QLatin1Char('\n') + amountRefusal(TransValue, decimals));
    // Texts the columns cannot hold are refused before a voucher number is
    // drawn, so that the refusal leaves no gap in the numbers.
    const QString manualID = trimControls(ManualID);
    for (auto [text, limit, field] : {std::tuple{&Title, ColumnLengths::EntryTitle, QStringLiteral("عنوان القيد")},
                                      std::tuple{&manualID, ColumnLengths::ManualID, QStringLiteral("رقم السند")}}) {
        if (tooLong(*text, limit))
            return refused(TitleError + QLatin1Char('\n') + lengthRefusal(field, limit) + QStringLiteral(": ")
                           + quoted(*text));
    }
    // As the statement decides it: a day given is known here.
    if (TransTime.isValid() && isBeforeOpenDate(TransTime))
        return refused(TitleDateClosed + shortDate(TransTime));
    const auto insert = [&](int Number, const QDateTime& Time) {
        query = titleQuery(Number == 0);
        query->close();
        query->setParam(QStringLiteral("ENTRYID"), EntryID);
        query->setParam(QStringLiteral("TITLE"), Title);
        if (Number != 0)
            query->setParam(QStringLiteral("Num"), Number);
        query->setParam(QStringLiteral("ManualID"), manualID);
        query->setParam(QStringLiteral("UserID"), CurrentPostingOptions().UserID);
        query->setParam(QStringLiteral("TransType"), TransType);
        query->setParam(QStringLiteral("TransTime"), Time.isValid() ? QVariant(Time) : QVariant());
        query->setParam(QStringLiteral("TransValue"), TransValue == -1 ? QVariant() : QVariant(TransValue));
        query->setParam(QStringLiteral("GroupID"), GroupID == -1 ? QVariant() : QVariant(GroupID));
        const QDateTime& openDate = CurrentPostingOptions().OpenDate;
        query->setParam(QStringLiteral("OpenDate"), openDate.isValid() ? QVariant(openDate) : QVariant());
        query->execSql();
        return query->rowsAffected() == 1;
    };
    try {
        QDateTime titleTime = TransTime;
        bool taken = false;
        try {
            taken = insert(Num, titleTime);
        } catch (const std::exception&) {
            // Undone with its statement. A voucher number that cannot be had
            // is stored as -1, its text kept in LastError: the number (and the
            // time, in one read) drawn apart, then the title given them.
            if (query)
                query->close();
            if (Num != 0)
                throw;
            FbQuery* numAndTime = postingQuery(m_numAndTimeQuery, QStringLiteral(
                "select GEN_ID(GenTransNum, 1), current_timestamp from RDB$Database"));
            try {
                numAndTime->close();
                numAndTime->open();
                Num = numAndTime->field(0).asInteger();
                if (!titleTime.isValid())
                    titleTime = numAndTime->field(1).asDateTime();
                numAndTime->close();
            } catch (const std::exception& e) {
                numAndTime->close();
                LastError = NewTransNumError + ExceptionText(e);
                Num = -1;
            }
            taken = insert(Num, titleTime);
        }
        if (taken)
            return true;
        // Not taken: the day closed (the server's, where none was given),
        // else the group not there.
        const QDateTime day = titleTime.isValid() ? titleTime : GetServerTime();
        if (isBeforeOpenDate(day))
            return refused(TitleDateClosed + shortDate(day));
        return refused(TitleError + QLatin1Char('\n') + NoSuchGroup + QString::number(GroupID));
    } catch (const std::exception& e) {
        if (query)
            query->close();
        return refused(TitleError + QLatin1Char('\n') + ExceptionText(e));
    }
}

bool TdmData::CheckEntry(int EntryID, bool Commit)
{
    // The entry's title looked up once, then the lines themselves (a handful,
    // summed per account here): both joins outer, so that the engine reads
    // them in this order whatever it knows of the tables, and one row with no
    // line (TransID null) where the entry has none.
    FbQuery* query = postingQuery(m_checkEntryQuery, QStringLiteral(
        "select t.AccountID, t.Debit, t.Credit, tt.EntryID, t.TransID from RDB$Database d "
        "left join TransTitles tt on tt.EntryID = :EntryID left join Trans t on t.EntryID = :EntryID"));
    try {
        query->close();
        query->setParam(QStringLiteral("EntryID"), EntryID);
        query->open();

        // Per account, in the order of the first line on it: the debit sum
        // and the credit sum. The totals are kept in whole smallest units of
        // the stored amounts, so that they compare exactly.
        struct AccountSums {
            int accountID;
            double debit;
            double credit;
        };
        QList<AccountSums> accounts;
        const int decimals = PostingAmountDecimals();
        qint64 totalDebit = 0;
        qint64 totalCredit = 0;
        bool hasTitle = false;
        bool hasLines = false;
        QString refusedAmount;
        for (query->first(); !query->eof(); query->next()) {
            hasTitle = hasTitle || !query->field(3).isNull();
            if (query->field(4).isNull())
                continue;
            hasLines = true;
            const int accountID = query->field(0).asInteger();
            const double debit = query->field(1).asDouble();
            const double credit = query->field(2).asDouble();
            const std::optional<qint64> debitUnits = storedLineUnits(debit, decimals);
            const std::optional<qint64> creditUnits = storedLineUnits(credit, decimals);
            if (!debitUnits || !creditUnits) {
                // Not written by AddTrans: an amount that cannot be summed.
                if (refusedAmount.isEmpty())
                    refusedAmount = amountRefusal(debitUnits ? credit : debit, decimals);
                continue;
            }
            Money::Add(totalDebit, *debitUnits);
            Money::Add(totalCredit, *creditUnits);
            auto it = std::find_if(accounts.begin(), accounts.end(),
                                   [accountID](const AccountSums& a) { return a.accountID == accountID; });
            if (it == accounts.end()) {
                accounts.append({accountID, debit, credit});
            } else {
                it->debit += debit;
                it->credit += credit;
            }
        }
        query->close();

        bool valid = true;
        if (!hasLines) {
            valid = false;
            LastError = EntryWithoutLines;
        }
        if (valid && !refusedAmount.isEmpty()) {
            valid = false;
            LastError = refusedAmount;
        }
        if (valid && totalCredit != totalDebit) {
            valid = false;
            LastError = EntryUnbalanced + QLatin1Char('\n') + Money::FormatUnits(totalCredit, decimals, 5)
                        + QLatin1Char(' ') + Money::FormatUnits(totalDebit, decimals, 5);
        }
        if (valid && EntryID == -1) {
            valid = false;
            LastError = EntryWithoutNumber;
        }
        if (valid && !hasTitle) {
            valid = false;
            LastError = EntryWithoutTitle;
        }
        if (valid) {
            // Sums that round (halves to even) to a whole number other than 0
            // on both sides; a few piastres on one side pass. A line whose
            // account row is gone counts in the totals but is not examined.
            for (const AccountSums& a : std::as_const(accounts)) {
                if (std::nearbyint(a.debit) == 0 || std::nearbyint(a.credit) == 0)
                    continue;
                sqGeneral->close();
                sqGeneral->clearParams();
                sqGeneral->setSql(QStringLiteral(
                    "select AccountName from Accounts where AccountID = :AccountID"));
                sqGeneral->setParam(QStringLiteral("AccountID"), a.accountID);
                sqGeneral->open();
                const bool exists = !sqGeneral->isEmpty();
                const QString name = exists ? sqGeneral->field(0).asString() : QString();
                sqGeneral->close();
                if (exists) {
                    valid = false;
                    LastError = BothSidesBefore + name + BothSidesAfter;
                    break;
                }
            }
        }

        if (!valid)
            SQLTransaction1->rollback();
        else if (Commit)
            this->Commit();
        return valid;
    } catch (const std::exception& e) {
        LastError = ExceptionText(e);
        query->close();
        sqGeneral->close();
        SQLTransaction1->rollbackQuietly();
        return false;
    }
}

QString TdmData::LineAmountRefusal(double Amount, const QString& Typed, const QString& AccountName)
{
    const int decimals = PostingAmountDecimals();
    return lineUnits(Amount, decimals) ? QString() : amountRefusal(Amount, decimals, AccountName, Typed);
}

QString TdmData::WithoutPasswords(const QString& Text) const
{
    QStringList secrets;
    for (const FbConnection* c : {IBConnection1, ibcSuper, ibAttachments}) {
        if (c != nullptr && !c->password().isEmpty())
            secrets << c->password();
    }
    // The longest first, so that one password inside another leaves no
    // piece of the longer one behind.
    std::sort(secrets.begin(), secrets.end(),
              [](const QString& a, const QString& b) { return a.size() > b.size(); });
    QString text = Text;
    for (const QString& secret : std::as_const(secrets))
        text.replace(secret, QStringLiteral("***"));
    return text;
}

QString TdmData::EntryGoneText()
{
    return QStringLiteral("لم يعد هذا القيد موجوداً، فقد حذفه مستخدم آخر");
}

QString TdmData::LineAccountMovingText()
{
    return QStringLiteral("مستخدم آخر ينقل هذا الحساب أو فرعاً فوقه أو يغيّر خصوصيته الآن، أو فعل ذلك بعد بدء "
                          "هذه العملية: أعد تسجيل القيد بعد قليل");
}

QString TdmData::MoveMeetsPostingText()
{
    return QStringLiteral("لا يمكن نقل الحساب أو الفرع أو تغيير خصوصيته الآن: مستخدم آخر يسجل قيداً على حساب "
                          "تحته أو يعدّل أحد قيوده. أعد المحاولة بعد قليل");
}

namespace {

// Why deleting the lines of an entry is refused: one line for each closed
// account (Enabled 0) whose balance they change, that is on which their
// debit and credit differ in smallest units; a closed account holds no
// balance. Empty when there is none. Runs Query in its own transaction.
QString closedAccountsRefusal(FbQuery* Query, int EntryID)
{
    const int decimals = PostingAmountDecimals();
    Query->close();
    Query->clearParams();
    Query->setSql(QStringLiteral("select a.AccountName from Trans t inner join Accounts a on a.AccountID = t.AccountID "
                                 "where t.EntryID = :EntryID and a.Enabled = 0 "
                                 "group by a.AccountID, a.AccountName having ")
                  + Money::SumUnitsSql(QStringLiteral("t.Debit"), decimals) + QStringLiteral(" <> ")
                  + Money::SumUnitsSql(QStringLiteral("t.Credit"), decimals)
                  + QStringLiteral(" order by min(t.TransID)"));
    Query->setParam(QStringLiteral("EntryID"), EntryID);
    Query->open();
    QStringList lines;
    for (Query->first(); !Query->eof(); Query->next())
        lines << ClosedAccountLinesText.arg(Query->field(0).asString());
    Query->close();
    return lines.join(QLatin1Char('\n'));
}

// Whether the entry has its title or a line, as Query's transaction sees it.
bool entryRowsExist(FbQuery* Query, int EntryID)
{
    Query->close();
    Query->clearParams();
    Query->setSql(QStringLiteral("select (select count(*) from TransTitles where EntryID = :EntryID) "
                                 "+ (select count(*) from Trans where EntryID = :EntryID) from RDB$DATABASE"));
    Query->setParam(QStringLiteral("EntryID"), EntryID);
    Query->open();
    const bool exists = Query->field(0).asInt64() > 0;
    Query->close();
    return exists;
}

} // namespace

QString TdmDataShared::ClosedAccountsRefusal(FbQuery* Query, int EntryID)
{
    return closedAccountsRefusal(Query, EntryID);
}

bool TdmData::EntryDeletedMeanwhile(int EntryID)
{
    try {
        FbTransaction latest(IBConnection1);
        latest.setIsolation(FbTransaction::Isolation::ReadCommitted);
        bool exists = true;
        {
            FbQuery query(IBConnection1, &latest);
            exists = entryRowsExist(&query, EntryID);
        }
        latest.commit();
        return !exists;
    } catch (const std::exception&) {
        return false;
    }
}

QString TdmData::closedAccountsRefusalLatest(int EntryID)
{
    // Read afresh in a read-committed unit of work of its own: an account
    // another user closed or opened again since the shared unit of work
    // began counts as it stands now. The unit of work and its statement are
    // kept for the deletes to come; the statement is made again only when
    // the amount precision changes.
    if (!m_latestTransaction) {
        m_latestTransaction = new FbTransaction(IBConnection1);
        m_latestTransaction->setIsolation(FbTransaction::Isolation::ReadCommitted);
        m_closedAccountsQuery = new FbQuery(IBConnection1, m_latestTransaction);
        m_queries.append(m_closedAccountsQuery);
    }
    QString refusal;
    try {
        refusal = closedAccountsRefusal(m_closedAccountsQuery, EntryID);
    } catch (...) {
        m_closedAccountsQuery->close();
        m_latestTransaction->rollbackQuietly();
        throw;
    }
    m_latestTransaction->commit();
    return refusal;
}

bool TdmData::DeleteEntry(int EntryID)
{
    FbQuery* firstTime = postingQuery(m_entryFirstTimeQuery, QStringLiteral(
        "select first 1 TransTime from Trans where EntryID = :EntryID"));
    FbQuery* deleteLines = postingQuery(m_deleteLinesQuery, QStringLiteral(
        "delete from Trans where EntryID = :EntryID"));
    FbQuery* deleteTitle = postingQuery(m_deleteTitleQuery, QStringLiteral(
        "delete from TransTitles where EntryID = :EntryID"));
    try {
        firstTime->close();
        firstTime->setParam(QStringLiteral("EntryID"), EntryID);
        firstTime->open();
        const bool hasLines = !firstTime->isEmpty();
        const QDateTime transTime = hasLines ? firstTime->field(0).asDateTime() : QDateTime();
        firstTime->close();
        if (hasLines && isBeforeOpenDate(transTime)) {
            LastError = EntryDateClosed;
            SQLTransaction1->rollbackQuietly();
            return false;
        }
        // A closed account keeps its lines: decided on the accounts as they
        // are committed now, not as this unit of work's older snapshot saw
        // them (an account opened again meanwhile takes the delete at once).
        // A close that another user has pending rewrote every line of the
        // account (TdmData::DisableAccount), so the delete below meets it as
        // a conflict; and a close that comes after the delete meets the
        // deleted lines the same way.
        const QString closedRefusal = closedAccountsRefusalLatest(EntryID);
        if (!closedRefusal.isEmpty()) {
            LastError = closedRefusal;
            SQLTransaction1->rollbackQuietly();
            return false;
        }
        deleteLines->setParam(QStringLiteral("EntryID"), EntryID);
        deleteLines->execSql();
        qint64 deleted = deleteLines->rowsAffected();
        deleteTitle->setParam(QStringLiteral("EntryID"), EntryID);
        deleteTitle->execSql();
        deleted += deleteTitle->rowsAffected();
        // Nothing deleted: another user removed the entry meanwhile, and a
        // caller that re-posts it must not bring it back.
        if (deleted == 0) {
            LastError = EntryGoneText();
            SQLTransaction1->rollbackQuietly();
            return false;
        }
        return true;
    } catch (const FbError& e) {
        LastError = DeleteFailureText(e);
        firstTime->close();
        // Lines deleted without their title must not reach a commit.
        SQLTransaction1->rollbackQuietly();
        if (e.isLockConflict()) {
            // Met another user's change: when it was the entry's delete, now
            // committed, the entry is gone; when it was a close, the refusal
            // names the account.
            try {
                FbTransaction latest(IBConnection1);
                latest.setIsolation(FbTransaction::Isolation::ReadCommitted);
                QString closedRefusal;
                bool gone = false;
                {
                    FbQuery query(IBConnection1, &latest);
                    gone = !entryRowsExist(&query, EntryID);
                    if (!gone)
                        closedRefusal = closedAccountsRefusal(&query, EntryID);
                }
                latest.commit();
                if (gone)
                    LastError = EntryGoneText();
                else if (!closedRefusal.isEmpty())
                    LastError = closedRefusal + QLatin1Char('\n') + LastError;
            } catch (const std::exception&) {
            }
        }
        return false;
    } catch (const std::exception& e) {
        LastError = DeleteFailureText(e);
        firstTime->close();
        // Lines deleted without their title must not reach a commit.
        SQLTransaction1->rollbackQuietly();
        return false;
    }
}

double TdmData::GetEntryCredit(int EntryID)
{
    sqGeneral->close();
    sqGeneral->clearParams();
    const int decimals = PostingAmountDecimals();
    sqGeneral->setSql(QStringLiteral("select ") + Money::SumUnitsSql(QStringLiteral("Credit"), decimals)
                      + QStringLiteral(" from Trans where EntryID = :EntryID"));
    sqGeneral->setParam(QStringLiteral("EntryID"), EntryID);
    sqGeneral->open();
    const double result = sqGeneral->isEmpty() ? -1.0
                          : sqGeneral->field(0).isNull() ? 0.0
                          : Money::UnitsToAmount(sqGeneral->field(0).asInt64(), decimals);
    sqGeneral->close();
    return result;
}

bool TdmData::GetEntryTitle(int EntryID, QString& Title, int& Num, QString& ManualID,
                            double& TransValue)
{
    Title.clear();
    Num = -1;
    ManualID.clear();
    TransValue = 0;
    try {
        if (!tableExists(sqGeneral, QStringLiteral("TransTitles")))
            return false;
        const bool hasNum = fieldExists(sqGeneral, QStringLiteral("Num"), QStringLiteral("TransTitles"));
        const bool hasManualID =
            fieldExists(sqGeneral, QStringLiteral("ManualID"), QStringLiteral("TransTitles"));
        sqGeneral->close();
        sqGeneral->clearParams();
        sqGeneral->setSql(QStringLiteral("select * from TransTitles where EntryID = :EntryID"));
        sqGeneral->setParam(QStringLiteral("EntryID"), EntryID);
        sqGeneral->open();
        bool found = false;
        if (!sqGeneral->isEmpty()) {
            Title = sqGeneral->field(QStringLiteral("Title")).asString();
            if (hasNum && !sqGeneral->field(QStringLiteral("Num")).isNull())
                Num = sqGeneral->field(QStringLiteral("Num")).asInteger();
            if (hasManualID)
                ManualID = sqGeneral->field(QStringLiteral("ManualID")).asString();
            TransValue = sqGeneral->field(QStringLiteral("TransValue")).asDouble();
            found = true;
        }
        sqGeneral->close();
        return found;
    } catch (...) {
        Title.clear();
        sqGeneral->close();
        return false;
    }
}

bool TdmData::GetEntryTimes(int EntryID, QDateTime& TransTime, QDateTime& InsertionTime)
{
    sqGeneral->close();
    sqGeneral->clearParams();
    sqGeneral->setSql(QStringLiteral(
        "select first 1 TransTime, InsertionTime from Trans where EntryID = :EntryID"));
    sqGeneral->setParam(QStringLiteral("EntryID"), EntryID);
    sqGeneral->open();
    const bool found = !sqGeneral->isEmpty();
    if (found) {
        TransTime = sqGeneral->field(0).asDateTime();
        InsertionTime = sqGeneral->field(1).asDateTime();
    }
    sqGeneral->close();
    return found;
}

// The given column of the first line of an entry; false when the entry has
// no line or the read fails (then with LastError).
bool TdmData::firstEntryLineValue(int EntryID, const QString& Column, QVariant& Value)
{
    try {
        sqGeneral->close();
        sqGeneral->clearParams();
        sqGeneral->setSql(QStringLiteral("select first 1 ") + Column
                          + QStringLiteral(" from Trans where EntryID = :EntryID"));
        sqGeneral->setParam(QStringLiteral("EntryID"), EntryID);
        sqGeneral->open();
        const bool found = !sqGeneral->isEmpty();
        if (found)
            Value = sqGeneral->field(0).value();
        sqGeneral->close();
        return found;
    } catch (const std::exception& e) {
        LastError = ExceptionText(e);
        sqGeneral->close();
        return false;
    }
}

bool TdmData::GetEntryDetails(int EntryID, QString& Details)
{
    QVariant v;
    if (!firstEntryLineValue(EntryID, QStringLiteral("Details"), v))
        return false;
    Details = v.toString();
    return true;
}

bool TdmData::GetEntryTransType(int EntryID, int& TransType)
{
    QVariant v;
    if (!firstEntryLineValue(EntryID, QStringLiteral("TransType"), v))
        return false;
    TransType = v.toInt();
    return true;
}

QString TdmData::GetEntryUserName(int EntryID)
{
    try {
        sqGeneral->close();
        sqGeneral->clearParams();
        sqGeneral->setSql(QStringLiteral("select first 1 UserName from Trans where EntryID = :EntryID"));
        sqGeneral->setParam(QStringLiteral("EntryID"), EntryID);
        sqGeneral->open();
        const QString result = sqGeneral->isEmpty() ? QString() : sqGeneral->field(0).asString();
        sqGeneral->close();
        return result;
    } catch (const std::exception& e) {
        LastError = ExceptionText(e);
        sqGeneral->close();
        return QString();
    }
}

// ---- end of journal posting protocol ----

/*
 * Finds the records that name an account and puts foreign key failures into the user's words. The
 * Holders table drives both sides: Read builds its existence tests from it, and AccountKeys
 * derives one constraint per column, whose name leads back to the same Kind when the database
 * refuses. Read looks up which columns exist, runs one test statement in two transactions and
 * merges the answers into a Held, which RefusalText words. The refusal functions start from a
 * caught exception instead, pick the key's name out of its message and decide which side of the
 * key refused.
 */
#include "AccountHolders.h"

#include "FbError.h"
#include "FbQuery.h"
#include "FbTransaction.h"
#include "ParamList.h"
#include "Schema.h"

#include <QHash>
#include <QRegularExpression>
#include <QSet>

namespace AccountHolders {

namespace {

// A table whose columns name accounts, and what a refusal calls its rows.
struct Holder
{
    const char* Table;
    QList<const char*> Columns;
    const char16_t* Kind;
};

// The order here is the order of the kinds in a refusal and of the keys in AccountKeys. Names are
// upper case because they are compared exactly with the catalogue's names and with the key names
// taken from error messages. A row added here gets both the check before a delete and a key
// definition.
const Holder Holders[] = {
    {"CHEQUES", {"DEBITACCID", "CREDITACCID"}, u"شيكات"},
    {"BANKS", {"ACCOUNTID", "ORIGACCOUNTID", "RECEIVEDACCOUNTID", "LOCALACCOUNTID"}, u"بنوك"},
    {"VOUCHERS", {"ACCOUNTID"}, u"سندات"},
    {"TRANSREQUESTS", {"DEBITACCID", "CREDITACCID"}, u"طلبات قيود"},
    {"STOCKS", {"DEBITACCID", "CREDITACCID"}, u"مخازن"},
    {"STOCKBATCHES", {"DEBITACCID", "CREDITACCID", "TAXACCID"}, u"حركات مخزنية"},
    {"CLIENTS", {"ACCOUNTID"}, u"عملاء"},
    {"CLIENTGROUPS", {"BRANCHACCOUNTID"}, u"مجموعات عملاء"},
    {"PROCITEMS", {"DEBITACCID", "CREDITACCID"}, u"تعريفات إجراءات"},
    {"PROCITEMSHISTORY", {"DEBITACCID", "CREDITACCID"}, u"إجراءات منفذة"},
    {"INSTALLMENTPARTS", {"DEBITACCID", "CREDITACCID"}, u"أقساط"},
    {"ENTRYFORMS", {"DEBITACCID", "CREDITACCID"}, u"قوالب قيود"},
    {"REPORTACCOUNTS", {"ACCOUNTID"}, u"قوالب تقارير"},
    {"USERS", {"CASHACCID"}, u"صناديق المستخدمين"},
    {"CONFIG",
     {"SALESACCOUNTID", "CASHACCOUNTID", "RECCHEQUESACCID", "ORIGCHEQUESACCID", "PURCHASEACCOUNTID", "TAXACCOUNTID"},
     u"إعدادات النظام"},
};

// Must equal the Kind of the CONFIG row above: Read keeps only kinds it finds in Holders, so a
// different text would drop out of the result.
const QString SettingsKind = QString::fromUtf16(u"إعدادات النظام");
const QString LinesKind = QStringLiteral("قيود محاسبية");
const QString Start = QStringLiteral("لا يُمكن حذف الحساب، فهو مستخدم في: ");

// The account ids the settings keep in their parameter list.
const char* const SettingsParams[] = {"PurchaseAccountID", "TaxAccountID"};

// The columns of the holders' tables that the database has, as
// "TABLE.COLUMN".
QSet<QString> existingColumns(FbQuery* Query)
{
    QStringList tables;
    for (const Holder& h : Holders)
        tables << QStringLiteral("'%1'").arg(QLatin1String(h.Table));
    Query->close();
    Query->clearParams();
    // The catalogue pads names with blanks, hence the trim. All columns of these tables come back,
    // not just those listed in Holders, and readView relies on that when it looks for
    // CONFIG.PARAMLIST.
    Query->setSql(QStringLiteral("select trim(rdb$relation_name), trim(rdb$field_name) from RDB$RELATION_FIELDS "
                                 "where rdb$relation_name in (%1)")
                      .arg(tables.join(QLatin1Char(','))));
    Query->open();
    QSet<QString> columns;
    for (Query->first(); !Query->eof(); Query->next())
        columns.insert(Query->field(0).asString() + QLatin1Char('.') + Query->field(1).asString());
    Query->close();
    return columns;
}

// One transaction's view: adds what names the account to What.
void readView(FbQuery* Query, const QSet<QString>& Columns, int AccountID, int GoingClientID, Held& What)
{
    // One test per column, so that each may use its column's index; the
    // statement is made of the fixed names above only.
    QStringList tests{
        QStringLiteral("iif(exists(select 1 from Accounts where ParentAccountID = :ID), 1, 0)"),
        QStringLiteral("iif(exists(select 1 from Trans where AccountID = :ID), 1, 0)"),
    };
    // Runs in step with the tests added below. The first two result fields are the accounts below
    // and the journal lines, so field i + 2 answers for asked[i].
    QList<const Holder*> asked;
    for (const Holder& h : Holders) {
        QStringList any;
        for (const char* column : h.Columns) {
            const QString table = QLatin1String(h.Table);
            // A statement that names a column the database lacks would fail as a whole, so such a
            // column is left out.
            if (!Columns.contains(table + QLatin1Char('.') + QLatin1String(column)))
                continue;
            QString test = QStringLiteral("exists(select 1 from %1 where %2 = :ID").arg(table, QLatin1String(column));
            // "is distinct from" also holds for a NULL ClientID, where "<>" would give NULL and
            // the row would not count.
            if (table == QLatin1String("CLIENTS"))
                test += QStringLiteral(" and ClientID is distinct from :Going");
            any << test + QLatin1Char(')');
        }
        // With no column left there is nothing to put inside iif, and the holder must stay out of
        // asked too, or the field positions would shift.
        if (any.isEmpty())
            continue;
        // One result per holder, however many columns it has: for CHEQUES the test is true when
        // either DEBITACCID or CREDITACCID names the account.
        tests << QStringLiteral("iif(%1, 1, 0)").arg(any.join(QStringLiteral(" or ")));
        asked << &h;
    }
    Query->close();
    Query->clearParams();
    // RDB$DATABASE holds exactly one row, so the statement returns one row of flags.
    Query->setSql(QStringLiteral("select ") + tests.join(QStringLiteral(", ")) + QStringLiteral(" from RDB$DATABASE"));
    Query->setParam(QStringLiteral("ID"), AccountID);
    // The statement contains :Going only when the CLIENTS test was added, so it is set under the
    // same condition.
    if (Columns.contains(QStringLiteral("CLIENTS.ACCOUNTID")))
        Query->setParam(QStringLiteral("Going"), GoingClientID);
    Query->open();
    // Read passes the same What for both views, so a flag found by the first must survive a
    // negative answer from the second.
    What.Children = What.Children || Query->field(0).asInteger() == 1;
    What.Lines = What.Lines || Query->field(1).asInteger() == 1;
    for (qsizetype i = 0; i < asked.size(); ++i) {
        const QString kind = QString::fromUtf16(asked.at(i)->Kind);
        if (Query->field(int(i) + 2).asInteger() == 1 && !What.Kinds.contains(kind))
            What.Kinds << kind;
    }
    Query->close();

    // The settings' parameter list.
    if (!Columns.contains(QStringLiteral("CONFIG.PARAMLIST")) || What.Kinds.contains(SettingsKind))
        return;
    Query->setSql(QStringLiteral("select ParamList from Config"));
    Query->open();
    for (Query->first(); !Query->eof(); Query->next()) {
        const ParamList params = ParamList::fromCommaText(Query->field(0).asString());
        for (const char* name : SettingsParams) {
            bool ok = false;
            // A missing or non-numeric entry leaves ok false and names no account.
            const int id = params.value(QLatin1String(name)).trimmed().toInt(&ok);
            if (ok && id == AccountID && !What.Kinds.contains(SettingsKind))
                What.Kinds << SettingsKind;
        }
    }
    Query->close();
}

// The engine's codes of a foreign key's refusal: the key's own, and the
// line that says which side refused.
constexpr long IscForeignKey = 335544466L;             // isc_foreign_key
constexpr long IscKeyTargetMissing = 335544838L;       // isc_foreign_key_target_doesnt_exist
constexpr long IscKeyReferencesPresent = 335544839L;   // isc_foreign_key_references_present

// The journal lines' key, made with the lines, and the cheques' key to
// their bank.
const QString LinesKey = QString::fromLatin1(Schema::LinesAccountKey);
const QString ChequesBankKey = QStringLiteral("FK_CHEQUES_1");

// KeyRefusal puts the kind of the record being saved in place of %1.
const QString AccountGoneText =
    QStringLiteral("لا يُمكن الحفظ في %1: أحد الحسابات المختارة غير موجود أو يحذفه مستخدم آخر، الرجاء تحديث البيانات");
const QString BankHeldText = QStringLiteral("لا يُمكن حذف البنك، فهو مستخدم في: شيكات");
const QString BankGoneText =
    QStringLiteral("لا يُمكن حفظ الشيك: البنك المختار غير موجود أو يحذفه مستخدم آخر، الرجاء تحديث البيانات");
// The chains' key: an account below a branch copies its branch's chain.
const QString ChainsKey = QStringLiteral("ACCOUNTCHAINS_COPY_FK");
const QString BranchHeldText = QStringLiteral("لايُمكن حذف فرع له حسابات أو فروع");
const QString BranchGoneText =
    QStringLiteral("لا يُمكن حفظ الحساب: الفرع المختار غير موجود أو يحذفه مستخدم آخر، الرجاء تحديث البيانات");
const QString OtherKeyText =
    QStringLiteral("لا يُمكن الحفظ: البيانات مرتبطة بسجلات أخرى، أو تسمي سجلاً غير موجود");

// The kind of record each key holds, by the key's name.
const QHash<QString, QString>& kindsByKey()
{
    // Built once, on first use. The journal lines have no row in Holders, so their key is added by
    // hand; callers that treat lines differently have to test for LinesKey themselves.
    static const QHash<QString, QString> kinds = [] {
        QHash<QString, QString> k;
        for (const AccountKey& key : AccountKeys())
            k.insert(key.Constraint, key.Kind);
        k.insert(LinesKey, LinesKind);
        return k;
    }();
    return kinds;
}

// The name of the key that refused, from the engine's text (its name in
// double quotes); empty when the failure is not a foreign key's.
QString refusingKey(const std::exception& e)
{
    const auto* fb = dynamic_cast<const FbError*>(&e);
    if (!fb || !fb->hasCode(IscForeignKey))
        return QString();
    static const QRegularExpression quoted(QStringLiteral("\"([A-Za-z0-9_$]+)\""));
    auto it = quoted.globalMatch(fb->message());
    QString first;
    while (it.hasNext()) {
        const QString name = it.next().captured(1).toUpper();
        if (first.isEmpty())
            first = name;
        // The message may quote other names as well, such as a table's, so a key known here wins
        // over whatever was quoted first.
        if (kindsByKey().contains(name) || name == ChequesBankKey || name == ChainsKey)
            return name;
    }
    // "?" stands for a foreign key failure whose message quotes no name: callers take an empty
    // result to mean that no key refused.
    return first.isEmpty() ? QStringLiteral("?") : first;
}

// True when the row to be deleted or changed is still referenced. For a foreign key failure, false
// is taken as the other side: the record being written names a row that is not there.
bool referencesPresent(const std::exception& e)
{
    const auto* fb = dynamic_cast<const FbError*>(&e);
    return fb && fb->hasCode(IscKeyReferencesPresent);
}

} // namespace

QVariant AccountOrNull(int AccountID)
{
    return AccountID > 0 ? QVariant(AccountID) : QVariant(QMetaType::fromType<int>());
}

// Text that is no number becomes 0 and so NULL, the same as a missing entry. The two names are
// taken by position and must stay in the order of the struct's fields, purchase first.
SettingsAccounts SettingsAccountsOf(const QString& ParamListText)
{
    const ParamList params = ParamList::fromCommaText(ParamListText);
    const auto column = [&params](const char* Name) {
        bool ok = false;
        const int id = params.value(QLatin1String(Name)).trimmed().toInt(&ok);
        return AccountOrNull(ok ? id : 0);
    };
    return {column(SettingsParams[0]), column(SettingsParams[1])};
}

const QList<AccountKey>& AccountKeys()
{
    static const QList<AccountKey> keys = [] {
        QList<AccountKey> k;
        for (const Holder& h : Holders)
            for (const char* column : h.Columns) {
                const QString table = QLatin1String(h.Table);
                const QString name = QLatin1String(column);
                // CHEQUES and DEBITACCID give FK_CHEQUES_DEBITACCID. refusingKey looks for this
                // very name in the engine's message, so a constraint created under another name
                // would not be recognised.
                k.append({table, name, QStringLiteral("FK_") + table + QLatin1Char('_') + name,
                          QString::fromUtf16(h.Kind)});
            }
        return k;
    }();
    return keys;
}

QString KeyStatement(const AccountKey& Key)
{
    return QStringLiteral("ALTER TABLE %1 ADD CONSTRAINT %2 FOREIGN KEY (%3) REFERENCES Accounts (AccountID)")
        .arg(Key.Table, Key.Constraint, Key.Column);
}

QString AccountDeleteRefusal(const std::exception& e)
{
    const QString key = refusingKey(e);
    // The lines' key is in kindsByKey but is turned away here, leaving it to
    // AccountLinesDeleteRefusal. A save refused for a missing account is turned away by the
    // referencesPresent test.
    if (key.isEmpty() || key == LinesKey || !referencesPresent(e) || !kindsByKey().contains(key))
        return QString();
    Held held;
    held.Kinds << kindsByKey().value(key);
    return RefusalText(held);
}

QString AccountLinesDeleteRefusal(const std::exception& e)
{
    const QString key = refusingKey(e);
    // A name outside refusingKey's known keys matches here only when it is the first one quoted in
    // the message.
    if (!referencesPresent(e)
        || (key != LinesKey && key != QLatin1String(Schema::TransViewKey) && key != QLatin1String("FK_TRANS_OPEN")))
        return QString();
    Held held;
    held.Lines = true;
    // The cast holds because referencesPresent has already found e to be an FbError.
    return RefusalText(held) + QLatin1Char('\n') + static_cast<const FbError&>(e).message();
}

QString KeyRefusal(const std::exception& e)
{
    const QString key = refusingKey(e);
    if (key.isEmpty())
        return QString();
    // The same key can fail from either side. Deleting an account that a cheque names gives the
    // "used in" sentence with the cheques' kind; saving a cheque whose account is gone gives
    // AccountGoneText with that kind.
    if (kindsByKey().contains(key)) {
        if (referencesPresent(e)) {
            Held held;
            if (key == LinesKey)
                held.Lines = true;
            else
                held.Kinds << kindsByKey().value(key);
            return RefusalText(held);
        }
        return AccountGoneText.arg(kindsByKey().value(key));
    }
    if (key == ChequesBankKey)
        return referencesPresent(e) ? BankHeldText : BankGoneText;
    if (key == ChainsKey)
        return referencesPresent(e) ? BranchHeldText : BranchGoneText;
    return OtherKeyText;
}

Held Read(FbQuery* Query, int AccountID, int GoingClientID)
{
    Held what;
    // Read once and used for both views, so both run the same tests.
    const QSet<QString> columns = existingColumns(Query);
    readView(Query, columns, AccountID, GoingClientID, what);

    FbTransaction latest(Query->connection());
    latest.setIsolation(FbTransaction::Isolation::ReadCommitted);
    try {
        // Declared inside the try block, so the query is destroyed before the transaction is
        // committed or rolled back.
        FbQuery query(Query->connection(), &latest);
        readView(&query, columns, AccountID, GoingClientID, what);
    } catch (...) {
        latest.rollbackQuietly();
        throw;
    }
    latest.commit();

    // In the order of the list above, whichever view found them.
    QStringList ordered;
    for (const Holder& h : Holders) {
        const QString kind = QString::fromUtf16(h.Kind);
        if (what.Kinds.contains(kind) && !ordered.contains(kind))
            ordered << kind;
    }
    what.Kinds = ordered;
    return what;
}

QString RefusalStart()
{
    return Start;
}

QString RefusalText(const Held& What)
{
    // Works on a copy, so What stays unchanged. Lines come first: lines and cheques together give
    // "قيود محاسبية، شيكات" after the start. Children adds nothing to the text, so a caller has to
    // look at that flag itself.
    QStringList kinds = What.Kinds;
    if (What.Lines)
        kinds.prepend(LinesKind);
    return Start + kinds.join(QStringLiteral("، "));
}

} // namespace AccountHolders

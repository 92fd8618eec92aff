/*
 * Turns the Functions text of a role into a list of lower-case names and answers permission
 * questions by looking for an exact entry in that list. The constructor normalises the role name
 * and calls LoadRights, so Rights and EntryLocked are filled before a check can run; later changes
 * in Roles or Config are seen only after LoadRights runs again. Within a module the read check
 * asks the write check, which asks the administer check, before looking for its own name.
 */
#include "TSecurityClass.h"

#include "FbQuery.h"

namespace {

// Tabs and line breaks count as well as the space, because their codes lie below 0x20; a no-break
// space (U+00A0) does not.
bool isBlank(QChar c)
{
    return c.unicode() <= 0x20;
}

// Only ASCII letters change: the database decides for the rest.
QString asciiLower(const QString& s)
{
    QString r = s;
    for (QChar& c : r)
        if (c >= QLatin1Char('A') && c <= QLatin1Char('Z'))
            c = QChar(c.unicode() + ('a' - 'A'));
    return r;
}

// For a text of blanks only, b runs up to e and the result is empty; the second loop then has
// nothing left to cut.
QString trimBlanks(const QString& s)
{
    qsizetype b = 0, e = s.size();
    while (b < e && isBlank(s[b]))
        ++b;
    while (e > b && isBlank(s[e - 1]))
        --e;
    return s.mid(b, e - b);
}

// The Functions text as the roles editor stores it: names separated by commas
// and by runs of blanks or control characters; a name in double quotes may
// hold blanks (a doubled quote inside stands for one quote). Empty names are
// dropped: they name no right.
QStringList splitNames(const QString& text)
{
    QStringList names;
    const qsizetype n = text.size();
    qsizetype i = 0;
    bool notFirst = false;
    while (i < n && isBlank(text[i]))
        ++i;
    while (i < n) {
        // At most one comma is skipped per round, and none in the first. In "a,,b" the second
        // round skips one comma, meets the other and adds nothing; the third skips that one and
        // reads b.
        if (notFirst && text[i] == QLatin1Char(','))
            ++i;
        while (i < n && isBlank(text[i]))
            ++i;
        if (i < n) {
            if (text[i] == QLatin1Char('"')) {
                QString name;
                qsizetype j = i + 1;
                while (j < n) {
                    if (text[j] == QLatin1Char('"')) {
                        // A doubled quote adds one quote and moves past both, so the name does not
                        // end there.
                        if (j + 1 < n && text[j + 1] == QLatin1Char('"')) {
                            name += QLatin1Char('"');
                            j += 2;
                            continue;
                        }
                        break;
                    }
                    name += text[j];
                    ++j;
                }
                if (!name.isEmpty())
                    names << name;
                // Steps over the closing quote. Without one, j equals n and i becomes n + 1, so
                // the i < n tests end the scan and the rest of the text is the name.
                i = j + 1;
            } else {
                qsizetype j = i;
                while (j < n && !isBlank(text[j]) && text[j] != QLatin1Char(','))
                    ++j;
                if (j > i)
                    names << text.mid(i, j - i);
                i = j;
            }
        }
        while (i < n && isBlank(text[i]))
            ++i;
        notFirst = true;
    }
    return names;
}

} // namespace

// EntryLocked starts as true, so entry counts as locked until LoadRights has read Config.
TSecurityClass::TSecurityClass(int UserID, const QString& RoleName, FbQuery* Query)
    : UserID(UserID), RoleName(asciiLower(trimBlanks(RoleName))), EntryLocked(true)
{
    LoadRights(Query);
}

TSecurityClass::~TSecurityClass() = default;

// Rights is replaced only after the first query has opened: if that throws, the previous rights
// and lock stay. A role without a row in Roles ends with no rights.
void TSecurityClass::LoadRights(FbQuery* Query)
{
    Query->close();
    Query->setSql(QStringLiteral("select Functions from Roles where lower(RoleName) = :RoleName"));
    Query->setParam(QStringLiteral("RoleName"), RoleName);
    Query->open();

    Rights.clear();
    const QString functions = Query->isEmpty() ? QString() : Query->field(0).asString();
    Rights = splitNames(asciiLower(functions));

    Query->close();
    Query->setSql(QStringLiteral("select Enabled from Config"));
    Query->open();
    const int enabled = Query->isEmpty() ? 0 : Query->field(0).asInteger();
    // Only -1 unlocks. 0, 1 and an empty Config table all leave entry locked.
    EntryLocked = enabled != -1;
    Query->close();
}

bool TSecurityClass::Has(const char* Name) const
{
    // Whole entries only: "accadm" is not "acc". The entries are already
    // lower case in ASCII; an exact comparison keeps Unicode case folding
    // (the long s, the Kelvin sign) from turning another name into a right.
    return Rights.contains(QLatin1String(Name), Qt::CaseSensitive);
}

// Parameters are cleared before and after, so no old binding reaches this statement and UserID is
// not left behind in the caller's query.
QString TSecurityClass::RoleOf(int UserID, FbQuery* Query)
{
    Query->close();
    Query->clearParams();
    Query->setSql(QStringLiteral("select Role from Users where UserID = :UserID"));
    Query->setParam(QStringLiteral("UserID"), UserID);
    Query->open();
    const QString role = Query->isEmpty() ? QString() : Query->field(0).asString();
    Query->close();
    Query->clearParams();
    return role;
}

bool TSecurityClass::IsSysAdm() const { return Has("sysadm"); }

bool TSecurityClass::IsAccAdm() const { return Has("accadm"); }
// With "accadm" alone all three accounting checks pass; with "acc" alone this one and CanReadAcc
// pass, but not IsAccAdm. The module groups below follow the same pattern.
bool TSecurityClass::CanUseAcc() const { return IsAccAdm() || Has("acc"); }
bool TSecurityClass::CanReadAcc() const { return CanUseAcc() || Has("accrdr"); }

bool TSecurityClass::IsChqAdm() const { return Has("chqadm"); }
bool TSecurityClass::CanUseChq() const { return IsChqAdm() || Has("chq"); }
bool TSecurityClass::CanReadChq() const { return CanUseChq() || Has("chqrdr"); }

bool TSecurityClass::IsStkAdm() const { return Has("stkadm"); }
bool TSecurityClass::CanUseStk() const { return IsStkAdm() || Has("stk"); }
bool TSecurityClass::CanReadStk() const { return CanUseStk() || Has("stkrdr"); }

bool TSecurityClass::IsSalAdm() const { return Has("saladm"); }
bool TSecurityClass::CanUseSal() const { return IsSalAdm() || Has("sal"); }
bool TSecurityClass::CanReadSal() const { return CanUseSal() || Has("salrdr"); }

bool TSecurityClass::IsDocAdm() const { return Has("docadm"); }
bool TSecurityClass::CanUseDoc() const { return IsDocAdm() || Has("doc"); }
bool TSecurityClass::CanReadDoc() const { return CanUseDoc() || Has("docrdr"); }

bool TSecurityClass::IsProcAdm() const { return Has("procadm"); }
bool TSecurityClass::CanUseProc() const { return IsProcAdm() || Has("proc"); }
bool TSecurityClass::CanReadProc() const { return CanUseProc() || Has("procrdr"); }

bool TSecurityClass::IsClientAdm() const { return Has("clientadm"); }
bool TSecurityClass::CanUseClient() const { return IsClientAdm() || Has("client"); }
bool TSecurityClass::CanReadClient() const { return CanUseClient() || Has("clientrdr"); }

bool TSecurityClass::IsVoucherAdm() const { return Has("voucheradm"); }
bool TSecurityClass::CanUseVoucher() const { return IsVoucherAdm() || Has("voucher"); }
bool TSecurityClass::CanReadVoucher() const { return CanUseVoucher() || Has("voucherrdr"); }

// The lock outranks the right: even a role with "accadm" gets false while EntryLocked is set.
bool TSecurityClass::CanEditAccounts() const { return !EntryLocked && CanUseAcc(); }

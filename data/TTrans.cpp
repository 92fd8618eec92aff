#include "TTrans.h"

#include "ColumnLengths.h"
#include "TextCut.h"

#include "ErrorText.h"
#include "FbQuery.h"
#include "FbTransaction.h"
#include "Money.h"
#include "PostingOptions.h"
#include "RecordQuery.h"
#include "TdmData.h"

#include <exception>

namespace {

const QString NoTitle = QStringLiteral("القيد غير موجود");
const QString ReversedPrefix = QStringLiteral("عكس: ");
const QString NoLines = QStringLiteral("لاتوجد مدخلات في القيد");

// The details of a reversing line: the prefix, then as much of the source's
// details as the column still holds.
QString reversedDetails(const QString& Details)
{
    return LeftWholeCharacters(ReversedPrefix + Details, ColumnLengths::LineDetails);
}

} // namespace

TTrans::TTrans(FbConnection* Connection, FbTransaction* Transaction)
    : TDataClass(Connection, Transaction)
{
}

bool TTrans::GetTransTitle(int EntryID, TTransTitleInfo& Info)
{
    return CloseOnFailure(*Query, LastError, false, [&] {
        StartStatement(*Query, QStringLiteral(
            "select tt.Title, tt.Num, tt.ManualID, tt.UserID, tt.GroupID, tt.TransTime, "
            "tt.InsertionTime, tt.TransType, tt.TransValue, u.Login "
            "from TransTitles tt inner join Users u on u.UserID = tt.UserID "
            "where tt.EntryID = :EntryID"));
        Query->setParam(QStringLiteral("EntryID"), EntryID);
        Query->open();
        if (Query->isEmpty()) {
            Query->close();
            LastError = NoTitle;
            return false;
        }
        Info.EntryID = EntryID;
        Info.Title = Query->field(QStringLiteral("Title")).asString();
        Info.Num = Query->field(QStringLiteral("Num")).asInteger();
        Info.ManualID = Query->field(QStringLiteral("ManualID")).asString();
        Info.UserID = Query->field(QStringLiteral("UserID")).asInteger();
        Info.GroupID = Query->field(QStringLiteral("GroupID")).asInteger();
        Info.TransTime = Query->field(QStringLiteral("TransTime")).asDateTime();
        Info.InsertionTime = Query->field(QStringLiteral("InsertionTime")).asDateTime();
        Info.TransType = Query->field(QStringLiteral("TransType")).asInteger();
        Info.TransValue = Query->field(QStringLiteral("TransValue")).asDouble();
        Info.Login = Query->field(QStringLiteral("Login")).asString();
        Query->close();
        return true;
    });
}

bool TTrans::GetTransParts(int EntryID, TTransParts& Parts)
{
    return CloseOnFailure(*Query, LastError, false, [&] {
        // TransID keeps lines of equal debit in the order they were written.
        StartStatement(*Query, QStringLiteral(
            "select TransID, TransTime, AccountID, Debit, Credit, Details, UserName, TransType, "
            "InsertionTime from Trans where EntryID = :EntryID order by Debit desc, TransID"));
        Query->setParam(QStringLiteral("EntryID"), EntryID);
        Query->open();
        Parts.clear();
        Parts.reserve(Query->recordCount());
        for (Query->first(); !Query->eof(); Query->next()) {
            TTransPart p;
            p.TransID = Query->field(0).asInteger();
            p.EntryID = EntryID;
            p.TransTime = Query->field(1).asDateTime();
            p.AccountID = Query->field(2).asInteger();
            p.Debit = Query->field(3).asDouble();
            p.Credit = Query->field(4).asDouble();
            p.Details = Query->field(5).asString();
            p.UserName = Query->field(6).asString();
            p.TransType = qint16(Query->field(7).asInteger());
            p.InsertionTime = Query->field(8).asDateTime();
            Parts.append(p);
        }
        Query->close();
        return true;
    });
}

bool TTrans::ReverseEntry(int EntryID, const QString& Title, bool Commit)
{
    try {
        TTransTitleInfo info;
        TTransParts parts;
        // A source that is gone (or has no line left) is refused before an
        // entry or voucher number is drawn; what the reads began ends here.
        const bool read = GetTransTitle(EntryID, info) && GetTransParts(EntryID, parts);
        if (read && parts.isEmpty())
            LastError = NoLines;
        else if (!read && LastError == NoTitle)
            LastError = TdmData::EntryGoneText();
        if (!read || parts.isEmpty()) {
            dmData->SQLTransaction1->rollbackQuietly();
            return false;
        }

        // Each step rolls the shared transaction back when it fails: stop
        // there, so that no part of the reversal is left for a later commit.
        const int newID = dmData->GetNewEntryID();
        if (newID == -1) {
            LastError = dmData->LastError;
            return false;
        }
        // The entry's amount: the exact sum of the stored debits, in units.
        const int decimals = PostingAmountDecimals();
        qint64 totalUnits = 0;
        for (auto it = parts.crbegin(); it != parts.crend(); ++it) {
            Money::Add(totalUnits, Money::StoredUnits(it->Debit, decimals));
            if (!dmData->AddTrans(it->AccountID, newID, it->TransType, reversedDetails(it->Details),
                                  it->Debit, it->Credit, QDateTime())) {
                LastError = dmData->LastError;
                return false;
            }
        }
        // The source's group as it reads (a title without one reads as 0).
        if (!dmData->AddTransTitle(newID, info.GroupID, Title, info.TransType, 0,
                                   Money::UnitsToAmount(totalUnits, decimals), QDateTime(),
                                   QString())) {
            LastError = dmData->LastError;
            return false;
        }
        if (!dmData->CheckEntry(newID, Commit)) {
            LastError = dmData->LastError;
            return false;
        }
        return true;
    } catch (const std::exception& e) {
        LastError = ExceptionText(e);
        dmData->SQLTransaction1->rollbackQuietly();
        return false;
    }
}

bool TTrans::UpdateEntryText(int EntryID, const QString& Text)
{
    try {
        StartStatement(*Query, QStringLiteral("update TransTitles set Title = :Title where EntryID = :EntryID"));
        Query->setParam(QStringLiteral("Title"), Text);
        Query->setParam(QStringLiteral("EntryID"), EntryID);
        Query->execSql();
        if (Query->rowsAffected() == 0) {
            // Deleted by another user meanwhile.
            LastError = TdmData::EntryGoneText();
            Transaction->rollbackQuietly();
            return false;
        }
        Query->clearParams();
        Query->setSql(QStringLiteral("update Trans set Details = :Details where EntryID = :EntryID"));
        Query->setParam(QStringLiteral("Details"), Text);
        Query->setParam(QStringLiteral("EntryID"), EntryID);
        Query->execSql();
        Transaction->commit();
        return true;
    } catch (const std::exception& e) {
        LastError = ExceptionText(e);
        Query->close();
        // A title changed without its lines must not reach a later commit.
        Transaction->rollbackQuietly();
        // Another user's delete, committed since this unit of work began,
        // meets the change as a conflict.
        if (IsLockConflict(e) && dmData->EntryDeletedMeanwhile(EntryID))
            LastError = TdmData::EntryGoneText();
        return false;
    }
}

#include "EntryPosting.h"

#include "ErrorText.h"
#include "FbTransaction.h"
#include "TAccount.h"
#include "TdmData.h"

#include <QHash>

#include <cmath>
#include <exception>
#include <utility>

namespace EntryPosting {

namespace {

constexpr int ManualEntryType = 1;

Result fail(Step Failed, const QString& Error, int EntryID)
{
    // Whatever the failing step left pending must not wait for somebody
    // else's commit.
    dmData->SQLTransaction1->rollbackQuietly();
    return Result{Failed, Error, EntryID};
}

// The entry check's rule, asked before anything is written or numbered: no
// account may stand on both sides (both of its sums round to a whole amount
// other than 0). The refusal in the entry check's words; empty when none.
QString bothSidesRefusal(const QList<Line>& Lines)
{
    QList<int> order;
    QHash<int, std::pair<double, double>> sums;
    for (const Line& line : Lines) {
        auto it = sums.find(line.AccountID);
        if (it == sums.end()) {
            order.append(line.AccountID);
            it = sums.insert(line.AccountID, {0, 0});
        }
        it->first += line.Debit;
        it->second += line.Credit;
    }
    for (int accountID : std::as_const(order)) {
        const auto [debit, credit] = sums.value(accountID);
        if (std::nearbyint(debit) != 0 && std::nearbyint(credit) != 0)
            return QStringLiteral("الحساب : ") + (dmData->Account ? dmData->Account->GetAccountName(accountID) : QString())
                   + QStringLiteral(" موجود في الطرف الدائن والطرف المدين");
    }
    return QString();
}

} // namespace

Result Post(const Entry& E)
{
    int entryID = E.EntryID;
    // Refused before an entry or voucher number is drawn.
    const QString refusal = bothSidesRefusal(E.Lines);
    if (!refusal.isEmpty())
        return Result{Step::Check, refusal, entryID};
    try {
        int documentID = E.DocumentID;
        if (!E.DocumentFile.isEmpty()) {
            documentID = dmData->AddDocument(E.DocumentTitle, E.DocumentFile, E.GroupID, -1);
            if (documentID == -1)
                return fail(Step::Document, dmData->LastError, entryID);
        }
        const bool modify = E.EntryID != -1;
        if (!modify) {
            entryID = dmData->GetNewEntryID();
            if (entryID == -1)
                return fail(Step::EntryNumber, dmData->LastError, entryID);
        }
        if (documentID != -1 && !dmData->LinkEntryDocument(entryID, documentID))
            return fail(Step::Link, dmData->LastError, entryID);
        if (modify) {
            // An entry deleted meanwhile must not come back.
            QDateTime transTime, insertionTime;
            if (!dmData->GetEntryTimes(entryID, transTime, insertionTime))
                return fail(Step::Gone, QString(), entryID);
            // Deleted by another user since this unit of work began: the
            // delete meets it and says so.
            if (!dmData->DeleteEntry(entryID))
                return fail(dmData->LastError == TdmData::EntryGoneText() ? Step::Gone : Step::DeleteOld,
                            dmData->LastError, entryID);
        }
        QList<TdmData::PostingLine> lines;
        lines.reserve(E.Lines.size());
        for (const Line& line : E.Lines)
            lines.append({line.AccountID, ManualEntryType, line.Details, line.Credit, line.Debit, E.Time});
        if (!dmData->AddTransLines(entryID, lines))
            return fail(Step::Line, dmData->LastError, entryID);
        if (!dmData->AddTransTitle(entryID, E.GroupID, E.Title, ManualEntryType, E.Num, E.TransValue, E.Time,
                                   E.ManualID))
            return fail(Step::Title, dmData->LastError, entryID);
        if (!dmData->CheckEntry(entryID, true))
            return fail(Step::Check, dmData->LastError, entryID);
    } catch (const std::exception& e) {
        return fail(Step::Exception, ExceptionText(e), entryID);
    }
    return Result{Step::None, QString(), entryID};
}

} // namespace EntryPosting

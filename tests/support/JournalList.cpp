/*
 * Reads the entry numbers off a journal window that lives only for the call.
 */
#include "JournalList.h"

#include "TfmTransactions.h"

#include <QTableWidget>

QList<int> JournalEntryIDs()
{
    TfmTransactions journal;
    journal.bbLastClick();
    QList<int> ids;
    for (int r = 0; r < journal.StringGrid1->rowCount(); ++r) {
        // Rows without an item there are passed over.
        if (const QTableWidgetItem* item = journal.StringGrid1->item(r, TfmTransactions::ColEntryID))
            ids << item->text().toInt();
    }
    return ids;
}

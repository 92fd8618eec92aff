/*
 * Finds clients by number or text for the procedure windows and lets the user pick one of several.
 * Open leaves its last result open in the caller's query, even when it is empty, and Pick shows
 * such an open query in the picker. Each statement carries TClient's visibility condition, whose
 * parameters are set again after every setSql.
 */
#include "ProcClientSearch.h"

#include "FbQuery.h"
#include "TClient.h"
#include "TfmMain.h"
#include "TfmSelectClient.h"
#include "WholeID.h"

namespace ProcClientSearch {

void Open(FbQuery* Query, const QString& Text)
{
    Query->close();
    Query->clearParams();
    // Only the clients the user may see are found.
    const auto seen = TClient::SeenClientsParams();
    const QString select = QStringLiteral("select c.* from Clients c where ");
    const QString seenToo = QStringLiteral(" and ") + TClient::SeenClientsSql();
    int id = 0;
    // A number is looked up as an id only: when no visible client has it, the result stays empty
    // and the names are not tried.
    if (ReadWholeID(Text, id)) {
        Query->setSql(select + QStringLiteral("c.ClientID = :ClientID") + seenToo);
        Query->setParams(seen);
        Query->setParam(QStringLiteral("ClientID"), id);
        Query->open();
        return;
    }
    Query->setSql(select + QStringLiteral("c.ClientName starting with :Text") + seenToo
                  + QStringLiteral(" order by c.ClientID"));
    Query->setParams(seen);
    Query->setParam(QStringLiteral("Text"), Text);
    Query->open();
    if (!Query->isEmpty())
        return;
    Query->close();
    // The brackets hold the alternatives together; without them the visibility condition would
    // bind to the Notes test alone.
    Query->setSql(select + QStringLiteral(
        "(c.ClientName containing :Text or c.Address containing :Text or c.Phone1 "
        "containing :Text or c.Phone2 containing :Text or c.Notes containing :Text)") + seenToo
                  + QStringLiteral(" order by c.ClientID"));
    Query->setParams(seen);
    Query->setParam(QStringLiteral("Text"), Text);
    Query->open();
}

bool Pick(QWidget* Parent, FbQuery* Query, int& ClientID, QString& Line)
{
    fmSelectClient = TfmSelectClient::CreateForQuery(Query, Parent);
    const bool chosen = fmSelectClient->exec() == QDialog::Accepted && fmSelectClient->SelectedClientID > 0;
    if (chosen) {
        // The outputs are written only on a choice, so a cancel leaves the caller's values as they
        // were.
        ClientID = fmSelectClient->SelectedClientID;
        Line = fmSelectClient->SelectedText;
    }
    delete fmSelectClient;
    fmSelectClient = nullptr;
    return chosen;
}

QString ClientLine(int ClientID, const QString& ClientName)
{
    return QStringLiteral("(%1) ").arg(ClientID) + ClientName;
}

} // namespace ProcClientSearch

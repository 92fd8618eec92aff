#include "ProcClientSearch.h"

#include "FbQuery.h"
#include "TfmMain.h"
#include "TfmSelectClient.h"
#include "WholeID.h"

namespace ProcClientSearch {

void Open(FbQuery* Query, const QString& Text)
{
    Query->close();
    Query->clearParams();
    int id = 0;
    if (ReadWholeID(Text, id)) {
        Query->setSql(QStringLiteral("select * from Clients where ClientID = :ClientID"));
        Query->setParam(QStringLiteral("ClientID"), id);
        Query->open();
        return;
    }
    Query->setSql(QStringLiteral("select * from Clients where ClientName starting with :Text order by ClientID"));
    Query->setParam(QStringLiteral("Text"), Text);
    Query->open();
    if (!Query->isEmpty())
        return;
    Query->close();
    Query->setSql(QStringLiteral(
        "select * from Clients where ClientName containing :Text or Address containing :Text or Phone1 "
        "containing :Text or Phone2 containing :Text or Notes containing :Text order by ClientID"));
    Query->setParam(QStringLiteral("Text"), Text);
    Query->open();
}

bool Pick(QWidget* Parent, FbQuery* Query, int& ClientID, QString& Line)
{
    fmSelectClient = TfmSelectClient::CreateForQuery(Query, Parent);
    const bool chosen = fmSelectClient->exec() == QDialog::Accepted && fmSelectClient->SelectedClientID > 0;
    if (chosen) {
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

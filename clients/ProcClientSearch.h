#pragma once

#include <QString>

class FbQuery;
class QWidget;

// The client search of the procedure windows, on an open query of Clients
// rows: a whole number that fits an id looks up that ClientID; any other
// text the clients whose name starts with it, and when there is none those
// whose name, address, phones or notes contain it. The text is compared
// literally ("%" and "_" match themselves) and reaches the database only as
// a parameter. Errors pass to the caller.
namespace ProcClientSearch {

void Open(FbQuery* Query, const QString& Text);
// Several clients in the open query: the client picker over them. True with
// the chosen client's id and line; False when the picker is cancelled or no
// line is chosen. The query is closed.
bool Pick(QWidget* Parent, FbQuery* Query, int& ClientID, QString& Line);
// The line a client is shown by: "(" + ClientID + ") " + ClientName.
QString ClientLine(int ClientID, const QString& ClientName);

} // namespace ProcClientSearch

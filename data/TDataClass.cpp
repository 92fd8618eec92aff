/*
 * Draws new keys from database generators through one query object that is created with the
 * instance and closed and deleted with it.
 */
#include "TDataClass.h"

#include "FbConnection.h"
#include "FbError.h"
#include "FbQuery.h"

#include <QRegularExpression>

TDataClass::TDataClass(FbConnection* connection, FbTransaction* transaction)
    : Connection(connection),
      Query(new FbQuery(connection, transaction)),
      Transaction(transaction)
{
}

TDataClass::~TDataClass()
{
    Query->close();
    delete Query;
}

int TDataClass::GetNewID(const QString& GeneratorName)
{
    // Generator names are identifiers of the program; anything else would
    // change the statement.
    static const QRegularExpression ident(QStringLiteral("^[A-Za-z][A-Za-z0-9_$]{0,62}$"));
    // The name becomes part of the SQL text, so it is checked first: "GEN_1" passes, while "1GEN"
    // or an empty name returns -1 before any query runs.
    if (!ident.match(GeneratorName).hasMatch()) {
        LastError = QStringLiteral("اسم مولد غير صالح: ") + GeneratorName;
        return -1;
    }
    try {
        Query->close();
        Query->setSql(QStringLiteral("select GEN_ID(") + GeneratorName + QStringLiteral(", 1) from RDB$Database"));
        Query->open();
        // Firebird does not undo GEN_ID on a rollback, so the numbers can have gaps.
        const int id = Query->field(0).asInteger();
        Query->close();
        return id;
    } catch (const std::exception& e) {
        LastError = QString::fromUtf8(e.what());
        return -1;
    }
}

#pragma once

#include "FbQuery.h"

#include <QObject>

#include <functional>

// Calls Changed, in Context, whenever Query is opened or closed or gains or
// loses rows: for controls that depend on whether a list holds anything.
inline void OnRowsChanged(FbQuery* Query, QObject* Context, const std::function<void()>& Changed)
{
    for (auto signal : {&FbQuery::opened, &FbQuery::closed, &FbQuery::rowsReset})
        QObject::connect(Query, signal, Context, Changed);
    QObject::connect(Query, &FbQuery::rowInserted, Context, Changed);
    QObject::connect(Query, &FbQuery::rowRemoved, Context, Changed);
}

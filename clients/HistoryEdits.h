#pragma once

#include "TProcedure.h"

#include <QLineEdit>

// The title and details boxes of an execution, as its history row holds them:
// edTitle and edDetails, no longer than the row's columns.
inline void MakeHistoryEdits(QWidget* Parent, QLineEdit*& Title, QLineEdit*& Details)
{
    Title = new QLineEdit(Parent);
    Title->setObjectName(QStringLiteral("edTitle"));
    Title->setMaxLength(TProcedure::HistoryTitleLength);
    Details = new QLineEdit(Parent);
    Details->setObjectName(QStringLiteral("edDetails"));
    Details->setMaxLength(TProcedure::HistoryDetailsLength);
}

#pragma once

#include "ParamList.h"

#include <QString>

// The settings kept in the parameter list of the Config row (Config.ParamList),
// with the values a new installation starts from. toParamList writes every
// key, in the order in which the settings window saves them; account ids are
// -1 when no account is set.
struct ConfigParams
{
    int PurchaseAccountID = -1;
    QString SalesStockID = QStringLiteral("1");
    QString Tax;                       // percent, as typed
    int TaxAccountID = -1;
    int AllowedHours = 2;              // hours during which an entry may be deleted
    int Precision = 2;                 // decimals of amounts
    int TransNumType = 0;              // 0 automatic, 1 typed voucher numbers
    bool PricedStock = true;
    bool EntryIDVisible = true;
    int DaysLimit = 31;                // days back an operation may be dated
    QString NumName = QStringLiteral("رقم القيد");
    QString EntryIDName = QStringLiteral("رقم مسلسل");
    int ResetBillID = 0;               // 0 yearly .. 4 on reaching the limit
    int ResetBillIDLimit = 1000;
    int Calender = 0;                  // 0 Gregorian, 1 Hijri (the stored key keeps its spelling)
    QString AttachmentBaseName;

    ParamList toParamList() const;
};

/*
 * Turns the settings held in memory into the key and value list stored as text in the settings
 * row. Numbers become decimal text, switches become "1" or "0", and texts are passed on as they
 * stand.
 */
#include "ConfigParams.h"

namespace {

QString flag(bool Value)
{
    return Value ? QStringLiteral("1") : QStringLiteral("0");
}

} // namespace

// Values equal to their defaults are written too: with no purchase account set, the list still
// holds PurchaseAccountID with "-1", so a key never has to be absent to mean "not set".
ParamList ConfigParams::toParamList() const
{
    ParamList p;
    p.add(QStringLiteral("PurchaseAccountID"), QString::number(PurchaseAccountID));
    p.add(QStringLiteral("SalesStockID"), SalesStockID);
    p.add(QStringLiteral("Tax"), Tax);
    p.add(QStringLiteral("TaxAccountID"), QString::number(TaxAccountID));
    p.add(QStringLiteral("AllowedHours"), QString::number(AllowedHours));
    p.add(QStringLiteral("Precision"), QString::number(Precision));
    p.add(QStringLiteral("TransNumType"), QString::number(TransNumType));
    p.add(QStringLiteral("PricedStock"), flag(PricedStock));
    p.add(QStringLiteral("EntryIDVisible"), flag(EntryIDVisible));
    p.add(QStringLiteral("DaysLimit"), QString::number(DaysLimit));
    p.add(QStringLiteral("NumName"), NumName);
    p.add(QStringLiteral("EntryIDName"), EntryIDName);
    p.add(QStringLiteral("ResetBillID"), QString::number(ResetBillID));
    p.add(QStringLiteral("ResetBillIDLimit"), QString::number(ResetBillIDLimit));
    p.add(QStringLiteral("Calender"), QString::number(Calender));
    p.add(QStringLiteral("AttachmentBaseName"), AttachmentBaseName);
    return p;
}

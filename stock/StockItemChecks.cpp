#include "StockItemChecks.h"

#include "ColumnLengths.h"
#include "FbError.h"
#include "FbQuery.h"
#include "TdmData.h"

namespace StockItemChecks {

namespace {

qint64 count(const QString& sql, const QString& param, int value)
{
    FbQuery q(dmData->IBConnection1, dmData->SQLTransaction1);
    q.setSql(sql);
    q.setParam(param, value);
    q.open();
    const qint64 n = q.isEmpty() ? 0 : q.field(0).asInt64();
    q.close();
    return n;
}

} // namespace

bool ItemHasMovements(int ItemID)
{
    return count(QStringLiteral("select count(*) from SubUnits u join StockTrans t on t.UnitID = u.UnitID "
                                "where u.ItemID = :ItemID"),
                 QStringLiteral("ItemID"), ItemID)
           > 0;
}

bool UnitHasMovements(int UnitID)
{
    return count(QStringLiteral("select count(*) from StockTrans where UnitID = :UnitID"), QStringLiteral("UnitID"),
                 UnitID)
           > 0;
}

bool StockHasActions(int StockID)
{
    return count(QStringLiteral("select count(*) from StockBatches where StockID = :StockID"),
                 QStringLiteral("StockID"), StockID)
           > 0;
}

void DeleteUnitsOfItem(int ItemID)
{
    FbQuery q(dmData->IBConnection1, dmData->SQLTransaction1);
    q.setSql(QStringLiteral("delete from SubUnits where ItemID = :ItemID and not exists "
                            "(select 1 from StockTrans t where t.UnitID = SubUnits.UnitID)"));
    q.setParam(QStringLiteral("ItemID"), ItemID);
    q.execSql();
    if (count(QStringLiteral("select count(*) from SubUnits where ItemID = :ItemID"), QStringLiteral("ItemID"), ItemID) > 0)
        throw FbError(ItemMovedText());
}

QString UnitError(const QVariant& UnitName, const QVariant& UnitCount, const QVariant& UnitPrice,
                  const QVariant& SalesPrice)
{
    const QString name = UnitName.toString().trimmed();
    if (name.isEmpty())
        return QStringLiteral("لابد من كتابة إسم الوحدة");
    if (name.size() > ColumnLengths::UnitName)
        return QStringLiteral("إسم الوحدة أطول من %1 حرفاً").arg(ColumnLengths::UnitName);
    bool ok = false;
    const qlonglong units = UnitCount.toLongLong(&ok);
    if (UnitCount.isNull() || !ok || units <= 0 || units > 2147483647)
        return QStringLiteral("لابد أن يكون عدد الوحدات عدداً صحيحاً أكبر من صفر");
    bool priceOk = false;
    const double price = UnitPrice.toDouble(&priceOk);
    if (UnitPrice.isNull() || !priceOk || price < 0)
        return QStringLiteral("لابد من إدخال سعر الشراء");
    bool salesOk = false;
    const double sales = SalesPrice.toDouble(&salesOk);
    if (SalesPrice.isNull() || !salesOk || sales < 0)
        return QStringLiteral("لابد من إدخال سعر البيع");
    return QString();
}

QString ItemMovedText()
{
    return QStringLiteral("لا يمكن حذف صنف له حركات في المخازن");
}

QString UnitMovedText()
{
    return QStringLiteral("لا يمكن حذف وحدة لها حركات في المخازن");
}

QString StockUsedText()
{
    return QStringLiteral("لا يمكن حذف مخزن له إجراءات");
}

QString StockRenumberedText()
{
    return QStringLiteral("لا يمكن تغيير رقم مخزن له إجراءات");
}

} // namespace StockItemChecks

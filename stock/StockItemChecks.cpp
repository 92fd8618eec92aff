/*
 * Answers the questions the items and stores editors ask before a write, partly from the database
 * and partly from the typed values alone. The movement and action tests go through one counting
 * helper that reads in the shared transaction, so they also see that transaction's uncommitted
 * work. UnitError turns a row's raw cell values into numbers with UnitCountOf and UnitPriceOf and
 * returns the message of the first field that fails. The sentences at the end are for the callers
 * to show, and DeleteUnitsOfItem throws one of them itself.
 */
#include "StockItemChecks.h"

#include "ColumnLengths.h"
#include "FbError.h"
#include "FbQuery.h"
#include "Formatting.h"
#include "Money.h"
#include "MoneyProduct.h"
#include "NumberRefusal.h"
#include "NumberText.h"
#include "PostingOptions.h"
#include "SaleAmounts.h"
#include "TdmData.h"
#include "TfmMain.h"

#include <cmath>

namespace StockItemChecks {

namespace {

// The statement has to name exactly this one integer parameter and give its count in the first
// column.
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

// Movement rows name a unit, not an item, so the item's movements are found through its units.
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

// The delete skips units with movements, and the recount then finds whether any stayed behind.
// When it throws, the units already deleted are still deleted in the transaction, so the caller
// has to roll back.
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

std::optional<qlonglong> UnitCountOf(const QVariant& Value)
{
    if (Value.isNull())
        return std::nullopt;
    // Text with a fraction such as "2.5" fails the conversion and gives nothing, rather than being
    // cut to 2.
    bool ok = false;
    const qlonglong count = Value.typeId() == QMetaType::QString
                                ? ArabicDigitsToLatin(Value.toString()).trimmed().toLongLong(&ok)
                                : Value.toLongLong(&ok);
    return ok ? std::optional<qlonglong>(count) : std::nullopt;
}

std::optional<double> UnitPriceOf(const QVariant& Value)
{
    if (Value.isNull())
        return std::nullopt;
    double price = 0;
    if (Value.typeId() == QMetaType::QString) {
        if (!TryStrToAmount(ArabicDigitsToLatin(Value.toString()).trimmed(), price))
            return std::nullopt;
    } else {
        bool ok = false;
        price = Value.toDouble(&ok);
        if (!ok)
            return std::nullopt;
    }
    return std::isfinite(price) ? std::optional<double>(price) : std::nullopt;
}

QString UnitError(const QVariant& UnitName, const QVariant& UnitCount, const QVariant& UnitPrice,
                  const QVariant& SalesPrice)
{
    const QString name = UnitName.toString().trimmed();
    if (name.isEmpty())
        return QStringLiteral("لابد من كتابة إسم الوحدة");
    if (name.size() > ColumnLengths::UnitName)
        return QStringLiteral("إسم الوحدة أطول من %1 حرفاً").arg(ColumnLengths::UnitName);
    const std::optional<qlonglong> units = UnitCountOf(UnitCount);
    // The count is parsed as 64 bits so that 3000000000 is read whole and refused here, instead of
    // failing to fit a 32-bit integer later.
    if (!units || *units <= 0 || *units > 2147483647)
        return QStringLiteral("لابد أن يكون عدد الوحدات عدداً صحيحاً أكبر من صفر");
    // A price stays below the largest amount; a sales price with the tax a
    // sale adds on top of it too.
    const auto priceError = [](const QVariant& Value, const QString& Field, const QString& Missing, double Rate) {
        if (Value.isNull() || Value.toString().trimmed().isEmpty())
            return Missing;
        const std::optional<double> price = UnitPriceOf(Value);
        if (!price)
            return NotANumberText(Field, Value.toString());
        if (*price < 0)
            return Missing;
        // With two decimals and a rate of 15, a price of 100 is 10000 units and its tax 1500, so
        // 11500 has to be within the limit. An amount that cannot be converted leaves tax empty
        // and gets the same message.
        const std::optional<qint64> units = Money::AmountToUnits(*price, PostingAmountDecimals());
        const std::optional<qint64> tax =
            units ? Money::PercentOfUnits(*units, Rate, Money::FloatDigits) : std::nullopt;
        if (!tax || !SaleAmounts::Held(*units + *tax))
            return Field + QStringLiteral(": ") + SaleAmounts::LimitText();
        return QString();
    };
    // The rate 0 adds no tax, so the purchase price is measured alone.
    const QString unitPrice =
        priceError(UnitPrice, QStringLiteral("سعر الشراء"), QStringLiteral("لابد من إدخال سعر الشراء"), 0);
    if (!unitPrice.isEmpty())
        return unitPrice;
    return priceError(SalesPrice, QStringLiteral("سعر البيع"), QStringLiteral("لابد من إدخال سعر البيع"),
                      fmMain ? fmMain->TaxRate : 0);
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

#include "ShownTextDelegate.h"

#include "Formatting.h"
#include "ReadingOrder.h"

#include <QAbstractItemView>
#include <QLineEdit>
#include <QLocale>

#include <cmath>

namespace {

constexpr QChar LeftToRightIsolate(0x2066);
constexpr QChar PopDirectionalIsolate(0x2069);

// The number a cell holds: a numeric value, or text that is a plain decimal
// number (blanks around it, thousands separators and Arabic-Indic digits
// allowed). False for anything else, an expression or a word among them.
bool numberOf(const QVariant& Value, double& Number)
{
    switch (Value.typeId()) {
    case QMetaType::Double:
    case QMetaType::Float:
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::LongLong:
    case QMetaType::ULongLong:
    case QMetaType::Short:
    case QMetaType::UShort:
        Number = Value.toDouble();
        return std::isfinite(Number);
    case QMetaType::QString: {
        QString text = ArabicDigitsToLatin(Value.toString()).trimmed();
        text.remove(QLatin1Char(','));
        if (text.isEmpty())
            return false;
        for (QChar c : text)
            if (!(c.isDigit() || c == QLatin1Char('.') || c == QLatin1Char('-')))
                return false;
        bool ok = false;
        Number = QLocale::c().toDouble(text, &ok);
        return ok && std::isfinite(Number);
    }
    default:
        return false;
    }
}

void setColumns(QAbstractItemView* View, ShownTextDelegate::Kind Kind, std::initializer_list<int> Columns)
{
    auto* delegate = new ShownTextDelegate(Kind, View);
    for (int column : Columns)
        View->setItemDelegateForColumn(column, delegate);
}

} // namespace

ShownTextDelegate::ShownTextDelegate(Kind Kind, QObject* Parent) : QStyledItemDelegate(Parent), m_kind(Kind)
{
}

QString ShownTextDelegate::displayText(const QVariant& Value, const QLocale& Locale) const
{
    if (m_kind == Kind::Text)
        return CodeInOrder(QStyledItemDelegate::displayText(Value, Locale));
    return ShownText(m_kind, Value);
}

QWidget* ShownTextDelegate::createEditor(QWidget* Parent, const QStyleOptionViewItem& Option,
                                        const QModelIndex& Index) const
{
    QWidget* editor = QStyledItemDelegate::createEditor(Parent, Option, Index);
    if (m_kind == Kind::Text || !editor)
        return editor;
    // An amount or a quantity is typed as text, also over a number read from
    // the database (for which Qt makes a spin box that cuts the decimals and
    // takes no Arabic-Indic digit): the window reads the text as its other
    // number fields read theirs.
    if (!qobject_cast<QLineEdit*>(editor)) {
        delete editor;
        auto* line = new QLineEdit(Parent);
        line->setFrame(false);
        editor = line;
    }
    ReadLeftToRight(editor);
    return editor;
}

void ShownTextDelegate::initStyleOption(QStyleOptionViewItem* Option, const QModelIndex& Index) const
{
    QStyledItemDelegate::initStyleOption(Option, Index);
    if (m_kind != Kind::Text)
        ReadLeftToRight(Option);
}

QString ShownTextDelegate::ShownText(Kind Kind, const QVariant& Value)
{
    double number = 0;
    if (Kind != Kind::Text && numberOf(Value, number))
        return Kind == Kind::Amount ? FormatAmount(number).trimmed() : FormatQuantity(number);
    return CodeInOrder(Value.toString());
}

void ShowAmounts(QAbstractItemView* View, std::initializer_list<int> Columns)
{
    setColumns(View, ShownTextDelegate::Kind::Amount, Columns);
}

void ShowQuantities(QAbstractItemView* View, std::initializer_list<int> Columns)
{
    setColumns(View, ShownTextDelegate::Kind::Quantity, Columns);
}

void ShowCodesInOrder(QAbstractItemView* View)
{
    View->setItemDelegate(new ShownTextDelegate(ShownTextDelegate::Kind::Text, View));
}

QString ShownText(const QAbstractItemView* View, int Row, int Column)
{
    if (!View->model())
        return QString();
    const QModelIndex index = View->model()->index(Row, Column);
    const QVariant value = index.data(Qt::DisplayRole);
    if (const auto* delegate = qobject_cast<const QStyledItemDelegate*>(View->itemDelegateForIndex(index)))
        return delegate->displayText(value, View->locale());
    return value.toString();
}

QString CodeInOrder(const QString& Text)
{
    if (!Text.startsWith(QLatin1Char('[')))
        return Text;
    const qsizetype close = Text.indexOf(QLatin1Char(']'));
    if (close < 2)
        return Text;
    return LeftToRightIsolate + Text.left(close + 1) + PopDirectionalIsolate + Text.mid(close + 1);
}

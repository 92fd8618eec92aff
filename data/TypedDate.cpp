#include "TypedDate.h"

#include "Formatting.h"
#include "Hijri.h"

namespace {

struct DateParts {
    int day = 0;
    int month = 0;
    int year = 0;
};

// Characters of a typed part: enough for any year the fields take.
constexpr qsizetype MaxPartLength = 5;

// A run of ASCII digits as a whole number; nothing for an empty or longer run.
std::optional<int> wholeNumber(QStringView Text)
{
    if (Text.isEmpty() || Text.size() > MaxPartLength)
        return std::nullopt;
    int value = 0;
    for (QChar c : Text) {
        if (c < QLatin1Char('0') || c > QLatin1Char('9'))
            return std::nullopt;
        value = value * 10 + (c.unicode() - '0');
    }
    return value;
}

std::optional<DateParts> readParts(const QString& Text)
{
    QString text;
    for (QChar c : ArabicDigitsToLatin(Text)) {
        if (!c.isSpace())
            text += c;
    }
    for (QChar separator : {QLatin1Char('/'), QLatin1Char('-'), QLatin1Char('.')}) {
        if (!text.contains(separator))
            continue;
        const QStringList parts = text.split(separator);
        if (parts.size() != 3)
            return std::nullopt;
        const std::optional<int> day = wholeNumber(parts[0]);
        const std::optional<int> month = wholeNumber(parts[1]);
        const std::optional<int> year = wholeNumber(parts[2]);
        // Any other separator, or any other character, leaves a part that is
        // not a number.
        if (!day || !month || !year)
            return std::nullopt;
        return DateParts{*day, *month, *year};
    }
    if (text.size() != 8)
        return std::nullopt;
    const std::optional<int> day = wholeNumber(QStringView(text).left(2));
    const std::optional<int> month = wholeNumber(QStringView(text).mid(2, 2));
    const std::optional<int> year = wholeNumber(QStringView(text).mid(4));
    if (!day || !month || !year)
        return std::nullopt;
    return DateParts{*day, *month, *year};
}

} // namespace

std::optional<QDate> ReadTypedGregorianDate(const QString& Text)
{
    const std::optional<DateParts> parts = readParts(Text);
    if (!parts || parts->year < 1)
        return std::nullopt;
    const QDate date(parts->year, parts->month, parts->day);
    if (!date.isValid())
        return std::nullopt;
    return date;
}

std::optional<QDate> ReadTypedHijriDate(const QString& Text)
{
    const std::optional<DateParts> parts = readParts(Text);
    if (!parts || parts->year < 1 || parts->year > 12000 || parts->month < 1 || parts->month > 12
        || parts->day < 1 || parts->day > 30)
        return std::nullopt;
    const auto year = quint16(parts->year);
    const auto month = quint16(parts->month);
    const auto day = quint16(parts->day);
    if (day > HijriDaysInMonth(year, month))
        return std::nullopt;
    const QDate date = FromHijri(year, month, day);
    quint16 y = 0, m = 0, d = 0;
    ToHijri(date, y, m, d);
    if (!date.isValid() || y != year || m != month || d != day)
        return std::nullopt;
    return date;
}

QString NotADateText(const QString& Field, const QString& Text, bool Hijri)
{
    return QStringLiteral("القيمة المدخلة في خانة \"%1\" ليست تاريخاً صحيحاً: \u2066%2\u2069\n"
                          "اكتب اليوم ثم الشهر ثم السنة، مثل \u2066%3\u2069")
        .arg(Field, Text.trimmed(), Hijri ? QStringLiteral("5/9/1448") : QStringLiteral("31/03/2027"));
}

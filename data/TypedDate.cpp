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

// The year is written whole: a shorter one (a year of two digits) is no
// year of the fields, in either calendar.
constexpr int FirstTypedYear = 1000;

std::optional<DateParts> readParts(const QString& Text)
{
    // Blanks may stand around the date and around its separators, never
    // inside a number ("3 1/3/2027" is no date, not the 31st).
    const QString text = ArabicDigitsToLatin(Text).trimmed();
    const auto make = [](QStringView Day, QStringView Month, QStringView Year) -> std::optional<DateParts> {
        const std::optional<int> day = wholeNumber(Day.trimmed());
        const std::optional<int> month = wholeNumber(Month.trimmed());
        const std::optional<int> year = wholeNumber(Year.trimmed());
        // Any other separator, or any other character, leaves a part that is
        // not a number.
        if (!day || !month || !year || *year < FirstTypedYear)
            return std::nullopt;
        return DateParts{*day, *month, *year};
    };
    for (QChar separator : {QLatin1Char('/'), QLatin1Char('-'), QLatin1Char('.')}) {
        if (!text.contains(separator))
            continue;
        const QStringList parts = text.split(separator);
        if (parts.size() != 3)
            return std::nullopt;
        return make(parts[0], parts[1], parts[2]);
    }
    if (text.size() != 8)
        return std::nullopt;
    return make(QStringView(text).left(2), QStringView(text).mid(2, 2), QStringView(text).mid(4));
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

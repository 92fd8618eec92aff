// Hijri dates: typed Hijri date text and arbitrary day numbers. The reader
// throws only its conversion error, the conversion has no undefined
// arithmetic, and both directions agree over the calendar's useful range.
// The date fields' readers of typed dates (both calendars) give a valid day
// or none, and that day written back as day/month/year reads as itself.
#include "FormatOptions.h"
#include "Formatting.h"
#include "Hijri.h"
#include "NumberText.h"
#include "TypedDate.h"

#include <QRegularExpression>
#include <QString>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <optional>

namespace {

void check(bool ok, const char* what, const QString& text)
{
    if (!ok) {
        std::fprintf(stderr, "%s: \"%s\"\n", what, text.toUtf8().constData());
        std::abort();
    }
}

// 30 December 1899 up to 31 December 9999: every day there converts both ways.
constexpr qint64 LastCheckedDay = 2958465;

void checkDay(qint64 dayNumber)
{
    const QDate date = DayNumberToDate(dayNumber);
    quint16 y, m, d;
    GregorianToHijri(date, y, m, d);
    const QString shown = QStringLiteral("%1 -> %2-%3-%4").arg(dayNumber).arg(d).arg(m).arg(y);
    if (dayNumber < 0 || dayNumber > LastCheckedDay)
        return;
    check(m >= 1 && m <= 12 && d >= 1 && d <= HijriDaysInMonth(y, m), "a day outside its month", shown);
    check(FromHijri(y, m, d) == date, "a day that does not convert back", shown);
    check(EndOfHijriMonth(date) >= date, "the month ends before the day", shown);

    SetHijriMode(true);
    const QString text = FormatDate(date);
    SetHijriMode(false);
    check(StrToHijriDate(text) == date, "a written Hijri date that does not read back", text);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QString text = QString::fromUtf8(reinterpret_cast<const char*>(data), qsizetype(size));
    try {
        const QDate date = StrToHijriDate(text);
        check(date.isValid(), "an invalid date read", text);
        // A plain Hijri day of the checked years, whose month has that day,
        // reads as itself.
        static const QRegularExpression plainDay(QStringLiteral("^([0-9]{1,2})([-/.])([0-9]{1,2})\\2([0-9]{1,5})$"));
        QString plain = text;
        plain.remove(QLatin1Char(' '));
        const QRegularExpressionMatch match = plainDay.match(plain);
        if (match.hasMatch()) {
            const int d0 = match.captured(1).toInt(), m0 = match.captured(3).toInt(), y0 = match.captured(4).toInt();
            if (y0 >= 1318 && y0 <= 10000 && m0 >= 1 && m0 <= 12 && d0 >= 1 && d0 <= HijriDaysInMonth(y0, m0)) {
                quint16 y, m, d;
                ToHijri(date, y, m, d);
                check(y == y0 && m == m0 && d == d0, "a Hijri day that does not read as itself", text);
            }
        }
    } catch (const EConvertError&) {
    }

    for (const bool hijri : {false, true}) {
        const std::optional<QDate> typed = hijri ? ReadTypedHijriDate(text) : ReadTypedGregorianDate(text);
        if (!typed)
            continue;
        check(typed->isValid(), "an invalid typed date read", text);
        int y = typed->year(), m = typed->month(), d = typed->day();
        if (hijri) {
            quint16 hy, hm, hd;
            ToHijri(*typed, hy, hm, hd);
            y = hy, m = hm, d = hd;
        }
        const QString written = QStringLiteral("%1/%2/%3").arg(d).arg(m).arg(y);
        check((hijri ? ReadTypedHijriDate(written) : ReadTypedGregorianDate(written)) == typed,
              "a typed date that does not read back", text);
    }

    // The first eight bytes as a day number, near the calendar's range and
    // anywhere at all.
    if (size >= sizeof(qint64)) {
        qint64 n;
        std::memcpy(&n, data, sizeof n);
        checkDay(n);
        checkDay(qint64(quint64(n) % quint64(LastCheckedDay + 1)));
        quint16 y, m, d;
        GregorianToHijri(QDate(), y, m, d);
    }
    return 0;
}

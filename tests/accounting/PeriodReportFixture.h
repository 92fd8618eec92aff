#pragma once

// What the tests of the daily balances and the movement by months compare
// the printed figures with: plain sums of the chosen accounts' lines by day,
// read on the test's own connection, and the printed amounts read back as
// units. Embedded and on the server.

#include "ReportFixture.h"

#include "TfmAccountingMod.h"

#include <map>
#include <utility>

class PeriodReportFixture : public ReportFixture, public ::testing::WithParamInterface<TestDatabase::Mode>
{
protected:
    // Debit and credit units by day; the lines without a time under an
    // invalid date.
    using DaySums = std::map<QDate, std::pair<qint64, qint64>>;

    static inline const QString Debit = QStringLiteral("مدين");
    static inline const QString Credit = QStringLiteral("دائن");

    // The database of the test's engine, with the private paths.
    void openEngine()
    {
        openDatabase(GetParam());
        usePrivatePaths();
    }

    // Debit and credit units of the lines of the accounts (table Accounts
    // under alias a) that pass Accounts, by day; types 1 and 2 only unless
    // AllTypes.
    DaySums plainSumsOf(const QString& Accounts, bool AllTypes)
    {
        DaySums out;
        const QStringList rows = testdb::rows(
            conn, QStringLiteral("select cast(cast(t.TransTime as date) as varchar(10)), "
                                 "sum(cast(round(t.Debit * 100) as bigint)), "
                                 "sum(cast(round(t.Credit * 100) as bigint)) from Trans t "
                                 "inner join Accounts a on a.AccountID = t.AccountID "
                                 "where (%1)%2 group by 1")
                      .arg(Accounts, AllTypes ? QString() : QStringLiteral(" and t.TransType in (1, 2)")));
        for (const QString& r : rows) {
            const QStringList cells = r.split(QLatin1Char('|'));
            out[QDate::fromString(cells[0], Qt::ISODate)] = {cells[1].toLongLong(), cells[2].toLongLong()};
        }
        return out;
    }

    // The net (debit minus credit) of the days in [From, Before); the lines
    // without a time count only without either bound.
    static qint64 net(const DaySums& Days, const QDate& From, const QDate& Before)
    {
        qint64 sum = 0;
        for (const auto& [day, sides] : Days) {
            const bool counts = day.isValid() ? (!From.isValid() || day >= From) && (!Before.isValid() || day < Before)
                                              : !From.isValid() && !Before.isValid();
            if (counts)
                sum += sides.first - sides.second;
        }
        return sum;
    }

    // A printed amount ("1,234.56") as units, negative when Side is the
    // credit word.
    static qint64 units(QString Amount, const QString& Side = QString())
    {
        Amount.remove(QLatin1Char(','));
        if (Amount.endsWith(QLatin1Char(' ') + Credit)) {
            Amount.chop(Credit.size() + 1);
            return -units(Amount);
        }
        if (Amount.endsWith(QLatin1Char(' ') + Debit))
            Amount.chop(Debit.size() + 1);
        const QStringList parts = Amount.split(QLatin1Char('.'));
        const qint64 u = parts.value(0).toLongLong() * 100 + parts.value(1).toLongLong();
        return Side == Credit ? -u : u;
    }

    static TReportProperties props(int Type, const QDate& From, const QDate& To, bool Archive = false)
    {
        TReportProperties p;
        p.Title = QStringLiteral("Clients");
        p.ReportType = Type;
        p.SelectAccounts = true;
        p.IncludeDate = true;
        p.IncludeArchive = Archive;
        p.FromDate = From;
        p.ToDate = To;
        return p;
    }

    // The report run from the parameters dialog's lists, as laid out.
    std::shared_ptr<const rpt::LaidOutDocument> runReport(const TReportProperties& Props, const QString& Accounts,
                                                          const QString& Branches)
    {
        documents.clear();
        TfmAccountingMod::RunReport(Accounts, Branches, QString(), Props);
        EXPECT_EQ(documents.size(), 1u);
        return documents.empty() ? nullptr : documents.front();
    }

    // The daily balances report over From .. To: its opening balance, the
    // balance after each printed day (the last printed day is To) and the
    // current balance are those of Sums. Returns the printed days.
    static QStringList expectDailyBalances(const rpt::LaidOutDocument& d, const DaySums& Sums, const QDate& From,
                                           const QDate& To)
    {
        const QStringList printedDays = texts(d, QStringLiteral("RLDBText1"));
        const QStringList closing = texts(d, QStringLiteral("laClosing"));
        const QStringList sides = texts(d, QStringLiteral("laClosingCreditDebit"));
        const QStringList opening = texts(d, QStringLiteral("laOpening"));
        const QStringList openingSides = texts(d, QStringLiteral("laOpeningCreditDebit"));
        EXPECT_FALSE(printedDays.isEmpty());
        EXPECT_EQ(closing.size(), printedDays.size());
        if (printedDays.isEmpty() || closing.size() != printedDays.size() || opening.isEmpty())
            return printedDays;
        EXPECT_EQ(units(opening.front(), openingSides.front()), net(Sums, QDate(), From));
        for (qsizetype i = 0; i < printedDays.size(); ++i) {
            const QDate day = QDate::fromString(printedDays[i], Qt::ISODate);
            EXPECT_EQ(units(closing[i], sides[i]), net(Sums, QDate(), day.addDays(1))) << printedDays[i].toStdString();
        }
        EXPECT_EQ(printedDays.back(), To.toString(Qt::ISODate));
        // The current balance: every line, those after the range too.
        EXPECT_EQ(units(text(d, QStringLiteral("laAccountValue")), text(d, QStringLiteral("laCreditDebit"))),
                  net(Sums, QDate(), QDate()));
        return printedDays;
    }

    // The movement by months over From .. To: the months printed are Months
    // ("yyyy-MM"), each with the debit and credit of Sums in it; the
    // opening, closing and period balances are those of Sums.
    static void expectMonths(const rpt::LaidOutDocument& d, const DaySums& Sums, const QDate& From, const QDate& To,
                             const QStringList& Months)
    {
        EXPECT_EQ(texts(d, QStringLiteral("laDate")), Months);
        const QStringList debits = texts(d, QStringLiteral("laDebit"));
        const QStringList credits = texts(d, QStringLiteral("laCredit"));
        EXPECT_EQ(debits.size(), Months.size());
        EXPECT_EQ(credits.size(), Months.size());
        for (qsizetype i = 0; i < Months.size() && i < debits.size() && i < credits.size(); ++i) {
            const QDate month = QDate::fromString(Months[i] + QStringLiteral("-01"), Qt::ISODate);
            qint64 debit = 0, credit = 0;
            for (const auto& [day, s] : Sums)
                if (day >= month && day < month.addMonths(1)) {
                    debit += s.first;
                    credit += s.second;
                }
            EXPECT_EQ(units(debits[i]), debit) << Months[i].toStdString();
            EXPECT_EQ(units(credits[i]), credit) << Months[i].toStdString();
        }
        EXPECT_EQ(units(text(d, QStringLiteral("laOpeningBalance"))), net(Sums, QDate(), From));
        EXPECT_EQ(units(text(d, QStringLiteral("laClosingBalance"))), net(Sums, QDate(), To.addDays(1)));
        EXPECT_EQ(units(text(d, QStringLiteral("laTotal"))), net(Sums, From, To.addDays(1)));
    }
};

// Instantiates a suite of PeriodReportFixture tests on both engines.
#define ZELKAF_PERIOD_ENGINES(Suite)                                                                              \
    INSTANTIATE_TEST_SUITE_P(Modes, Suite,                                                                        \
                             ::testing::Values(TestDatabase::Mode::Embedded, TestDatabase::Mode::Server),         \
                             [](const ::testing::TestParamInfo<TestDatabase::Mode>& info) {                       \
                                 return info.param == TestDatabase::Mode::Server ? std::string("Server")          \
                                                                                 : std::string("Embedded");       \
                             })

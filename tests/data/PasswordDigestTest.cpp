/*
 * Checks the text form in which passwords are stored and the test of a password against it. A
 * stored text holds method, iteration count, salt and digest between dollar signs, so matches()
 * can repeat the calculation from the text alone. isCurrent() answers a separate question: a text
 * with another count, or in the MD5 form, still matches its password but is not current.
 */
#include "PasswordDigest.h"

#include <QByteArray>
#include <QStringList>
#include <gtest/gtest.h>

namespace {

// Gives GoogleTest a std::string, which it prints as readable text when a check fails.
std::string s(const QString& text)
{
    return text.toStdString();
}

} // namespace

TEST(PasswordDigest, ANewDigestNamesItsMethodAndCostAndIsSaltedPerDigest)
{
    const QString password = QStringLiteral("كلمة سر ١٢٣");
    const QString a = PasswordDigest::make(password);
    const QString b = PasswordDigest::make(password);
    EXPECT_NE(a, b) << "each digest has its own salt";

    const QStringList parts = a.split(QLatin1Char('$'));
    ASSERT_EQ(parts.size(), 4) << s(a);
    EXPECT_EQ(s(parts[0]), "pbkdf2-sha256");
    EXPECT_GE(parts[1].toInt(), 200000);
    // The sizes are those of the decoded bytes: a 16-byte salt and the 32 bytes that SHA-256
    // yields.
    EXPECT_EQ(QByteArray::fromBase64(parts[2].toLatin1()).size(), 16);
    EXPECT_EQ(QByteArray::fromBase64(parts[3].toLatin1()).size(), 32);
    EXPECT_LE(a.size(), PasswordDigest::StoredWidth);

    // The two texts differ, yet both must accept the same password, which works only if the salt
    // is read from the text being checked.
    for (const QString& d : {a, b}) {
        EXPECT_TRUE(PasswordDigest::matches(d, password));
        EXPECT_TRUE(PasswordDigest::isCurrent(d));
        EXPECT_FALSE(PasswordDigest::matches(d, password + QLatin1Char(' ')));
        EXPECT_FALSE(PasswordDigest::matches(d, QString()));
    }
}

TEST(PasswordDigest, AnotherCostIsCheckedWithTheCountItNamesAndIsNotCurrent)
{
    // The published PBKDF2-HMAC-SHA256 vector for "password", "salt" and
    // 2 iterations.
    const QString salt = QString::fromLatin1(QByteArray("salt").toBase64());
    const QString digest = QString::fromLatin1(
        QByteArray::fromHex("ae4d0c95af6b46d32d0adff928f06dd02a303f8ef3c251dfd6e2d85a95474c43").toBase64());
    const QString stored = QStringLiteral("pbkdf2-sha256$2$") + salt + QLatin1Char('$') + digest;
    // The count of 2 has to come from the stored text; repeating the calculation with the count
    // that make() writes would give another digest.
    EXPECT_TRUE(PasswordDigest::matches(stored, QStringLiteral("password")));
    EXPECT_FALSE(PasswordDigest::matches(stored, QStringLiteral("Password")));
    EXPECT_FALSE(PasswordDigest::isCurrent(stored));
}

TEST(PasswordDigest, TheMd5FormOfEarlierVersionsStillMatchesAndIsNotCurrent)
{
    EXPECT_EQ(s(PasswordDigest::legacy(QStringLiteral("abc"))), "9098b617171e5464c43a69093fed6963");
    EXPECT_EQ(s(PasswordDigest::legacy(QStringLiteral("كلمة سر ١٢٣"))), "00cc9174f5b052f93b5f16a943f91b7b");
    EXPECT_TRUE(PasswordDigest::matches(QStringLiteral("9098b617171e5464c43a69093fed6963"), QStringLiteral("abc")));
    EXPECT_FALSE(PasswordDigest::matches(QStringLiteral("9098b617171e5464c43a69093fed6963"), QStringLiteral("abd")));
    EXPECT_FALSE(PasswordDigest::isCurrent(QStringLiteral("9098b617171e5464c43a69093fed6963")));
}

TEST(PasswordDigest, DamagedOrForeignFormsNeverMatch)
{
    const QString good = PasswordDigest::make(QStringLiteral("pw"));
    const QStringList parts = good.split(QLatin1Char('$'));
    // The entries built from parts reuse the salt or digest of a text that does match, so a
    // refusal must come from the field that was altered.
    const QStringList damaged = {
        QString(),
        QStringLiteral("pw"),                                            // the password itself
        QStringLiteral("900150983CD24FB0D6963F7D28E17F72"),              // MD5 in upper case
        QStringLiteral("sha1$200000$") + parts[2] + QLatin1Char('$') + parts[3],
        QStringLiteral("pbkdf2-sha256$0$") + parts[2] + QLatin1Char('$') + parts[3],
        QStringLiteral("pbkdf2-sha256$-5$") + parts[2] + QLatin1Char('$') + parts[3],
        QStringLiteral("pbkdf2-sha256$999999999$") + parts[2] + QLatin1Char('$') + parts[3],   // would run for minutes
        QStringLiteral("pbkdf2-sha256$200000$$") + parts[3],
        QStringLiteral("pbkdf2-sha256$200000$") + parts[2] + QStringLiteral("$not*base64"),
        QStringLiteral("pbkdf2-sha256$200000$") + parts[2] + QLatin1Char('$') + parts[3].left(20),
        good + QStringLiteral("$extra"),
    };
    for (const QString& d : damaged) {
        EXPECT_FALSE(PasswordDigest::matches(d, QStringLiteral("pw"))) << s(d);
        EXPECT_FALSE(PasswordDigest::isCurrent(d)) << s(d);
    }
    // The unaltered text still matches, which shows that the refusals above come from the damage
    // and not from the password.
    EXPECT_TRUE(PasswordDigest::matches(good, QStringLiteral("pw")));
}

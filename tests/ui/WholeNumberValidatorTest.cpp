// The whole-number fields: Arabic-Indic digits are taken, and what the field
// holds while it is typed is stored only when it is a number.

#include "WholeNumberValidator.h"

#include <QLineEdit>
#include <QTest>

#include <gtest/gtest.h>

TEST(WholeNumberValidatorTest, TypedTextIsTakenAndStoredOnlyAsANumber)
{
    QLineEdit edit;
    edit.setValidator(new WholeNumberValidator(0, 32767, &edit));
    const struct {
        QString typed;
        QString shown;   // what the field keeps of the keys
        QVariant stored;
    } rows[] = {
        {QStringLiteral("15"), QStringLiteral("15"), QVariant(15)},
        {QStringLiteral("١٥"), QStringLiteral("١٥"), QVariant(15)},
        {QStringLiteral("0"), QStringLiteral("0"), QVariant(0)},
        {QStringLiteral("+7"), QStringLiteral("+7"), QVariant(7)},
        {QStringLiteral("+"), QStringLiteral("+"), QVariant()},   // a sign alone is no zero
        {QStringLiteral("-3"), QStringLiteral("3"), QVariant(3)},   // no sign below the range
        {QString(), QString(), QVariant()},
    };
    for (const auto& r : rows) {
        SCOPED_TRACE(r.typed.toStdString());
        edit.clear();
        for (const QChar ch : r.typed)
            QTest::sendKeyEvent(QTest::Click, &edit, Qt::Key_unknown, QString(ch), Qt::NoModifier);
        EXPECT_EQ(edit.text(), r.shown);
        const QVariant stored = WholeNumberValidator::valueOf(edit.text());
        EXPECT_EQ(stored.isNull(), r.stored.isNull());
        if (!r.stored.isNull()) {
            EXPECT_EQ(stored.toInt(), r.stored.toInt());
        }
    }
}

#include "UserInput.h"

#include <QComboBox>
#include <QLineEdit>
#include <QTest>

void typeText(QWidget* Edit, const QString& Text)
{
    QWidget* target = Edit;
    if (auto* combo = qobject_cast<QComboBox*>(Edit); combo && combo->lineEdit())
        target = combo->lineEdit();
    target->setFocus();
    QTest::keyClick(target, Qt::Key_A, Qt::ControlModifier);
    if (Text.isEmpty()) {
        QTest::keyClick(target, Qt::Key_Delete);
        return;
    }
    for (const QChar ch : Text) {
        if (ch.unicode() >= 32 && ch.unicode() < 127 && !ch.isLetter())
            QTest::keyClick(target, char(ch.unicode()));
        else
            QTest::sendKeyEvent(QTest::Click, target, Qt::Key_unknown, QString(ch), Qt::NoModifier);
    }
}

#include "UserInput.h"

#include <QApplication>
#include <QComboBox>
#include <QCoreApplication>
#include <QGuiApplication>
#include <QLineEdit>
#include <QTest>
#include <QWindow>

#include <gtest/gtest.h>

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

namespace {

// One key event to the focus window, delivered at once and without handling
// anything else the program has pending.
void sendKey(QEvent::Type Type, QChar Ch)
{
    QWindow* window = QGuiApplication::focusWindow();
    if (!window || !window->isVisible()) {
        // The release of a key that closed its window (Enter on a dialog's
        // button) goes nowhere; a key pressed then is lost.
        if (Type == QEvent::KeyRelease)
            return;
        ADD_FAILURE() << "no window that shows has the focus for the key " << QString(Ch).toStdString()
                      << (window ? " (it is with a window that has closed)" : "");
        return;
    }
    int key = Qt::Key_unknown;
    Qt::KeyboardModifiers modifiers = Qt::NoModifier;
    QString text(Ch);
    if (Ch == QLatin1Char('\n')) {
        key = Qt::Key_Return;
        text = QStringLiteral("\r");
    } else if (Ch == QLatin1Char('\t')) {
        key = Qt::Key_Tab;
    } else if (Ch == QChar(0x21E4)) {
        key = Qt::Key_Backtab;
        modifiers = Qt::ShiftModifier;
        text.clear();
    } else if (Ch == QChar(0x2193)) {
        key = Qt::Key_Down;
        text.clear();
    } else if (Ch.unicode() > 32 && Ch.unicode() < 127) {
        key = Ch.toUpper().unicode();   // Qt's key codes of printable ASCII keys
    } else if (Ch == QLatin1Char(' ')) {
        key = Qt::Key_Space;
    }
    qt_handleKeyEvent(window, Type, key, modifiers, text);
}

bool isHeld(QChar Ch)
{
    return Ch == QLatin1Char('\n') || Ch == QLatin1Char('\t') || Ch == QChar(0x21E4);
}

} // namespace

void typeAhead(const QString& Keys)
{
    QChar held;
    for (const QChar ch : Keys) {
        if (held.isNull())
            QCoreApplication::processEvents();
        sendKey(QEvent::KeyPress, ch);
        if (!held.isNull()) {
            sendKey(QEvent::KeyRelease, held);
            held = QChar();
        }
        if (isHeld(ch))
            held = ch;
        else
            sendKey(QEvent::KeyRelease, ch);
    }
    if (!held.isNull())
        sendKey(QEvent::KeyRelease, held);
    QCoreApplication::processEvents();
}

QList<QWidget*> tabAround(int Times, bool Back)
{
    QList<QWidget*> reached;
    for (int i = 0; i < Times; ++i) {
        typeAhead(Back ? QString(QChar(0x21E4)) : QStringLiteral("\t"));
        reached << QApplication::focusWidget();
    }
    return reached;
}

/*
 * Drives widgets from tests with synthetic key and mouse events. There are two ways in: typeText
 * and typeCell send events to a widget they are handed, while typeAhead sends each key to
 * whichever window has the focus at that moment, so it also shows where the focus really is.
 * typeAhead keeps an Enter or Tab held until the next key is pressed, and tabAround is built on
 * it. Failures are recorded through gtest, so these helpers belong inside a running test.
 */
#include "UserInput.h"

#include "DatePickerInput.h"

#include <QAbstractSpinBox>
#include <QTableView>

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
    // The line edit of an editable combo box takes the keys, so focus, selection and text all go
    // to that inner widget.
    QWidget* target = Edit;
    if (auto* combo = qobject_cast<QComboBox*>(Edit); combo && combo->lineEdit())
        target = combo->lineEdit();
    target->setFocus();
    // With everything selected, the first character typed replaces the old content.
    QTest::keyClick(target, Qt::Key_A, Qt::ControlModifier);
    // With no character to replace the selection, Delete has to remove it.
    if (Text.isEmpty()) {
        QTest::keyClick(target, Qt::Key_Delete);
        return;
    }
    for (const QChar ch : Text) {
        // Digits, spaces and ASCII punctuation go as real key codes; letters go as text with an
        // unknown key, so "7" is a key click while "a" or an Arabic letter arrives only as its
        // character.
        if (ch.unicode() >= 32 && ch.unicode() < 127 && !ch.isLetter())
            QTest::keyClick(target, char(ch.unicode()));
        else
            QTest::sendKeyEvent(QTest::Click, target, Qt::Key_unknown, QString(ch), Qt::NoModifier);
    }
}

namespace {

// One key event to the focus window, delivered at once and without handling
// anything else the program has pending.
void sendKey(QEvent::Type Type, QChar Ch, Qt::KeyboardModifiers Held = Qt::NoModifier)
{
    QWindow* window = QGuiApplication::focusWindow();
    if (!window || !window->isVisible()) {
        // The release of a key that closed its window (Enter on a dialog's
        // button) goes nowhere; a key pressed then is lost.
        if (Type == QEvent::KeyRelease)
            return;
        // ADD_FAILURE does not stop the test: the key is dropped and typing goes on with the next
        // one.
        ADD_FAILURE() << "no window that shows has the focus for the key " << QString(Ch).toStdString()
                      << (window ? " (it is with a window that has closed)" : "");
        return;
    }
    // The keys that type no character of their own.
    static const struct
    {
        char16_t ch;
        int key;
        Qt::KeyboardModifiers modifiers;
        const char* text;
    } named[] = {
        {u'\n', Qt::Key_Return, Qt::NoModifier, "\r"},   {u'\t', Qt::Key_Tab, Qt::NoModifier, "\t"},
        {u'\u21E4', Qt::Key_Backtab, Qt::ShiftModifier, ""}, {u'\u2193', Qt::Key_Down, Qt::NoModifier, ""},
        {u'\u2191', Qt::Key_Up, Qt::NoModifier, ""},         {u'\u2380', Qt::Key_Insert, Qt::NoModifier, ""},
        {u'\u238B', Qt::Key_Escape, Qt::NoModifier, "\x1b"}, {u'\u2469', Qt::Key_F10, Qt::NoModifier, ""},
        {u'\u2326', Qt::Key_Delete, Qt::NoModifier, "\x7f"},
    };
    int key = Qt::Key_unknown;
    Qt::KeyboardModifiers modifiers = Qt::NoModifier;
    QString text(Ch);
    // For "a" the key is 0x41, which is Qt::Key_A, while the text stays "a".
    if (Ch.unicode() > 32 && Ch.unicode() < 127)
        key = Ch.toUpper().unicode();   // Qt's key codes of printable ASCII keys
    else if (Ch == QLatin1Char(' '))
        key = Qt::Key_Space;
    // A match replaces key, modifiers and text together, so Enter sends "\r" and not the "\n" it
    // is written as.
    for (const auto& n : named)
        if (Ch == QChar(n.ch)) {
            key = n.key;
            modifiers = n.modifiers;
            text = QString::fromLatin1(n.text);
        }
    modifiers |= Held;
    // A key with Ctrl carries no text, so that a widget cannot take it for a character to insert.
    if (Held & Qt::ControlModifier)
        text.clear();
    qt_handleKeyEvent(window, Type, key, modifiers, text);
}

// Keys whose release waits until the next key has been pressed: Enter, Tab and Shift+Tab.
bool isHeld(QChar Ch)
{
    return Ch == QLatin1Char('\n') || Ch == QLatin1Char('\t') || Ch == QChar(0x21E4);
}

} // namespace

// "\na" gives: Enter pressed, a pressed, Enter released, a released. Pending events are handled
// before Enter but not between the two presses.
void typeAhead(const QString& Keys)
{
    QChar held;
    Qt::KeyboardModifiers heldWith;
    Qt::KeyboardModifiers control;
    for (const QChar ch : Keys) {
        // The mark sends no event itself; it only sets the modifier that the next key uses and
        // then clears.
        if (ch == QChar(0x2303)) {
            control = Qt::ControlModifier;
            continue;
        }
        if (held.isNull())
            QCoreApplication::processEvents();
        sendKey(QEvent::KeyPress, ch, control);
        if (!held.isNull()) {
            // The release carries the modifiers of its own press, not those of the key that came
            // after it.
            sendKey(QEvent::KeyRelease, held, heldWith);
            held = QChar();
        }
        if (isHeld(ch)) {
            held = ch;
            heldWith = control;
        } else {
            sendKey(QEvent::KeyRelease, ch, control);
        }
        control = Qt::NoModifier;
    }
    // An Enter or Tab at the end of Keys has no following key to release it.
    if (!held.isNull())
        sendKey(QEvent::KeyRelease, held, heldWith);
    QCoreApplication::processEvents();
}

QList<QWidget*> tabAround(int Times, bool Back)
{
    QList<QWidget*> reached;
    for (int i = 0; i < Times; ++i) {
        // Each call ends with the key released and pending events handled, so the focus read next
        // is settled. It is null when no widget has the focus.
        typeAhead(Back ? QString(QChar(0x21E4)) : QStringLiteral("\t"));
        reached << QApplication::focusWidget();
    }
    return reached;
}

void typeCell(QTableView* Grid, int Row, int Column, const QString& Text)
{
    const QModelIndex index = Grid->model()->index(Row, Column);
    // The cell must be scrolled into view first, or the clicks would land outside the viewport.
    Grid->scrollTo(index);
    const QPoint at = Grid->visualRect(index).center();
    QTest::mouseClick(Grid->viewport(), Qt::LeftButton, {}, at);
    QTest::mouseDClick(Grid->viewport(), Qt::LeftButton, {}, at);
    QWidget* editor = Grid->indexWidget(index);
    // A failed assertion leaves only this function; the calling test goes on.
    ASSERT_NE(editor, nullptr) << "no editor in " << Row << "," << Column;
    if (auto* spin = qobject_cast<QAbstractSpinBox*>(editor))
        typeIntoSpin(spin, Text);
    else
        typeText(editor, Text);
    // The delegate commits what Enter confirms once the key is handled.
    QTest::keyClick(editor, Qt::Key_Return);
    QCoreApplication::processEvents();
    // The index is asked for again after the commit, and the comparison is on the model's string
    // form, so Text must be written just as the model gives it back.
    EXPECT_EQ(Grid->model()->index(Row, Column).data().toString(), Text);
}

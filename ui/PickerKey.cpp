#include "PickerKey.h"

#include "EnterButtons.h"

#include <QAbstractButton>
#include <QAbstractItemView>
#include <QApplication>
#include <QKeyEvent>
#include <QKeySequence>
#include <QPointer>
#include <QPushButton>
#include <QTableWidget>
#include <QWidget>

namespace {

bool isPickerKey(const QEvent* Event)
{
    if (Event->type() != QEvent::KeyPress)
        return false;
    const auto* key = static_cast<const QKeyEvent*>(Event);
    return key->key() == PickerKey && (key->modifiers() & ~Qt::KeypadModifier) == Qt::NoModifier
           && !key->isAutoRepeat();
}

// Watches a field and the controls it is made of for the picker's key.
class PickerKeyFilter : public QObject
{
public:
    PickerKeyFilter(QWidget* Field, std::function<bool()> Open)
        : QObject(Field)
        , open(std::move(Open))
    {
        Field->installEventFilter(this);
        for (QWidget* part : Field->findChildren<QWidget*>())
            part->installEventFilter(this);
    }

protected:
    bool eventFilter(QObject*, QEvent* Event) override
    {
        if (!isPickerKey(Event))
            return false;
        // In a grid, what is typed into the cell is kept first: the cell's
        // editor closes as the grid takes the focus back.
        auto* grid = qobject_cast<QAbstractItemView*>(parent());
        QWidget* focus = QApplication::focusWidget();
        if (grid && focus && grid->viewport()->isAncestorOf(focus))
            grid->setFocus(Qt::OtherFocusReason);
        return open();
    }

private:
    std::function<bool()> open;
};

} // namespace

QString PickerKeyName()
{
    return QKeySequence(PickerKey).toString(QKeySequence::NativeText);
}

QString PickerHint(const QString& Text)
{
    return Text.isEmpty() ? PickerKeyName() : Text + QLatin1Char(' ') + PickerKeyName();
}

void OpenPickerByKey(QWidget* Field, QAbstractButton* Picker, const QString& Text)
{
    const QString hint = Picker->toolTip().isEmpty() ? Text : Picker->toolTip();
    Picker->setToolTip(PickerHint(hint.isEmpty() ? QStringLiteral("اختيار") : hint));
    // Enter in a field never opens a picker: the picker's button is no
    // dialog's default, and presses on Enter only while it has the focus.
    if (auto* push = qobject_cast<QPushButton*>(Picker)) {
        push->setAutoDefault(false);
        push->setDefault(false);
        EnterPressesButton(push);
    }
    QPointer<QAbstractButton> button = Picker;
    OpenPickerByKey(Field, [button] {
        if (!button || !button->isVisible() || !button->isEnabled())
            return false;
        button->click();
        return true;
    });
}

void OpenPickerByKey(QWidget* Field, std::function<bool()> Open)
{
    new PickerKeyFilter(Field, std::move(Open));
}

void OpenCellPickerByKey(QTableWidget* Grid, const QList<int>& Columns, const QString& Text,
                         std::function<void(int Row, int Column)> Pick)
{
    for (int column : Columns)
        if (QTableWidgetItem* title = Grid->horizontalHeaderItem(column))
            title->setToolTip(PickerHint(Text));
    QPointer<QTableWidget> grid = Grid;
    OpenPickerByKey(Grid, [grid, Columns, Pick] {
        if (!grid || grid->currentRow() < 0 || !Columns.contains(grid->currentColumn()))
            return false;
        Pick(grid->currentRow(), grid->currentColumn());
        return true;
    });
}

#include "THejriDatePicker.h"

#include <QAbstractButton>
#include <QApplication>
#include <QComboBox>
#include <QDateEdit>
#include <QEvent>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QSpinBox>
#include <QStringList>

#include "Formatting.h"
#include "Prompts.h"
#include "TypedDate.h"

#include <algorithm>

namespace {

const QStringList& HijriMonthNames()
{
    static const QStringList names = {
        QStringLiteral("محرم"),
        QStringLiteral("صفر"),
        QStringLiteral("ربيع أول"),
        QStringLiteral("ربيع ثاني"),
        QStringLiteral("جمادى اﻷول"),
        QStringLiteral("جمادى اﻵخر"),
        QStringLiteral("رجب"),
        QStringLiteral("شعبان"),
        QStringLiteral("رمضان"),
        QStringLiteral("شوال"),
        QStringLiteral("ذي القعدة"),
        QStringLiteral("ذي الحجة"),
    };
    return names;
}

// Layout of the children, in pixels.
constexpr int ChildTop = 1;
constexpr int ChildHeight = 28;
constexpr int DayLeft = 0;
constexpr int DayWidth = 45;
constexpr int MonthLeft = 44;
constexpr int MonthWidth = 105;
constexpr int YearLeft = THejriDatePicker::HijriWidth - 61;
constexpr int YearWidth = 60;
constexpr int DateEditWidth = 120;

// Longer texts are no date, whatever they hold.
constexpr qsizetype MaxTypedLength = 40;

const QString DefaultFieldName = QStringLiteral("التاريخ");

bool isEnter(const QKeyEvent* Event)
{
    return Event->key() == Qt::Key_Return || Event->key() == Qt::Key_Enter;
}

// A key that types text: a printable character without Ctrl, Alt or Meta.
bool typesText(const QKeyEvent* Event)
{
    if (Event->modifiers() & (Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier))
        return false;
    const QString text = Event->text();
    return !text.isEmpty() && text.at(0).isPrint();
}

// The editor is left for another control of its window, not because the
// window lost the focus or a menu or popup opened over it.
bool leftForAnotherControl(const QWidget* Editor, const QFocusEvent* Event)
{
    switch (Event->reason()) {
    case Qt::ActiveWindowFocusReason:
    case Qt::PopupFocusReason:
    case Qt::MenuBarFocusReason:
        return false;
    default:
        return Editor->isVisible() && Editor->window()->isVisible();
    }
}

// What an editor held before the user began to type into it: a text that
// is refused brings it back. The typing itself may have passed through
// values on the way ("3" on the way to "31").
template <typename Value>
class HeldBeforeTyping
{
public:
    // A key press: the first one of a round of typing keeps the value.
    void keyPressed(const Value& Current)
    {
        if (!m_typing)
            m_before = Current;
        m_typing = true;
    }
    // The round of typing is over: read, refused, or the editor left.
    void done() { m_typing = false; }
    Value held(const Value& Current) const { return m_typing ? m_before : Current; }

private:
    bool m_typing = false;
    Value m_before{};
};

// What an editor's validator says of the text being typed: Reads when it is
// a value the editor holds; anything else is left to be read (and refused)
// when the editor is left or Enter is pressed.
QValidator::State typedState(const QString& Input, bool Reads)
{
    if (Input.size() > MaxTypedLength)
        return QValidator::Invalid;
    return Reads ? QValidator::Acceptable : QValidator::Intermediate;
}

// The part the editors of the picker share: Enter and leaving the editor
// have what is typed read by the picker, and the value held before the
// typing is kept for a refusal.
template <typename Editor, typename Value>
class TypedEditor : public Editor
{
public:
    TypedEditor(THejriDatePicker* Picker, QWidget* Parent)
        : Editor(Parent), m_picker(Picker)
    {
    }

    void typingDone() { m_held.done(); }

protected:
    // The value the editor holds now.
    virtual Value current() const = 0;

    // Called first by keyPressEvent: true when the key was Enter and the
    // picker refused the text (the key is taken: it presses no default
    // button).
    bool enterRefused(QKeyEvent* Event)
    {
        if (!isEnter(Event)) {
            m_held.keyPressed(current());
            return false;
        }
        if (!m_picker->ReadTyped(this)) {
            Event->accept();
            return true;
        }
        m_held.done();
        return false;
    }

    void focusOutEvent(QFocusEvent* Event) override
    {
        m_picker->EditorLeft(this, leftForAnotherControl(this, Event));
        Editor::focusOutEvent(Event);
        m_held.done();
    }

    THejriDatePicker* m_picker;
    HeldBeforeTyping<Value> m_held;
};

// The Gregorian date edit: the date is typed whole, as free text, and read
// when the edit is left or Enter is pressed. Between those it is plain text
// (the sections of the display format do not take over the typing); the
// arrows step the date that is shown.
class GregorianDateEdit : public TypedEditor<QDateEdit, QDate>
{
public:
    GregorianDateEdit(THejriDatePicker* Picker, QWidget* Parent)
        : TypedEditor(Picker, Parent)
    {
        // The edit moves its cursor to the sections of its format and takes
        // whatever was typed for a date as the cursor leaves a section; here
        // the cursor is the user's.
        QObject::disconnect(lineEdit(), SIGNAL(cursorPositionChanged(int,int)), this, nullptr);
    }

    // The date Text reads as, when the edit can hold it.
    std::optional<QDate> typedDate(const QString& Text) const
    {
        if (Text.size() > MaxTypedLength)
            return std::nullopt;
        const std::optional<QDate> date = ReadTypedGregorianDate(Text);
        if (!date || *date < minimumDate() || *date > maximumDate())
            return std::nullopt;
        return date;
    }

    QValidator::State validate(QString& Input, int&) const override
    {
        return typedState(Input, typedDate(Input).has_value());
    }

    void fixup(QString&) const override {}

    QDateTime dateTimeFromText(const QString& Text) const override
    {
        const std::optional<QDate> date = typedDate(Text);
        return date ? QDateTime(*date, QTime(0, 0)) : dateTime();
    }

    // The text shows a date the edit can hold.
    bool holdsDate() const { return typedDate(lineEdit()->text()).has_value(); }

    // Shows the date the edit held before the typing instead of the text.
    void showHeld()
    {
        setDate(m_held.held(date()));
        lineEdit()->setText(textFromDateTime(dateTime()));
        m_held.done();
    }

    StepEnabled stepEnabled() const override
    {
        return holdsDate() ? (StepUpEnabled | StepDownEnabled) : StepNone;
    }

    // The arrows, the wheel and the arrow keys step the part of the date the
    // cursor stands in (a day or month on into the next when it passes the
    // end); a text that is no date is left for its refusal. The stepped part
    // is selected, so that typing replaces it.
    void stepBy(int Steps) override
    {
        const std::optional<QDate> typed = typedDate(lineEdit()->text());
        if (!typed)
            return;
        const int part = partAt(lineEdit()->text(), lineEdit()->cursorPosition());
        QDate stepped = part == 0 ? typed->addDays(Steps) : part == 1 ? typed->addMonths(Steps) : typed->addYears(Steps);
        stepped = std::clamp(stepped, minimumDate(), maximumDate());
        setDate(stepped);
        lineEdit()->setText(textFromDateTime(dateTime()));
        // "dd/MM/yyyy": the day at 0, the month at 3, the year at 6.
        lineEdit()->setSelection(part * 3, part == 2 ? 4 : 2);
        // A stepped date is read: a refusal after it comes back to it.
        m_held.done();
    }

protected:
    QDate current() const override { return date(); }

    void keyPressEvent(QKeyEvent* Event) override
    {
        if (enterRefused(Event))
            return;
        if (typesText(Event)) {
            lineEdit()->insert(Event->text());
            Event->accept();
            return;
        }
        QDateEdit::keyPressEvent(Event);
    }

    void focusInEvent(QFocusEvent* Event) override
    {
        QDateEdit::focusInEvent(Event);
        // Come to by the keyboard, the whole date is selected, so that what is
        // typed replaces it; a click puts the cursor where it is.
        const Qt::FocusReason reason = Event->reason();
        if (reason == Qt::TabFocusReason || reason == Qt::BacktabFocusReason || reason == Qt::ShortcutFocusReason
            || reason == Qt::OtherFocusReason)
            selectAll();
    }

    // Tab leaves the edit: the date is one text, not three sections.
    bool focusNextPrevChild(bool Next) override { return QWidget::focusNextPrevChild(Next); }

private:
    // Day (0), month (1) or year (2): the part of a typed date Position stands
    // in, by the separators before it (or the digits, in eight digits
    // without any).
    static int partAt(const QString& Text, int Position)
    {
        const auto isSeparator = [](QChar c) {
            return c == QLatin1Char('/') || c == QLatin1Char('-') || c == QLatin1Char('.');
        };
        if (std::none_of(Text.begin(), Text.end(), isSeparator)) {
            const int digits = int(Text.left(Position).trimmed().size());
            return digits <= 2 ? 0 : digits <= 4 ? 1 : 2;
        }
        const auto before = Text.left(Position);
        return std::min(2, int(std::count_if(before.begin(), before.end(), isSeparator)));
    }
};

// A number editor of the Hijri view. The day editor also takes a whole date
// typed into it (day, month and year), which fills the three editors; any
// text is typed freely and read when the editor is left or Enter is pressed.
class HijriNumberEdit : public TypedEditor<QSpinBox, int>
{
public:
    HijriNumberEdit(THejriDatePicker* Picker, bool TakesWholeDate, QWidget* Parent)
        : TypedEditor(Picker, Parent), m_takesWholeDate(TakesWholeDate)
    {
        if (TakesWholeDate)
            QObject::connect(lineEdit(), &QLineEdit::textChanged, lineEdit(), [this] { fitText(); });
    }

    // The width the editor has in the picker's layout.
    void setRestWidth(int Width) { m_restWidth = Width; }

    // The number typed, when the text is one within the editor's range.
    std::optional<int> typedNumber(const QString& Text) const
    {
        const QString digits = ArabicDigitsToLatin(Text.trimmed());
        if (digits.isEmpty() || digits.size() > 5)
            return std::nullopt;
        for (QChar c : digits) {
            if (c < QLatin1Char('0') || c > QLatin1Char('9'))
                return std::nullopt;
        }
        const int value = digits.toInt();
        if (value < minimum() || value > maximum())
            return std::nullopt;
        return value;
    }

    QValidator::State validate(QString& Input, int&) const override
    {
        return typedState(Input, typedNumber(Input).has_value());
    }

    void fixup(QString&) const override {}

    int valueFromText(const QString& Text) const override { return typedNumber(Text).value_or(value()); }

    bool holdsNumber() const { return typedNumber(lineEdit()->text()).has_value(); }

    // A whole Hijri date typed into the day editor, before it is read.
    std::optional<QDate> typedWholeDate() const
    {
        if (!m_takesWholeDate || lineEdit()->text().size() > MaxTypedLength)
            return std::nullopt;
        return ReadTypedHijriDate(lineEdit()->text());
    }

    // Shows the number the editor held before the typing instead of the text.
    void showHeld()
    {
        setValue(m_held.held(value()));
        lineEdit()->setText(textFromValue(value()));
        m_held.done();
        fitText();
    }

    // A whole date typed into the day editor shows whole as it is typed: the
    // editor grows over the month list (and the year, up to the picker's
    // width) for the text, and comes back to its place once the text is a
    // day again (the date read, refused or given way).
    void fitText()
    {
        QWidget* picker = parentWidget();
        if (!m_takesWholeDate || !picker || m_restWidth <= 0)
            return;
        QLineEdit* edit = lineEdit();
        // The line's margins and cursor beside the text, and the editor's
        // frame and arrows beside the line.
        const int needed = edit->fontMetrics().horizontalAdvance(edit->text()) + 8 + (width() - edit->width());
        const int wanted = std::clamp(needed, m_restWidth, std::max(m_restWidth, picker->width() - x()));
        if (wanted == width())
            return;
        resize(wanted, height());
        // Over the month list while it is wide; under it, as made, after.
        if (wanted > m_restWidth)
            raise();
        else
            lower();
    }

protected:
    int current() const override { return value(); }

    void keyPressEvent(QKeyEvent* Event) override
    {
        if (enterRefused(Event))
            return;
        QSpinBox::keyPressEvent(Event);
    }

    void focusInEvent(QFocusEvent* Event) override
    {
        QSpinBox::focusInEvent(Event);
        // Come to by a window's own move (Enter in the field before, say) as
        // by Tab, the whole number is selected, so that what is typed
        // replaces it; a click puts the cursor where it is.
        const Qt::FocusReason reason = Event->reason();
        if (reason == Qt::ShortcutFocusReason || reason == Qt::OtherFocusReason)
            selectAll();
    }

private:
    bool m_takesWholeDate;
    int m_restWidth = 0;
};

} // namespace

THejriDatePicker::THejriDatePicker(QWidget* Owner)
    : QFrame(Owner)
{
    setFrameShape(QFrame::NoFrame);

    DayEdit = new HijriNumberEdit(this, true, this);
    DayEdit->setObjectName(QStringLiteral("DayEdit"));
    DayEdit->setGeometry(DayLeft, ChildTop, DayWidth, ChildHeight);
    static_cast<HijriNumberEdit*>(DayEdit)->setRestWidth(DayWidth);
    DayEdit->setRange(1, 30);

    MonthCombo = new QComboBox(this);
    MonthCombo->setObjectName(QStringLiteral("MonthCombo"));
    MonthCombo->setEditable(false);
    MonthCombo->setGeometry(MonthLeft, ChildTop, MonthWidth, ChildHeight);
    MonthCombo->addItems(HijriMonthNames());

    YearEdit = new HijriNumberEdit(this, false, this);
    YearEdit->setObjectName(QStringLiteral("YearEdit"));
    YearEdit->setGeometry(YearLeft, ChildTop, YearWidth, ChildHeight);
    YearEdit->setRange(1, 12000);

    DateEdit = new GregorianDateEdit(this, this);
    DateEdit->setObjectName(QStringLiteral("DateEdit"));
    // A date is a number: it reads day, month, year from left to right, in
    // the same order as the Hijri editors, whatever the form's direction.
    // (Right to left, the edit would reverse the order of its parts; the
    // direction must be set before the format.)
    DateEdit->setLayoutDirection(Qt::LeftToRight);
    DateEdit->setDisplayFormat(QStringLiteral("dd/MM/yyyy"));
    DateEdit->setGeometry(0, ChildTop, DateEditWidth, ChildHeight);
    DateEdit->hide();

    connect(YearEdit, &QSpinBox::valueChanged, this, [this] { UpdateDayRange(); });
    connect(MonthCombo, &QComboBox::currentIndexChanged, this, [this] { UpdateDayRange(); });

    FCalenderType = ctHejriCalen;
    setFocusProxy(DayEdit);
    setFixedSize(HijriWidth, ControlHeight);

    const QDate today = QDate::currentDate();
    DateEdit->setDate(today);
    quint16 year = 0, month = 0, day = 0;
    ToHijri(today, year, month, day);
    YearEdit->setValue(year);
    DayEdit->setMaximum(HijriDaysInMonth(year, month));
    DayEdit->setValue(day);
    MonthCombo->setCurrentIndex(month - 1);

    LayoutChildren();
}

void THejriDatePicker::SetCalenderType(TCalenderType Value)
{
    FCalenderType = Value;
    const bool hijri = Value == ctHejriCalen;
    YearEdit->setVisible(hijri);
    MonthCombo->setVisible(hijri);
    DayEdit->setVisible(hijri);
    DateEdit->setVisible(!hijri);
    // The focus given to the picker (by a window moving on, a label's
    // shortcut or Tab) goes to the editor where a date is typed.
    setFocusProxy(hijri ? static_cast<QWidget*>(DayEdit) : static_cast<QWidget*>(DateEdit));
    setFixedSize(hijri ? HijriWidth : GregorianWidth, ControlHeight);
    LayoutChildren();
}

void THejriDatePicker::SetCalenderTypeValue(int Value)
{
    SetCalenderType(Value == ctGregorianCalen ? ctGregorianCalen : ctHejriCalen);
}

QDateTime THejriDatePicker::GetDate() const
{
    QDate day;
    if (FCalenderType == ctGregorianCalen) {
        day = DateEdit->date();
    } else if (const std::optional<QDate> typed = static_cast<const HijriNumberEdit*>(DayEdit)->typedWholeDate()) {
        // A whole date typed into the day editor counts before it is read: a
        // window may act on a shortcut key before the editor is left.
        day = *typed;
    } else {
        day = FromHijri(static_cast<quint16>(YearEdit->value()),
                        static_cast<quint16>(MonthCombo->currentIndex() + 1),
                        static_cast<quint16>(DayEdit->value()));
    }
    return QDateTime(day, QTime(0, 0));
}

void THejriDatePicker::SetDate(const QDateTime& Value)
{
    SetDate(Value.date());
}

void THejriDatePicker::SetDate(const QDate& Value)
{
    quint16 year = 0, month = 0, day = 0;
    ToHijri(Value, year, month, day);
    YearEdit->setValue(year);
    DayEdit->setMaximum(HijriDaysInMonth(year, month));
    DayEdit->setValue(day);
    MonthCombo->setCurrentIndex(month - 1);
    DateEdit->setDate(Value);
    static_cast<HijriNumberEdit*>(DayEdit)->fitText();
}

void THejriDatePicker::UpdateDayRange()
{
    // The spin box cuts a day beyond the new maximum down to it.
    DayEdit->setMaximum(HijriDaysInMonth(static_cast<quint16>(YearEdit->value()),
                                         static_cast<quint16>(MonthCombo->currentIndex() + 1)));
}

void THejriDatePicker::LayoutChildren()
{
    const int width = FCalenderType == ctGregorianCalen ? GregorianWidth : HijriWidth;
    // Right to left, the date edit keeps to the control's right edge.
    const int left = layoutDirection() == Qt::LeftToRight ? 0 : width - DateEditWidth;
    DateEdit->setGeometry(left, ChildTop, DateEditWidth, ChildHeight);
    if (size() != QSize(width, ControlHeight))
        setFixedSize(width, ControlHeight);
}

void THejriDatePicker::resizeEvent(QResizeEvent* event)
{
    QFrame::resizeEvent(event);
    LayoutChildren();
}

void THejriDatePicker::changeEvent(QEvent* event)
{
    QFrame::changeEvent(event);
    if (event->type() == QEvent::LayoutDirectionChange)
        LayoutChildren();
}

QString THejriDatePicker::FieldName() const
{
    if (const QWidget* top = window()) {
        for (const QLabel* label : top->findChildren<QLabel*>()) {
            if (label->buddy() != this)
                continue;
            QString name = label->text();
            name.remove(QLatin1Char('&'));
            name = name.trimmed();
            if (name.endsWith(QLatin1Char(':')))
                name.chop(1);
            if (!name.trimmed().isEmpty())
                return name.trimmed();
        }
    }
    return m_fieldName.isEmpty() ? DefaultFieldName : m_fieldName;
}

bool THejriDatePicker::AcceptTyped()
{
    // A refusal as the editor was left for another button (one that picks
    // an account, say) does not stop a later command.
    const bool refusedForThis = m_refusedFor && m_refusedFor == QApplication::focusWidget();
    m_refusedFor = nullptr;
    if (refusedForThis)
        return false;
    return ReadTyped(FCalenderType == ctGregorianCalen ? static_cast<QWidget*>(DateEdit)
                                                       : static_cast<QWidget*>(DayEdit))
           && ReadTyped(YearEdit);
}

bool THejriDatePicker::ReadTyped(QWidget* Editor, bool Refuse)
{
    auto* date = dynamic_cast<GregorianDateEdit*>(Editor);
    auto* number = dynamic_cast<HijriNumberEdit*>(Editor);
    if (date != nullptr && date->holdsDate())
        return true;
    if (number != nullptr) {
        if (number->holdsNumber())
            return true;
        if (const std::optional<QDate> typed = number->typedWholeDate()) {
            // The day editor was given a whole date: the three editors show it.
            quint16 year = 0, month = 0, day = 0;
            ToHijri(*typed, year, month, day);
            YearEdit->setValue(year);
            MonthCombo->setCurrentIndex(month - 1);
            DayEdit->setMaximum(HijriDaysInMonth(year, month));
            DayEdit->setValue(day);
            number->typingDone();
            // The editor shows the day again (its text is set without a
            // signal).
            number->fitText();
            return true;
        }
    }
    if (date == nullptr && number == nullptr)
        return true;
    if (Refuse) {
        refuse(Editor, date != nullptr ? date->text() : number->text());
    } else if (date != nullptr) {
        date->showHeld();
    } else {
        number->showHeld();
    }
    return false;
}

THejriDatePicker::~THejriDatePicker()
{
    // An editor of the picker that holds the focus loses it now, while the
    // picker is whole, and not in QWidget's destructor, where the editor
    // would call a picker that is one no more.
    m_closing = true;
    QWidget* focused = QApplication::focusWidget();
    if (focused && isAncestorOf(focused))
        focused->clearFocus();
}

void THejriDatePicker::EditorLeft(QWidget* Editor, bool ForAnotherControl)
{
    if (m_closing)
        return;
    // A whole date typed into the day editor is read as the editor is left.
    // Refused as the editor is left for a button, the button's command is to
    // stop (AcceptTyped).
    const bool refused = !ReadTyped(Editor, ForAnotherControl) && ForAnotherControl;
    QWidget* next = QApplication::focusWidget();
    m_refusedFor = refused && qobject_cast<QAbstractButton*>(next) != nullptr ? next : nullptr;
}

bool AcceptTypedDates(QWidget* Window)
{
    for (THejriDatePicker* picker : Window->findChildren<THejriDatePicker*>()) {
        if (picker->isVisibleTo(Window) && picker->isEnabledTo(Window) && !picker->AcceptTyped())
            return false;
    }
    return true;
}

void THejriDatePicker::refuse(QWidget* Editor, const QString& Text)
{
    // The editor shows again the date the picker holds.
    const bool hijri = Editor != DateEdit;
    if (auto* date = dynamic_cast<GregorianDateEdit*>(Editor))
        date->showHeld();
    else if (auto* number = dynamic_cast<HijriNumberEdit*>(Editor))
        number->showHeld();
    const QString text = NotADateText(FieldName(), Text, hijri);
    prompts().message(this, window()->windowTitle(), text, Prompts::Icon::Warning);
}

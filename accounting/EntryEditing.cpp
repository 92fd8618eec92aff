/*
 * Holds the steps that entry editors have in common, from typed fields to a posted journal entry.
 * Amounts are checked and compared in whole smallest units, NewEntry and AttachDocument fill an
 * EntryPosting::Entry, and PostEntry posts it, then closes the editor or shows why it failed.
 * PostEntry runs none of the checks on header, group or balance, so they belong before it. The
 * remaining functions build shared rows of fields and buttons: the widgets belong to the parent
 * passed in and come back through reference parameters, and the caller places them or the returned
 * layout.
 */
#include "EntryEditing.h"

#include "AmountWidth.h"
#include "ApplicationTitle.h"
#include "Calculator.h"
#include "ColumnLengths.h"
#include "EntryDateFields.h"
#include "Formatting.h"
#include "PostingOptions.h"
#include "Prompts.h"
#include "ReadingOrder.h"
#include "THejriDatePicker.h"
#include "TdmData.h"
#include "TfmAddTrans.h"
#include "TfmConfig.h"
#include "TfmMain.h"
#include "TfmTransDetails.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDialog>
#include <QEvent>
#include <QFont>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>

namespace EntryEditing {

QString ValueErrorText()
{
    return QStringLiteral("خطأ في القيمة المُدخلة");
}

QString NotPostedText()
{
    return QStringLiteral("لم يتم إدراج القيد");
}

QColor ModifyColor()
{
    return QColor(255, 251, 240);
}

bool IsEnterKey(const QEvent* Event)
{
    if (Event->type() != QEvent::KeyPress)
        return false;
    const int key = static_cast<const QKeyEvent*>(Event)->key();
    // Key_Return is the main key, Key_Enter the one on the numeric keypad.
    return key == Qt::Key_Return || key == Qt::Key_Enter;
}

QDateTime EntryTime(bool BackDated, const QDateTime& Day, int Hour)
{
    // An invalid time marks an entry that is not back-dated.
    if (!BackDated)
        return QDateTime();
    // Only the date of Day counts. Hour 13 adds 46800 seconds to midnight, which is 13:00 on a day
    // without a clock change; -1, a combo box with no choice, counts as 0.
    return QDateTime(Day.date(), QTime(0, 0)).addSecs(qint64(std::max(Hour, 0)) * 3600);
}

int ManualNumber(const QLineEdit* ManualID, int Default)
{
    const QString text = ManualID->text();
    if (ManualID->isHidden() || !IsNumber(text))
        return Default;
    bool whole = false;
    const int value = ArabicDigitsToLatin(text).toInt(&whole);
    // A number too large for an int, such as 3000000000, falls back to Default.
    return whole ? value : Default;
}

EntryPosting::Entry NewEntry(int GroupID, const QString& Title, const QLineEdit* ManualID, int Num,
                             const QCheckBox* OldDate, const THejriDatePicker* Date, const QComboBox* Hours)
{
    EntryPosting::Entry entry;
    entry.GroupID = GroupID;
    entry.Title = Title;
    entry.Num = ManualNumber(ManualID, Num);
    // The text is kept as typed, even where Num had to take the default.
    entry.ManualID = ManualID->text();
    // The index of the hour box is taken as the hour, so its items must stand in hour order from
    // 0.
    entry.Time = EntryTime(OldDate->isChecked(), Date->GetDate(), Hours->currentIndex());
    return entry;
}

void AttachDocument(EntryPosting::Entry& Entry, const QCheckBox* Attach, const QString& FileName,
                    const QLineEdit* DocumentTitle)
{
    // Unchecked, the entry gets no document even if a file name is still held from an earlier
    // choice.
    if (!Attach->isChecked())
        return;
    Entry.DocumentFile = FileName;
    Entry.DocumentTitle = DocumentTitle->text();
}

int ChosenGroup(bool SingleGroup, int GroupID, const TGroups& Groups, const QComboBox* GroupCombo)
{
    if (SingleGroup)
        return GroupID;
    // The box must list the groups in the order of Groups, since its index is used directly. No
    // choice gives -1, which CheckPostingGroup refuses.
    const int index = GroupCombo->currentIndex();
    return index >= 0 && index < Groups.size() ? Groups.at(index).GroupID : -1;
}

bool IsPostingGroup(bool SingleGroup, int SingleGroupID, const TGroups& Groups, int GroupID)
{
    if (SingleGroup)
        return GroupID == SingleGroupID;
    return std::any_of(Groups.cbegin(), Groups.cend(), [GroupID](const TGroupInfo& g) { return g.GroupID == GroupID; });
}

void SelectGroup(const TGroups& Groups, QComboBox* GroupCombo, int GroupID)
{
    int index = -1;
    for (int i = 0; i < Groups.size(); ++i) {
        if (Groups.at(i).GroupID == GroupID) {
            index = i;
            break;
        }
    }
    // A group that is not in the list clears the choice, so ChosenGroup then gives -1 instead of
    // some other group.
    GroupCombo->setCurrentIndex(index);
}

void ShowPostedEntry(int EntryID)
{
    // Without the automatic report, or before both windows exist, the posted entry is simply not
    // shown.
    if (fmMain && fmMain->AutoReport && fmTransDetails) {
        fmTransDetails->ShowEntry(EntryID);
        fmTransDetails->show();
        fmTransDetails->bbReportClick(nullptr);
    }
}

QString AmountValueRefusal(double Value, const QString& Typed, const QString& AccountName)
{
    if (Value < 0)
        return QStringLiteral("لايمكن إدخال قيمة سالبة");
    const QString refusal = TdmData::LineAmountRefusal(Value, Typed, AccountName);
    if (!refusal.isEmpty())
        return refusal;
    // The test is made in units, so a positive value that comes to 0 units at the posting
    // precision is refused too.
    if (AmountToUnits(Value) == 0)
        return QStringLiteral("لايمكن إدخال قيمة صفرية: يجب أن يكون المبلغ أكبر من صفر");
    return QString();
}

QString AmountRefusal(const QString& Text, double& Value, const QString& AccountName)
{
    // Read into a local first: the caller's Value changes only when the amount is accepted. It
    // starts at 0, so a text that is not Invalid but sets no value is still refused.
    double value = 0;
    if (ReadAmountText(Text, value) == AmountTextKind::Invalid)
        return TfmAddTrans::InvalidAmountText;
    const QString refusal = AmountValueRefusal(value, Text, AccountName);
    if (refusal.isEmpty())
        Value = value;
    return refusal;
}

qint64 AmountToUnits(double Value)
{
    // Whole units can be added and compared exactly. At two decimals 0.10 and 0.20 make 10 + 20 =
    // 30 units, the same as 0.30, whereas the sum as doubles differs from 0.3.
    return qint64(AmountUnits(Value, PostingAmountDecimals()));
}

bool CheckBalanced(qint64 CreditUnits, qint64 DebitUnits)
{
    if (CreditUnits == DebitUnits)
        return true;
    const int decimals = PostingAmountDecimals();
    const double scale = std::pow(10.0, decimals);
    auto total = [decimals, scale](const QString& Label, qint64 Units) {
        // Back to an amount for display only: at two decimals 155025 units are shown as 1550.25.
        // The comparison above has already been made in units.
        return Label + FormatNumber(double(Units) / scale, decimals).trimmed();
    };
    TfmMain::ShowError(QStringLiteral("Accounting"), QStringLiteral("مشكلة قيد "),
                       QStringLiteral("قيمة الطرف الدائن والطرف المدين غير متطابقة") + QLatin1Char('\n')
                           + total(QStringLiteral("مجموع الدائن: "), CreditUnits) + QLatin1Char('\n')
                           + total(QStringLiteral("مجموع المدين: "), DebitUnits));
    return false;
}

bool CheckEntryHeader(QWidget* Parent, const QLineEdit* ManualID, bool BackDated, const QDateTime& Day,
                      const QLineEdit* Title)
{
    QString refusal;
    // The tests form one chain, so only the first refusal is shown. The closing date matters only
    // for a back-dated entry, and a Day equal to OpenDate is still accepted. Where fmMain or
    // fmConfig is absent, its rule is passed over.
    if (fmMain && !fmMain->AutoTransNum && ManualID->text().trimmed().isEmpty())
        refusal = QStringLiteral("لابد من إدخال رقم السند");
    else if (BackDated && fmConfig && fmConfig->OpenDate.isValid() && Day < fmConfig->OpenDate)
        refusal = QStringLiteral("المعاملات مغلقة في هذا التاريخ");
    else if (Title->text().trimmed().isEmpty())
        refusal = QStringLiteral("لابد من إدخال عنوان القيد");
    else
        return true;
    ShowMessage(Parent, refusal);
    return false;
}

bool CheckPostingGroup(QWidget* Parent, bool Modify, bool ForeignGroup, int GroupID)
{
    // Tested before the missing choice: a group outside the user's list can leave the box without
    // a choice, and the message would then ask for a group instead of giving the real reason.
    if (Modify && ForeignGroup) {
        ShowMessage(Parent, QStringLiteral("لا يمكن تعديل قيد تابع لمجموعة لا يمكنك الإدراج فيها"));
        return false;
    }
    if (GroupID == -1) {
        ShowMessage(Parent, QStringLiteral("لابد من إختيار المجموعة"));
        return false;
    }
    return true;
}

void ShowPostingFailure(QWidget* Parent, const EntryPosting::Result& Result, const QString& LineTitle,
                        bool LineMessage)
{
    const QString module = QStringLiteral("accounting");
    using EntryPosting::Step;
    switch (Result.Failed) {
    case Step::None:
        return;
    case Step::Gone:
        ShowMessage(Parent, TdmData::EntryGoneText());
        return;
    case Step::DeleteOld:
        ShowMessage(Parent, QStringLiteral("حدث خطأ أثناء حذف القيد القديم") + QLatin1Char('\n') + Result.Error);
        return;
    // Both document steps share one text; Result.Error tells them apart.
    case Step::Document:
    case Step::Link:
        TfmMain::ShowError(module, QStringLiteral("خطأ أثناء إضافة الوثيقة"), Result.Error);
        return;
    case Step::Exception:
        ShowMessage(Parent, NotPostedText() + QLatin1Char('\n') + Result.Error);
        return;
    case Step::Line:
        // With LineMessage the reason appears twice, first in a message box and then in the error
        // dialog under LineTitle.
        if (LineMessage)
            ShowMessage(Parent, QStringLiteral("حدث خطأ: ") + Result.Error);
        TfmMain::ShowError(module, LineTitle, Result.Error);
        return;
    // Any step not named above is reported as a failure to insert the entry.
    default:
        TfmMain::ShowError(module, QStringLiteral("خطأ أثناء إدراج القيد"), Result.Error);
        return;
    }
}

bool PostEntry(QDialog* Editor, const EntryPosting::Entry& Entry, const QString& LineTitle, bool LineMessage)
{
    const EntryPosting::Result result = EntryPosting::Post(Entry);
    if (!result.ok()) {
        // The editor stays open with its input, so the user can correct it and post again.
        ShowPostingFailure(Editor, result, LineTitle, LineMessage);
        return false;
    }
    // The editor is closed first, so that the details window does not open behind a dialog that is
    // still modal.
    Editor->accept();
    ShowPostedEntry(result.EntryID);
    return true;
}

void ShowMessage(QWidget* Parent, const QString& Text)
{
    prompts().message(Parent, ApplicationTitle::get(), Text);
}

QPushButton* PlainButton(const QString& Text, QWidget* Parent)
{
    auto* b = new QPushButton(Text, Parent);
    // Qt makes push buttons inside a dialog auto-default, and Enter in a field could then press
    // one of them. Buttons made here respond only to a click or to a key while they have the
    // focus.
    b->setAutoDefault(false);
    b->setDefault(false);
    return b;
}

QVBoxLayout* RowButtons(QWidget* Parent, QPushButton*& NewRow, QPushButton*& Delete, QPushButton*& Select)
{
    // The layout has no parent yet; it takes effect and gets an owner once the caller adds it to
    // another layout.
    auto* buttons = new QVBoxLayout();
    NewRow = PlainButton(QStringLiteral("<"), Parent);
    NewRow->setToolTip(QStringLiteral("إضافة سطر جديد"));
    Delete = PlainButton(QStringLiteral("X"), Parent);
    Delete->setToolTip(QStringLiteral("حذف F4"));
    Select = PlainButton(QStringLiteral("ح"), Parent);
    Select->setToolTip(QStringLiteral("اختيار حساب"));
    for (QPushButton* b : {NewRow, Delete, Select}) {
        b->setFixedWidth(32);
        buttons->addWidget(b);
    }
    buttons->addStretch(1);
    return buttons;
}

QLabel* HeaderLabel(const QString& Text, QWidget* Parent)
{
    auto* label = new QLabel(Text, Parent);
    // Shown literally, so that characters such as "<" in a title are not read as markup.
    label->setTextFormat(Qt::PlainText);
    QFont font = label->font();
    font.setBold(true);
    // Relative to the label's own font: 10 points become 13.
    font.setPointSizeF(font.pointSizeF() * 1.3);
    label->setFont(font);
    label->setStyleSheet(QStringLiteral("QLabel { background: #1f4e79; color: white; padding: 8px; }"));
    return label;
}

QGridLayout* TitleRows(QWidget* Parent, QLabel*& DetailsLabel, QLineEdit*& Details, QLabel*& GroupLabel,
                       QComboBox*& Groups, QLabel*& ManualLabel, QLineEdit*& ManualID)
{
    auto* top = new QGridLayout();
    DetailsLabel = new QLabel(QStringLiteral("عنوان القيد"), Parent);
    Details = new QLineEdit(Parent);
    Details->setMaxLength(ColumnLengths::EntryDetails);
    GroupLabel = new QLabel(QStringLiteral("المجموعة"), Parent);
    Groups = new QComboBox(Parent);
    ManualLabel = new QLabel(Parent);
    ManualLabel->setTextFormat(Qt::PlainText);
    ManualID = new QLineEdit(Parent);
    ManualID->setMaxLength(ColumnLengths::ManualID);
    ManualID->setMaximumWidth(200);
    top->addWidget(DetailsLabel, 0, 0);
    // The title spans columns 1 to 3, above the group, the manual number's caption and its field.
    top->addWidget(Details, 0, 1, 1, 3);
    top->addWidget(GroupLabel, 1, 0);
    top->addWidget(Groups, 1, 1);
    top->addWidget(ManualLabel, 1, 2);
    top->addWidget(ManualID, 1, 3);
    // Extra width goes to the column of the group box, while the manual number keeps its limit of
    // 200 pixels.
    top->setColumnStretch(1, 1);
    return top;
}

QHBoxLayout* CommandButtons(QWidget* Parent, QPushButton*& Insert, QPushButton*& Save, QPushButton*& Load,
                            QPushButton*& Cancel)
{
    auto* buttons = new QHBoxLayout();
    Insert = PlainButton(QStringLiteral("إدراج القيد"), Parent);
    Save = PlainButton(QStringLiteral("حفظ المُدخلات"), Parent);
    Load = PlainButton(QStringLiteral("إسترجاع مُدخلات"), Parent);
    Cancel = PlainButton(QStringLiteral("إلغاء"), Parent);
    buttons->addWidget(Insert);
    buttons->addWidget(Save);
    buttons->addWidget(Load);
    // The stretch sets Cancel apart at the far end of the row.
    buttons->addStretch(1);
    buttons->addWidget(Cancel);
    return buttons;
}

QHBoxLayout* AmountRow(QWidget* Parent, QLabel*& Caption, QLineEdit*& Value, QLabel*& Currency, QPushButton*& Suggest)
{
    Caption = new QLabel(QStringLiteral("المبلغ"), Parent);
    Value = new QLineEdit(Parent);
    AmountField(Value);
    // Created without text; the caller fills in the currency.
    Currency = new QLabel(Parent);
    Currency->setTextFormat(Qt::PlainText);
    Suggest = PlainButton(QStringLiteral("إقتراح"), Parent);
    auto* valueRow = new QHBoxLayout();
    valueRow->addWidget(Value);
    valueRow->addWidget(Currency);
    valueRow->addWidget(Suggest);
    valueRow->addStretch(1);
    return valueRow;
}

QHBoxLayout* BackDateControls(QWidget* Parent, QCheckBox*& OldDate, THejriDatePicker*& Date, QComboBox*& Hours)
{
    oldDateFields(Parent, OldDate, Date, Hours);
    // Noon, since EntryTime reads the index as the hour. The check box is not part of the returned
    // row, so the caller has to place it.
    Hours->setCurrentIndex(12);
    auto* dateRow = new QHBoxLayout();
    dateRow->addWidget(Date);
    dateRow->addWidget(Hours);
    dateRow->addStretch(1);
    return dateRow;
}

void DocumentControls(QWidget* Parent, QCheckBox*& Attach, QPushButton*& Select, QLabel*& Path, QLabel*& TitleLabel,
                      QLineEdit*& Title)
{
    Attach = new QCheckBox(QStringLiteral("إرفاق وثيقة"), Parent);
    Select = PlainButton(QStringLiteral("..."), Parent);
    Select->setFixedWidth(32);
    // The same "-" that ClearDocumentInput shows when no file is chosen.
    Path = new QLabel(QStringLiteral("-"), Parent);
    Path->setTextFormat(Qt::PlainText);
    // In a right-to-left window Qt mirrors AlignRight to the left; AlignAbsolute keeps the path on
    // the right side.
    Path->setAlignment(Qt::AlignRight | Qt::AlignAbsolute | Qt::AlignVCenter);
    ReadLeftToRight(Path);
    TitleLabel = new QLabel(QStringLiteral("تفصيل الوثيقة"), Parent);
    Title = new QLineEdit(Parent);
    Title->setMaxLength(ColumnLengths::DocumentTitle);
}

} // namespace EntryEditing

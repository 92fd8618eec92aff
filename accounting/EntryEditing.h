#pragma once

#include "EntryPosting.h"
#include "TGroup.h"
#include "WidgetDeclarations.h"

#include <QColor>
#include <QDateTime>
#include <QString>
#include <QStringList>

class QDialog;
class QEvent;
class QGridLayout;
class QHBoxLayout;

// Small pieces that every journal-entry editor shares.
namespace EntryEditing {

// Texts every editor shows.
QString ValueErrorText();    // "خطأ في القيمة المُدخلة"
QString NotPostedText();     // "لم يتم إدراج القيد"
// The colour of the grids while an entry is modified.
QColor ModifyColor();

// A press of Enter (either key).
bool IsEnterKey(const QEvent* Event);

// The time of a back-dated entry: the chosen day at the chosen hour (minutes
// and seconds 0); invalid (the server's time) when not back-dated.
QDateTime EntryTime(bool BackDated, const QDateTime& Day, int Hour);
// The voucher number typed in a shown manual-number box when it is a whole
// number (Arabic-Indic digits allowed); Default otherwise.
int ManualNumber(const QLineEdit* ManualID, int Default);
// A manual entry as an editor posts it: the group and the title, the voucher
// number typed (ManualNumber, Num otherwise) and the text of its box, and
// the time chosen by the back-dating controls (EntryTime). The caller adds
// the lines, the value and, for a modified entry, the EntryID.
EntryPosting::Entry NewEntry(int GroupID, const QString& Title, const QLineEdit* ManualID, int Num,
                             const QCheckBox* OldDate, const THejriDatePicker* Date, const QComboBox* Hours);
// With the attachment box checked, the entry stores and links the chosen
// file under the title typed for it.
void AttachDocument(EntryPosting::Entry& Entry, const QCheckBox* Attach, const QString& FileName,
                    const QLineEdit* DocumentTitle);
// The posting group: the single one, or that of the chosen row of the box;
// -1 when none is chosen.
int ChosenGroup(bool SingleGroup, int GroupID, const TGroups& Groups, const QComboBox* GroupCombo);
// True when the user may post in GroupID.
bool IsPostingGroup(bool SingleGroup, int SingleGroupID, const TGroups& Groups, int GroupID);
// Selects the row of GroupID in the box (none when the user is not in it).
void SelectGroup(const TGroups& Groups, QComboBox* GroupCombo, int GroupID);
// After a committed entry: with the report option on, its details window and
// its printed form.
void ShowPostedEntry(int EntryID);
// Why an editor refuses an amount: a negative one ("لايمكن إدخال قيمة
// سالبة"), one that is 0 at the amount precision, and one the ledger could
// not store (TdmData::LineAmountRefusal, quoting Typed and naming
// AccountName when given). Empty when the ledger takes it.
QString AmountValueRefusal(double Value, const QString& Typed = QString(), const QString& AccountName = QString());
// The same for an amount typed as Text and read as ReadAmountText reads it
// (the refusal quotes Text); a text that is no amount gets
// TfmAddTrans::InvalidAmountText. Value holds the amount when the result is
// empty.
QString AmountRefusal(const QString& Text, double& Value, const QString& AccountName = QString());
// An amount in whole smallest units of the amount precision, as the ledger
// stores it.
qint64 AmountToUnits(double Value);
// The grid editors' balance rule, at the smallest unit: the credit total
// equals the debit total (both in AmountToUnits). Otherwise False, and the
// "مشكلة قيد " error dialog shows the text, then both totals with their
// labels and the amount precision's decimals.
bool CheckBalanced(qint64 CreditUnits, qint64 DebitUnits);
// The rules that the grid editors check one after the other: a voucher
// number when the numbers are not automatic, a back date not before the
// open date, and the entry's title. False (shown) when one fails.
bool CheckEntryHeader(QWidget* Parent, const QLineEdit* ManualID, bool BackDated, const QDateTime& Day,
                      const QLineEdit* Title);
// The last rules of every editor: a modified entry must belong to one of the
// user's posting groups, and a posting needs a group. False (shown) when one
// fails.
bool CheckPostingGroup(QWidget* Parent, bool Modify, bool ForeignGroup, int GroupID);
// Shows why a posting failed: the line title is that of a refused line (the
// template dialog has its own); LineMessage shows "حدث خطأ: " and the reason
// before the error dialog of a refused line.
void ShowPostingFailure(QWidget* Parent, const EntryPosting::Result& Result,
                        const QString& LineTitle = QStringLiteral("خطأ أثناء إدراج القيد"),
                        bool LineMessage = false);
// Posts the entry for an editor. A failure is shown (ShowPostingFailure with
// LineTitle and LineMessage) and gives False, the editor staying open;
// otherwise the editor ends with OK and the posted entry is shown
// (ShowPostedEntry).
bool PostEntry(QDialog* Editor, const EntryPosting::Entry& Entry,
               const QString& LineTitle = QStringLiteral("خطأ أثناء إدراج القيد"), bool LineMessage = false);
// A plain message box of the program.
void ShowMessage(QWidget* Parent, const QString& Text);
// A button that Enter in a field never presses by itself.
QPushButton* PlainButton(const QString& Text, QWidget* Parent);
// The row buttons beside a grid: a new row ("<"), delete ("X", F4) and the
// account picker ("ح"), stacked.
QVBoxLayout* RowButtons(QWidget* Parent, QPushButton*& NewRow, QPushButton*& Delete, QPushButton*& Select);
// The coloured header label of an editor.
QLabel* HeaderLabel(const QString& Text, QWidget* Parent);
// The rows under the header of a grid editor: the entry's title, then the
// posting group and the manual voucher number.
QGridLayout* TitleRows(QWidget* Parent, QLabel*& DetailsLabel, QLineEdit*& Details, QLabel*& GroupLabel,
                       QComboBox*& Groups, QLabel*& ManualLabel, QLineEdit*& ManualID);
// The command row of a grid editor: insert, save a draft, load a draft and,
// apart, cancel.
QHBoxLayout* CommandButtons(QWidget* Parent, QPushButton*& Insert, QPushButton*& Save, QPushButton*& Load,
                            QPushButton*& Cancel);
// The amount row of the double-entry dialogs: the caption, the amount (read
// left to right, wide enough for the widest amount), the currency and the
// button that suggests an amount.
QHBoxLayout* AmountRow(QWidget* Parent, QLabel*& Caption, QLineEdit*& Value, QLabel*& Currency, QPushButton*& Suggest);
// The back-dating controls (the box, the calendar and the hours, noon
// chosen) and the row of the calendar and the hours.
QHBoxLayout* BackDateControls(QWidget* Parent, QCheckBox*& OldDate, THejriDatePicker*& Date, QComboBox*& Hours);
// The attachment's controls: the box, the file button, the file's path (read
// left to right) and the document's title with its caption.
void DocumentControls(QWidget* Parent, QCheckBox*& Attach, QPushButton*& Select, QLabel*& Path, QLabel*& TitleLabel,
                      QLineEdit*& Title);

} // namespace EntryEditing

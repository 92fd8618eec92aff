#pragma once

#include <QString>
#include <QStyledItemDelegate>

#include <initializer_list>

class QAbstractItemView;

// How the cells of a grid or list are shown, while they keep the text or
// value the window reads and writes:
// - Amount: money through FormatAmount (thousands separators and the
//   configured decimals), whether the cell holds a number or its plain text;
// - Quantity: counts and quantities through FormatQuantity;
// - Text: as it is, but an account caption's code ("[CL-] name") stays in the
//   order it is written, as codes read left to right.
// A cell that holds no number is shown as it is in every kind. Editing shows
// and takes the cell's own text: amounts and quantities are edited as text,
// also where the cell holds a number. Amounts and quantities read left to right,
// shown and typed (ReadingOrder.h).
class ShownTextDelegate : public QStyledItemDelegate
{
    Q_OBJECT
public:
    enum class Kind { Text, Amount, Quantity };

    explicit ShownTextDelegate(Kind Kind, QObject* Parent = nullptr);

    Kind kind() const { return m_kind; }
    QString displayText(const QVariant& Value, const QLocale& Locale) const override;
    QWidget* createEditor(QWidget* Parent, const QStyleOptionViewItem& Option,
                          const QModelIndex& Index) const override;
    // The text of Value as a cell of Kind shows it.
    static QString ShownText(Kind Kind, const QVariant& Value);

protected:
    void initStyleOption(QStyleOptionViewItem* Option, const QModelIndex& Index) const override;

private:
    Kind m_kind;
};

// The columns of View shown as amounts, or as quantities.
void ShowAmounts(QAbstractItemView* View, std::initializer_list<int> Columns);
void ShowQuantities(QAbstractItemView* View, std::initializer_list<int> Columns);
// The rows of View (every column without a delegate of its own) show
// account codes in the order they are written.
void ShowCodesInOrder(QAbstractItemView* View);

// The text a view shows in a cell: its delegate's text of the cell's value.
QString ShownText(const QAbstractItemView* View, int Row, int Column);

// Text that begins with a bracketed code ("[CL-] محمد علي") with the code
// and its brackets kept left to right in a right-to-left line (Unicode
// isolates around them); any other text as it is.
QString CodeInOrder(const QString& Text);

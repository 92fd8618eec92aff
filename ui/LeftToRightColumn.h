#pragma once

#include "ReadingOrder.h"
#include "TextLimit.h"

#include <QAbstractItemView>
#include <QStyleOptionViewItem>

// The cells of a grid column that read left to right in a right-to-left
// grid (formulas such as "16%(1)", which would otherwise show as "%(1)16"):
// drawn and typed left to right, kept at the side where the grid's other
// cells start. A MaxLength above 0 limits what is typed, as
// LimitColumnText does.
class LeftToRightDelegate : public CellLengthDelegate
{
public:
    LeftToRightDelegate(int MaxLength, QObject* Parent)
        : CellLengthDelegate(MaxLength > 0 ? MaxLength : 32767, Parent)
    {
    }

    // Public, so that what a cell is drawn with can be asked.
    void initStyleOption(QStyleOptionViewItem* Option, const QModelIndex& Index) const override
    {
        CellLengthDelegate::initStyleOption(Option, Index);
        ReadLeftToRight(Option);
    }

    QWidget* createEditor(QWidget* Parent, const QStyleOptionViewItem& Option, const QModelIndex& Index) const override
    {
        QWidget* editor = CellLengthDelegate::createEditor(Parent, Option, Index);
        if (editor)
            ReadLeftToRight(editor);
        return editor;
    }
};

inline void LeftToRightColumn(QAbstractItemView* View, int Column, int MaxLength = 0)
{
    View->setItemDelegateForColumn(Column, new LeftToRightDelegate(MaxLength, View));
}

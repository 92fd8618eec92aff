#pragma once

#include <QBoxLayout>
#include <QWidget>

#include <initializer_list>

// A dialog's buttons in a row of their own, centred between two stretches.
inline QHBoxLayout* centredButtons(std::initializer_list<QWidget*> Buttons)
{
    auto* row = new QHBoxLayout;
    row->addStretch(1);
    for (QWidget* button : Buttons)
        row->addWidget(button);
    row->addStretch(1);
    return row;
}

// A dialog's fields with its centred buttons below them, 8 pixels apart.
inline QVBoxLayout* fieldsAboveButtons(QWidget* Dialog, QLayout* Fields, std::initializer_list<QWidget*> Buttons)
{
    auto* outer = new QVBoxLayout(Dialog);
    outer->addLayout(Fields);
    outer->addSpacing(8);
    outer->addLayout(centredButtons(Buttons));
    return outer;
}

/*
 * Builds the lower part of a choosing dialog and installs the dialog's outer layout.
 */
#include "SelectButtons.h"

#include <QDialog>
#include <QHBoxLayout>
#include <QLayout>
#include <QPushButton>
#include <QVBoxLayout>

// Select and Cancel are set here for the caller; Dialog owns both buttons as their parent.
void AddSelectButtons(QDialog* Dialog, QLayout* Fields, QPushButton*& Select, QPushButton*& Cancel)
{
    Select = new QPushButton(QStringLiteral("إختيار"), Dialog);
    Select->setObjectName(QStringLiteral("bbSelect"));
    Select->setDefault(true);
    Cancel = new QPushButton(QStringLiteral("إلغاء"), Dialog);
    Cancel->setObjectName(QStringLiteral("bbCancel"));

    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(Select);
    buttons->addWidget(Cancel);
    buttons->addStretch(1);

    auto* outer = new QVBoxLayout(Dialog);
    outer->addLayout(Fields);
    outer->addSpacing(8);
    outer->addLayout(buttons);
    // Ties the dialog to its layout's size hint, so the user cannot resize it.
    outer->setSizeConstraint(QLayout::SetFixedSize);

    QObject::connect(Cancel, &QPushButton::clicked, Dialog, &QDialog::reject);
}

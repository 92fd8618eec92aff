/*
 * Builds a modal-style form for approving an execution: two edits for title and details, with
 * client and amount as labels left blank here. Its buttons merely end the dialog with a result;
 * nothing is stored.
 */
#include "TfmApproveProc.h"

#include "HistoryEdits.h"
#include "PlainLabel.h"
#include "ReadingOrder.h"

#include <QFormLayout>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

TfmApproveProc::TfmApproveProc(QWidget* parent)
    : QDialog(parent)
{
    setObjectName(QStringLiteral("fmApproveProc"));
    setWindowTitle(QStringLiteral("إعتماد إجراء"));
    setLayoutDirection(Qt::RightToLeft);
    resize(475, 240);
    // Must precede the form rows, which place edTitle and edDetails.
    MakeHistoryEdits(this, edTitle, edDetails);
    laClientLabel = plainLabel(this, QStringLiteral("laClientLabel"), QStringLiteral("العميل"));
    laClient = plainLabel(this, QStringLiteral("laClient"));
    laValueLabel = plainLabel(this, QStringLiteral("laValueLabel"), QStringLiteral("المبلغ"));
    laValue = plainLabel(this, QStringLiteral("laValue"));
    ReadLeftToRight(laValue);
    bbOk = new QPushButton(QStringLiteral("تم"), this);
    bbOk->setObjectName(QStringLiteral("bbOk"));
    // Enter pressed in a line edit therefore accepts the dialog.
    bbOk->setDefault(true);
    BitBtn3 = new QPushButton(QStringLiteral("إلغاء"), this);
    BitBtn3->setObjectName(QStringLiteral("BitBtn3"));

    auto* form = new QFormLayout;
    form->addRow(plainLabel(QStringLiteral("العنوان"), this), edTitle);
    form->addRow(plainLabel(QStringLiteral("التفصيل"), this), edDetails);
    form->addRow(laClientLabel, laClient);
    form->addRow(laValueLabel, laValue);
    auto* buttons = new QHBoxLayout;
    // Leading stretch packs the buttons at the row's end, the left side in this right-to-left
    // layout.
    buttons->addStretch();
    buttons->addWidget(bbOk);
    buttons->addWidget(BitBtn3);
    auto* layout = new QVBoxLayout(this);
    // Nesting hands the parentless form to the dialog's layout, which then owns it.
    layout->addLayout(form);
    layout->addLayout(buttons);
    connect(bbOk, &QPushButton::clicked, this, &QDialog::accept);
    // Escape takes this same reject path.
    connect(BitBtn3, &QPushButton::clicked, this, &QDialog::reject);
}

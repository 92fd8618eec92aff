/*
 * Shows one instalment part for cancelling and passes the typed comment to
 * TInstallment::CancelPart. SetupCancelPart loads the part through FillPart and runs the dialog
 * modally only when that succeeds; the button then accepts the dialog only after CancelPart has
 * succeeded. The TInstallment made by FillPart is kept for the later cancel, so the error texts
 * shown come from that same object. Once exec returns the dialog is already freed, so a caller
 * must not use a plain pointer to it afterwards.
 */
#include "TfmCancelInstallmentPart.h"

#include "ApplicationTitle.h"
#include "ColumnLengths.h"
#include "Formatting.h"
#include "PlainLabel.h"
#include "Prompts.h"
#include "RightCheck.h"
#include "TInstallment.h"
#include "TSecurityClass.h"
#include "TdmData.h"

#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

TfmCancelInstallmentPart::TfmCancelInstallmentPart(QWidget* parent) : QDialog(parent)
{
    setAttribute(Qt::WA_DeleteOnClose);
    buildWindow();
}

TfmCancelInstallmentPart::~TfmCancelInstallmentPart()
{
    delete Installment;
}

void TfmCancelInstallmentPart::buildWindow()
{
    setObjectName(QStringLiteral("fmCancelInstallmentPart"));
    setWindowTitle(QStringLiteral("إلغاء قسط"));
    setLayoutDirection(Qt::RightToLeft);

    QLabel* heading = plainLabel(this, QStringLiteral("Label1"), QStringLiteral("إلغاء قسط"));
    laClientName = plainLabel(this, QStringLiteral("laClientName"));
    laTitle = plainLabel(this, QStringLiteral("laTitle"));
    laDueDate = plainLabel(this, QStringLiteral("laDueDate"));
    laPartValue = plainLabel(this, QStringLiteral("laPartValue"));
    edComment = new QLineEdit(this);
    edComment->setObjectName(QStringLiteral("edComment"));
    edComment->setMaxLength(ColumnLengths::InstallmentComment);
    bbApplyCancel = new QPushButton(QStringLiteral("إلغاء"), this);
    bbApplyCancel->setObjectName(QStringLiteral("bbApplyCancel"));

    auto* grid = new QGridLayout;
    int row = 0;
    for (auto [caption, value] : {std::pair<QString, QWidget*>{QStringLiteral("العميل"), laClientName},
                                  {QStringLiteral("عنوان القسط"), laTitle},
                                  {QStringLiteral("تاريخ القسط"), laDueDate},
                                  {QStringLiteral("قيمة القسط"), laPartValue},
                                  {QStringLiteral("تعليق"), edComment}}) {
        grid->addWidget(plainLabel(caption, this), row, 0);
        grid->addWidget(value, row++, 1);
    }
    grid->setColumnStretch(1, 1);
    auto* outer = new QVBoxLayout(this);
    outer->addWidget(heading);
    outer->addLayout(grid);
    outer->addWidget(bbApplyCancel, 0, Qt::AlignHCenter);

    connect(bbApplyCancel, &QPushButton::clicked, this, [this] { bbApplyCancelClick(); });
}

bool TfmCancelInstallmentPart::FillPart(int APartID)
{
    PartID = APartID;
    // FillPart may run again, so the earlier object is dropped first; on the first run the pointer
    // is null and the delete does nothing.
    delete Installment;
    Installment = new TInstallment(dmData->IBConnection1, dmData->SQLTransaction1);
    TInstallmentPart part;
    if (!Installment->GetPart(PartID, part))
        return false;
    laTitle->setText(part.Title);
    laClientName->setText(part.ClientName);
    laDueDate->setText(FormatDate(part.DueDate));
    // Up to 15 significant digits and no padding zeros: 1250.50 shows as 1250.5.
    laPartValue->setText(QString::number(part.PartValue, 'g', 15));
    edComment->setText(part.Comments);
    return true;
}

void TfmCancelInstallmentPart::SetupCancelPart(int APartID)
{
    if (!FillPart(APartID)) {
        Prompts::instance().message(this, ApplicationTitle::get(), Installment->GetLastError());
        // exec has not run on this path, so nothing would free the dialog on closing; it is queued
        // for deletion here instead.
        deleteLater();
        return;
    }
    exec();   // frees the dialog when it closes
}

void TfmCancelInstallmentPart::bbApplyCancelClick()
{
    if (!HasRight(this, {&TSecurityClass::CanUseClient}))
        return;
    // The length is counted in UTF-8 bytes after trimming, and more than 2 are needed. One Arabic
    // letter takes 2 bytes and is refused, two letters take 4 and pass; plain Latin text needs
    // three letters.
    if (edComment->text().trimmed().toUtf8().size() <= 2) {
        Prompts::instance().message(this, ApplicationTitle::get(), QStringLiteral("لابد من كتابة تعليق "));
        return;
    }
    if (!Installment)
        FillPart(PartID);
    if (Installment->CancelPart(PartID, edComment->text()))
        accept();
    else
        Prompts::instance().message(this, ApplicationTitle::get(), Installment->GetLastError());
}

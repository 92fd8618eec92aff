/*
 * Shows the voucher-number generator and lets a user with the right to do so set it to another
 * value. The constructor leaves the number empty, so ShowCurrent has to be called before the
 * window is of use; bbApplyClick calls it again after a change. Every query runs on the shared
 * dmData->sqGeneral, so each method closes it and clears its parameters first, and the reading
 * methods copy the result before closing it again.
 */
#include "TfmSetTransNum.h"
#include "Formatting.h"
#include "ReadingOrder.h"
#include "RightCheck.h"
#include "TSecurityClass.h"

#include "ApplicationTitle.h"
#include "FbQuery.h"
#include "PlainLabel.h"
#include "Prompts.h"
#include "TdmData.h"
#include "TfmMain.h"

#include <QDate>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include <limits>

TfmSetTransNum::TfmSetTransNum(QWidget* parent)
    : QWidget(parent)
{
    // Closing deletes the object, so it must be created with new, and a pointer to it is invalid
    // after that.
    setAttribute(Qt::WA_DeleteOnClose);
    setLayoutDirection(Qt::RightToLeft);

    laNum = plainLabel(QString(), this);
    laTransNum = plainLabel(QString(), this);
    QFont bold = laTransNum->font();
    bold.setBold(true);
    laTransNum->setFont(bold);
    laChangeTo = new QLabel(QStringLiteral("تغيير إلى"), this);
    edTransNum = new QLineEdit(this);
    ReadLeftToRight(edTransNum);
    bbApply = new QPushButton(QStringLiteral("تطبيق"), this);
    bbApply->setDefault(true);
    bbCancel = new QPushButton(QStringLiteral("إغلاق"), this);
    bbCancel->setAutoDefault(false);

    auto* grid = new QGridLayout;
    grid->addWidget(laNum, 0, 0);
    grid->addWidget(laTransNum, 0, 1);
    grid->addWidget(laChangeTo, 1, 0);
    grid->addWidget(edTransNum, 1, 1);
    grid->setColumnStretch(1, 1);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(bbApply);
    buttons->addWidget(bbCancel);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(grid);
    layout->addStretch(1);
    layout->addLayout(buttons);

    connect(bbApply, &QPushButton::clicked, this, &TfmSetTransNum::bbApplyClick);
    // The window is a plain QWidget, and a default button answers Enter only in a QDialog. The
    // field's own signal makes Enter apply the number.
    connect(edTransNum, &QLineEdit::returnPressed, this, &TfmSetTransNum::bbApplyClick);
    connect(bbCancel, &QPushButton::clicked, this, &QWidget::close);
    resize(340, 140);
}

TfmSetTransNum::~TfmSetTransNum() = default;

void TfmSetTransNum::ShowCurrent()
{
    setWindowTitle(QStringLiteral("ضبط ") + fmMain->NumName);
    laNum->setText(fmMain->NumName + QStringLiteral(" الحالي"));
    FbQuery* q = dmData->sqGeneral;
    q->close();
    q->clearParams();
    // A step of 0 returns the generator's value unchanged, and RDB$Database has exactly one row,
    // so one number comes back.
    q->setSql(QStringLiteral("select GEN_ID(GenTransNum, 0) from RDB$Database"));
    q->open();
    const QString current = QString::number(q->field(0).asInt64());
    q->close();
    laTransNum->setText(current);
    edTransNum->setText(current);
}

int TfmSetTransNum::highestNumberThisYear()
{
    const QDate today = dmData->GetServerTime().date();
    FbQuery* q = dmData->sqGeneral;
    q->close();
    q->clearParams();
    q->setSql(QStringLiteral("select max(Num) from TransTitles where TransTime >= :YearStart and TransTime < :NextYear"));
    // The range includes its start and excludes its end: for 2024 it runs from 1 January 2024
    // 00:00 to just before 1 January 2025 00:00, so the last moments of December count.
    q->setParam(QStringLiteral("YearStart"), QDateTime(QDate(today.year(), 1, 1), QTime(0, 0)));
    q->setParam(QStringLiteral("NextYear"), QDateTime(QDate(today.year() + 1, 1, 1), QTime(0, 0)));
    q->open();
    // max over no rows still returns one row, holding null, which becomes 0.
    const int highest = q->field(0).isNull() ? 0 : q->field(0).asInteger();
    q->close();
    return highest;
}

void TfmSetTransNum::bbApplyClick()
{
    if (!HasRight(this, {&TSecurityClass::CanEditAccounts}))
        return;
    const QString text = ArabicDigitsToLatin(edTransNum->text()).trimmed();
    // The digit test refuses signs and separators. A text too long for 64 bits, or an empty one,
    // fails at the latest in toLongLong, which clears ok.
    bool ok = TfmMain::IsDigits(text);
    // Parsing in 64 bits lets 2147483648 come through as a number and be refused by the comparison
    // below.
    const qlonglong value = ok ? text.toLongLong(&ok, 10) : 0;
    if (!ok || value > std::numeric_limits<qint32>::max()) {
        prompts().message(this, ApplicationTitle::get(),
                          fmMain->NumName + QStringLiteral(" غير صالح: أدخل عدداً صحيحاً من 0 إلى ")
                              + QString::number(std::numeric_limits<qint32>::max()));
        edTransNum->setFocus();
        edTransNum->selectAll();
        return;
    }
    // Voucher numbers after the new one that this year's entries already
    // carry would be given out again: set it only when the user says so.
    const int highest = highestNumberThisYear();
    // With entries up to 120 and a new value of 100, the question names 101 to 120 as the numbers
    // that would repeat. A value of 120 asks nothing, since the next number is 121.
    if (highest > value
        && !prompts().question(this, windowTitle(),
                               QStringLiteral("يوجد في هذه السنة قيود حتى %1 %2، فضبطه إلى %3 سيكرر الأرقام من %4 إلى %2."
                                              "\nهل تريد ضبطه رغم ذلك؟")
                                   .arg(fmMain->NumName)
                                   .arg(highest)
                                   .arg(value)
                                   .arg(value + 1)))
        return;
    // The statement takes no parameter: it is built from the parsed number.
    FbQuery* q = dmData->sqGeneral;
    q->close();
    q->clearParams();
    q->setSql(QStringLiteral("set generator GENTRANSNUM to ") + QString::number(value));
    q->execSql();
    // Kept at once: a later rollback of the shared transaction would undo it.
    dmData->Commit();
    // Reads the value back from the database, so the window shows what was really stored.
    ShowCurrent();
}

/*
 * Copies the Messages rows through the shared query dmData->sqGeneral into a read-only grid, from
 * which a system administrator can clear the whole list. ShowMessages sets the rows, title,
 * selection and button state in one pass, and the grid's signals then keep the hint in step
 * through StringGrid1Click. Deleting passes a row check, a right check and a question before it
 * reaches the database, and a success closes the box instead of refilling the grid.
 */
#include "TfmMsgsBox.h"

#include "FbQuery.h"
#include "Formatting.h"
#include "ErrorText.h"
#include "Prompts.h"
#include "RightCheck.h"
#include "TSecurityClass.h"
#include "TdmData.h"
#include "TfmMain.h"

#include <QHBoxLayout>
#include <QHeaderView>
#include <QPushButton>
#include <QTableWidget>
#include <QVBoxLayout>

TfmMsgsBox* fmMsgsBox = nullptr;

namespace {

const QString DeleteCaption = QStringLiteral("حذف الرسائل");
const QString DeleteQuestion = QStringLiteral("هل تريد حذف هذه الرسائل نهائياً");

// The values serve both as grid columns and as indexes into texts in ShowMessages, so the header
// labels and that array must keep this order.
enum Column { TimeColumn, TextColumn, UserColumn };

} // namespace

TfmMsgsBox::TfmMsgsBox(QWidget* parent)
    : QDialog(parent)
{
    setObjectName(QStringLiteral("fmMsgsBox"));
    setLayoutDirection(Qt::RightToLeft);
    // Wide enough for the three columns without a scroll bar.
    resize(600, 189);

    StringGrid1 = new QTableWidget(0, 3, this);
    StringGrid1->setObjectName(QStringLiteral("StringGrid1"));
    StringGrid1->setLayoutDirection(Qt::RightToLeft);
    StringGrid1->setHorizontalHeaderLabels(
        {QStringLiteral("زمن الرسالة"), QStringLiteral("نص الرسالة"), QStringLiteral("المستخدم")});
    StringGrid1->verticalHeader()->hide();
    StringGrid1->horizontalHeader()->setStretchLastSection(true);
    StringGrid1->setColumnWidth(TimeColumn, 110);
    StringGrid1->setColumnWidth(TextColumn, 350);
    StringGrid1->setColumnWidth(UserColumn, 70);
    // The messages are read here, never changed: nothing typed could be stored.
    StringGrid1->setEditTriggers(QAbstractItemView::NoEditTriggers);

    bbDelete = new QPushButton(DeleteCaption, this);
    bbDelete->setObjectName(QStringLiteral("bbDelete"));
    BitBtn3 = new QPushButton(QStringLiteral("إلغاء"), this);
    BitBtn3->setObjectName(QStringLiteral("BitBtn3"));

    auto* buttons = new QHBoxLayout;
    buttons->addWidget(bbDelete);
    buttons->addStretch(1);
    buttons->addWidget(BitBtn3);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(StringGrid1, 1);
    layout->addLayout(buttons);

    // This signal covers keyboard moves and setCurrentCell; cellClicked below adds clicks on the
    // cell that is already current.
    connect(StringGrid1, &QTableWidget::currentCellChanged, this, [this] { StringGrid1Click(); });
    connect(StringGrid1, &QTableWidget::cellClicked, this, [this] { StringGrid1Click(); });
    connect(bbDelete, &QPushButton::clicked, this, &TfmMsgsBox::bbDeleteClick);
    connect(BitBtn3, &QPushButton::clicked, this, &TfmMsgsBox::BitBtn3Click);
}

TfmMsgsBox::~TfmMsgsBox()
{
    if (fmMsgsBox == this)
        fmMsgsBox = nullptr;
}

void TfmMsgsBox::ShowMessages()
{
    // The login form uses this query too, so an earlier result and its parameters are cleared
    // before the new SQL is set.
    FbQuery* q = dmData->sqGeneral;
    q->close();
    q->clearParams();
    q->setSql(QStringLiteral("select * from Messages order by MessageID desc"));
    q->open();
    // Going through zero rows frees the old items; the second call creates the rows that setItem
    // needs.
    StringGrid1->setRowCount(0);
    StringGrid1->setRowCount(q->recordCount());
    int row = 0;
    for (q->first(); !q->eof(); q->next(), ++row) {
        const FbField time = q->field(QStringLiteral("MsgTime"));
        // A null time gives an empty cell. In the pattern mm is the month, so minutes are written
        // nn.
        const QString texts[] = {
            time.isNull() ? QString() : FormatDateTimePattern(QStringLiteral("yyyy-mm-dd hh:nn:ss"), time.asDateTime()),
            q->field(QStringLiteral("MsgText")).asString(),
            q->field(QStringLiteral("UserName")).asString(),
        };
        for (int column = TimeColumn; column <= UserColumn; ++column)
            StringGrid1->setItem(row, column, new QTableWidgetItem(texts[column]));
    }
    setWindowTitle(QString::number(StringGrid1->rowCount()) + QStringLiteral(" رسالة"));
    q->close();
    if (StringGrid1->rowCount() > 0)
        StringGrid1->setCurrentCell(0, TextColumn);
    StringGrid1Click();
    // Only a system administrator deletes the messages, and only when there are some.
    bbDelete->setEnabled(StringGrid1->rowCount() > 0 && fmMain != nullptr && fmMain->Security != nullptr
                         && fmMain->Security->IsSysAdm());
    show();
    raise();
    activateWindow();
}

void TfmMsgsBox::StringGrid1Click()
{
    // A long message is read whole in the hint.
    const int row = StringGrid1->currentRow();
    // The current row is -1 while no cell is selected, as when ShowMessages empties the grid.
    if (StringGrid1->rowCount() == 0 || row < 0)
        return;
    const QTableWidgetItem* item = StringGrid1->item(row, TextColumn);
    StringGrid1->setToolTip(item ? item->text() : QString());
}

void TfmMsgsBox::bbDeleteClick()
{
    if (StringGrid1->rowCount() == 0)
        return;
    // The button's state dates from the last ShowMessages, so the right is checked again at the
    // click.
    if (!HasRight(this, {&TSecurityClass::IsSysAdm}))
        return;
    if (!prompts().question(this, DeleteCaption, DeleteQuestion))
        return;
    try {
        dmData->DeleteAllMessages();
    } catch (const std::exception& e) {
        // The exception ends here because Qt does not support throwing through a slot; the box
        // stays open with its rows.
        TfmMain::AppException(DeleteFailureText(e));
        return;
    }
    close();
}

void TfmMsgsBox::BitBtn3Click()
{
    close();
}

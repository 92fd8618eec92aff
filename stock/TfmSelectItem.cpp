/*
 * Finds an item by a piece of its name or information and returns its code. SearchItem is the way
 * in: it resets the state, queries Items and answers by itself when there is no match or just one;
 * with several it fills the grid and runs the dialog. Keys and double clicks lead to SelectRow,
 * which stores SelectedCode and accepts, so that exec() returns and SearchItem hands the code
 * back. An empty result stands alike for nothing found, a cancelled choice and a failed query.
 */
#include "TfmSelectItem.h"

#include "ExecPicker.h"
#include "FbError.h"
#include "FbQuery.h"
#include "TdmData.h"
#include "TfmMain.h"

#include <QHeaderView>
#include <QKeyEvent>
#include <QTableWidget>
#include <QVBoxLayout>

TfmSelectItem* fmSelectItem = nullptr;

namespace {
enum { colItemID, colItemCode, colItemName };
}

TfmSelectItem::TfmSelectItem(QWidget* parent)
    : QDialog(parent)
{
    // A picker: the focus goes back to where it was when it closes.
    giveFocusBack(this);
    setWindowTitle(QStringLiteral("إختيار صنف"));
    resize(520, 360);

    sgItems = new QTableWidget(0, 3, this);
    sgItems->setObjectName(QStringLiteral("sgItems"));
    sgItems->setHorizontalHeaderLabels({QStringLiteral("ItemID"), QStringLiteral("كود الصنف"), QStringLiteral("الصنف")});
    sgItems->setColumnHidden(colItemID, true);
    sgItems->setEditTriggers(QAbstractItemView::NoEditTriggers);
    sgItems->setSelectionBehavior(QAbstractItemView::SelectRows);
    sgItems->setSelectionMode(QAbstractItemView::SingleSelection);
    sgItems->horizontalHeader()->setStretchLastSection(true);
    sgItems->verticalHeader()->hide();
    // The grid has the focus while the picker is open and sees keys before the dialog does, so
    // Enter and Escape are caught here; keyPressEvent covers the keys that reach the dialog
    // itself.
    sgItems->installEventFilter(this);
    connect(sgItems, &QTableWidget::cellDoubleClicked, this, [this](int row, int) {
        SelectRow(row);
    });

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(sgItems);
}

TfmSelectItem::~TfmSelectItem()
{
    if (fmSelectItem == this)
        fmSelectItem = nullptr;
}

void TfmSelectItem::SelectRow(int Row)
{
    if (Row < 0 || ItemCount <= 0)
        return;
    // A row past the end falls back to the last item: with 3 items, row 5 becomes row 2.
    Row = std::min(Row, ItemCount - 1);
    QTableWidgetItem* cell = sgItems->item(Row, colItemCode);
    if (!cell)
        return;
    SelectedCode = cell->text();
    accept();
}

bool TfmSelectItem::HandleKey(int Key)
{
    // A failure while choosing leaves the picker as it is.
    try {
        // True means the key is used up, and both callers then keep it from Qt's own handling.
        switch (Key) {
        case Qt::Key_Return:
        case Qt::Key_Enter:
            SelectRow(sgItems->currentRow());
            return true;
        case Qt::Key_Escape:
            reject();
            return true;
        default:
            return false;
        }
    } catch (...) {
        // The key counts as handled, so the exception does not pass into Qt's event handling and
        // the key is not tried again.
        return true;
    }
}

void TfmSelectItem::keyPressEvent(QKeyEvent* event)
{
    if (!HandleKey(event->key()))
        QDialog::keyPressEvent(event);
}

bool TfmSelectItem::eventFilter(QObject* watched, QEvent* event)
{
    // The event type is tested before the cast, which holds only for key events.
    if (watched == sgItems && event->type() == QEvent::KeyPress
        && HandleKey(static_cast<QKeyEvent*>(event)->key()))
        return true;
    return QDialog::eventFilter(watched, event);
}

QString TfmSelectItem::SearchItem(const QString& Text)
{
    SelectedCode.clear();
    // While the count is 0, SelectRow does nothing, so no row can be taken until the grid is
    // filled again.
    ItemCount = 0;
    sgItems->setRowCount(0);

    // The matches are copied into plain strings, so the query is closed before the dialog waits
    // for the user.
    struct Match { QString id, code, name; };
    QList<Match> matches;
    try {
        FbQuery q(dmData->IBConnection1, dmData->SQLTransaction1);
        q.setSql(QStringLiteral(
            "select ItemID, ItemCode, ItemName from Items "
            "where lower(ItemName) like :Text or lower(Info) like :Text order by ItemID"));
        // Both sides are put in lower case and the text may stand anywhere: "Milk" becomes %milk%.
        // An empty Text gives %%, which matches every item that has a name or information.
        q.setParam(QStringLiteral("Text"), QStringLiteral("%") + Text.toLower() + QStringLiteral("%"));
        q.open();
        for (q.first(); !q.eof(); q.next())
            matches.append({q.field(QStringLiteral("ItemID")).asString(), q.field(QStringLiteral("ItemCode")).asString(),
                            q.field(QStringLiteral("ItemName")).asString()});
        q.close();
    } catch (const FbError& e) {
        TfmMain::ShowError(QStringLiteral("stock"), QStringLiteral("خطأ أثناء البحث عن صنف"), e.message());
        return QString();
    }

    if (matches.isEmpty())
        return QString();
    if (matches.size() == 1)
        return matches.first().code;

    sgItems->setRowCount(int(matches.size()));
    for (int row = 0; row < matches.size(); ++row) {
        sgItems->setItem(row, colItemID, new QTableWidgetItem(matches[row].id));
        sgItems->setItem(row, colItemCode, new QTableWidgetItem(matches[row].code));
        sgItems->setItem(row, colItemName, new QTableWidgetItem(matches[row].name));
    }
    ItemCount = int(matches.size());
    // With the first row current and the grid focused, Enter takes the first match straight away.
    sgItems->setCurrentCell(0, colItemCode);
    sgItems->resizeColumnsToContents();
    sgItems->setFocus();
    if (exec() == QDialog::Accepted)
        return SelectedCode;
    return QString();
}

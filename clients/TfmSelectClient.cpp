/*
 * Shows a modal list of clients and hands back the chosen one. The two static makers fill a fresh
 * picker through FillClientList, either from the caller's query or from one opened here, limited
 * to clients the user may see. Filling keeps list lines and ClientIDs in step, so bbApplyClick can
 * turn the current row into an ID. The button, a double click and Enter in the list all end there,
 * and the caller reads the Selected fields after exec.
 */
#include "TfmSelectClient.h"

#include "ExecPicker.h"
#include "FbQuery.h"
#include "TClient.h"

#include <QHBoxLayout>
#include <QKeyEvent>
#include <QListWidget>
#include <QPushButton>
#include <QShortcut>
#include <QVBoxLayout>

TfmSelectClient* fmSelectClient = nullptr;

TfmSelectClient::TfmSelectClient(QWidget* parent)
    : QDialog(parent)
{
    // A picker: the focus goes back to where it was when it closes.
    giveFocusBack(this);
    setWindowTitle(QStringLiteral("إختيار عميل"));
    resize(360, 420);
    lbClients = new QListWidget(this);
    bbApply = new QPushButton(QStringLiteral("إختيار"), this);
    bbApply->setDefault(true);
    BitBtn3 = new QPushButton(QStringLiteral("إلغاء"), this);
    connect(bbApply, &QPushButton::clicked, this, &TfmSelectClient::bbApplyClick);
    connect(BitBtn3, &QPushButton::clicked, this, &QDialog::reject);
    connect(lbClients, &QListWidget::itemDoubleClicked, this, [this] { bbApplyClick(); });
    // Enter in the list chooses, as the button does.
    for (const int key : {int(Qt::Key_Return), int(Qt::Key_Enter)}) {
        // Widget context limits the shortcut to the moments when the list itself has the focus, so
        // Enter on the cancel button is not taken as a choice.
        auto* enter = new QShortcut(QKeySequence(key), lbClients);
        enter->setContext(Qt::WidgetShortcut);
        connect(enter, &QShortcut::activated, this, &TfmSelectClient::bbApplyClick);
    }

    auto* buttons = new QHBoxLayout;
    buttons->addWidget(bbApply);
    buttons->addWidget(BitBtn3);
    buttons->addStretch(1);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(lbClients, 1);
    layout->addLayout(buttons);
}

TfmSelectClient::~TfmSelectClient()
{
    // Another picker may already be in the global, so only the one it points to clears it.
    if (fmSelectClient == this)
        fmSelectClient = nullptr;
}

TfmSelectClient* TfmSelectClient::CreateForQuery(FbQuery* DataSet, QWidget* parent)
{
    auto* picker = new TfmSelectClient(parent);
    picker->FillClientList(DataSet);
    return picker;
}

TfmSelectClient* TfmSelectClient::CreateAll(QWidget* parent)
{
    auto* picker = new TfmSelectClient(parent);
    picker->sqClients = new FbQuery(dmData->IBConnection1, dmData->SQLTransaction1, picker);
    // The clients the user may see, and no other.
    const auto seen = TClient::SeenClientsParams();
    picker->sqClients->setSql(QStringLiteral("select c.ClientID, c.ClientName from Clients c where ")
                              + TClient::SeenClientsSql() + QStringLiteral(" order by c.ClientID"));
    picker->sqClients->setParams(seen);
    picker->sqClients->open();
    picker->FillClientList(picker->sqClients);
    return picker;
}

void TfmSelectClient::FillClientList(FbQuery* DataSet)
{
    lbClients->clear();
    ClientIDs.clear();
    if (!DataSet)
        return;
    // Line and ID are appended in the same pass, so row n of the list is ClientIDs[n]: with
    // clients 7 and 12, row 1 reads "(12) ..." and ClientIDs[1] is 12.
    for (DataSet->first(); !DataSet->eof(); DataSet->next()) {
        const int id = DataSet->field(QStringLiteral("ClientID")).asInteger();
        // Stored names are plain text: a list item never renders markup.
        lbClients->addItem(QStringLiteral("(") + QString::number(id) + QStringLiteral(") ")
                           + DataSet->field(QStringLiteral("ClientName")).asString());
        ClientIDs.append(id);
    }
    DataSet->close();
    // With a first line selected, Enter works at once; an empty list keeps current row -1.
    if (lbClients->count() > 0)
        lbClients->setCurrentRow(0);
}

void TfmSelectClient::bbApplyClick()
{
    const int row = lbClients->currentRow();
    // A row can be current yet deselected, as after Ctrl+click, and then counts as no choice. The
    // range test comes first because currentItem() is null when the row is -1.
    if (row >= 0 && row < ClientIDs.size() && lbClients->currentItem()->isSelected()) {
        SelectedClientID = ClientIDs.at(row);
        SelectedText = lbClients->item(row)->text();
    }
    accept();
}

void TfmSelectClient::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    lbClients->setFocus();
}

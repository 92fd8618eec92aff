#pragma once

#include "TdmData.h"
#include "WidgetDeclarations.h"

#include <QString>
#include <QWidget>

// One line of a client import file, split into its fields.
struct TImportedClient
{
    QString Name;
    QString CardID;
    QString Phone;
};

// Importing clients from a text file ("Import clients"), embedded in the
// clients window: one client per line ("name, card id, phone"), shown in a
// grid where lines can be unticked or corrected, then added to one client
// group, each with a ledger account of its own (code "CL-" + card id) under
// the group's branch. The window frees itself when it closes.
class TfmImportClients : public QWidget
{
    Q_OBJECT
public:
    explicit TfmImportClients(QWidget* parent = nullptr);

    // The line's fields as described above; False for a line that is empty
    // once its blanks, quotes and apostrophes are gone.
    static bool ParseLine(const QString& Line, TImportedClient& Client);

    // Empties the grid and shows the file's lines (read in the Arabic code
    // page when cxNoUnicode is ticked, else as UTF-8). False when the file
    // cannot be read (after the error dialog) or is not text (a control
    // character such as NUL inside a line, or no UTF-8 where UTF-8 is read;
    // after a message naming the line); the grid then keeps its rows.
    bool LoadFile(const QString& FileName);
    void bbLoadClick();
    // Adds the ticked rows, after checking every one of them: a row without
    // a name or with a text longer than its column is named and nothing is
    // added.
    void bbAddClick();
    bool IsTicked(int Row) const;
    // Why the row cannot be added (naming it); empty when it can.
    QString RowRefusal(int Row) const;

    TIDs GroupIDs;   // the GroupID of each entry of cbGroups

    QLabel* laTitle;
    QComboBox* cbGroups;
    QCheckBox* cxNoUnicode;
    QPushButton* bbLoad;
    QTableWidget* sgClients;
    QPushButton* bbAdd;
    QToolButton* SpeedButton1;

    enum { colNumber = 0, colSelect, colName, colCardID, colPhone };

private:
    void buildWindow();
    // Adds the row's client with its account; False after its report.
    bool addRow(int Row, int GroupID, int BranchID);
};

// Fills the window's group list with every client group, by GroupID.
void LoadImportGroups(TfmImportClients* Window);

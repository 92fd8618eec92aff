#pragma once

#include "WidgetDeclarations.h"

#include <QDateTime>
#include <QSet>
#include <QWidget>

class FbQuery;

// The details of one journal entry: its header, its lines, its linked
// document and the printed entry.
// One instance lives in fmTransDetails from start-up until the program ends.
class TfmTransDetails : public QWidget
{
    Q_OBJECT
public:
    explicit TfmTransDetails(QWidget* parent = nullptr);
    ~TfmTransDetails() override;

    // Loads the entry into the window; does not show it. Database errors
    // pass to the caller.
    void ShowEntry(int EntryID);
    // Previews the printed entry of the loaded entry; with no sender (a call
    // from code) the window closes after the preview.
    void bbReportClick(QObject* Sender = nullptr);

    void StringGrid1Click();
    // The account of the current line: its enabled account found by the
    // exact code of the caption in laAccount, whose information sheet is
    // then shown without blocking. -1 when none.
    int bbAccountInfoClick();
    void laAttachmentClick();
    void bbCancelClick();

    int EntryID() const { return FEntryID; }
    // The entry author's login.
    QString UserLogin() const { return FUserLogin; }

    // The lines of the entry, on the shared transaction; open from loading
    // until the window closes (or a commit closes it).
    FbQuery* sqTransDetails;

    QLabel* laNumName;
    QLabel* laNum;
    QLabel* laEntryIDName;
    QLabel* laEntryID;
    QLabel* laDetails;
    QLabel* laTransTimeName;
    QLabel* laTransTime;
    QLabel* laInsertionTimeName;
    QLabel* laInsertionTime;
    QLabel* laTransTypeName;
    QLabel* laTransType;
    QLabel* laGroupName;
    QLabel* laGroup;
    QLabel* laTransValueName;
    QLineEdit* edTransValue;
    QLabel* laAccount;
    QPushButton* bbAccountInfo;
    QLabel* laAttachment;
    QLabel* imAttachment;
    QTableWidget* StringGrid1;
    QPushButton* bbReport;
    QPushButton* bbCancel;

    // Grid columns.
    enum Column { ColAccount = 0, ColDebit, ColCredit, ColDetails, ColUser, ColumnCount };

protected:
    void closeEvent(QCloseEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    int FEntryID = -1;
    QString FUserLogin;
    // Accounts of the loaded entry's lines that the user may not see.
    QSet<int> HiddenAccounts;
    // A row of the grid and of the printed entry: a line the user may see,
    // or the one row that stands for all the lines he may not see, without
    // account or text, holding their sums, so that the entry still balances.
    struct ShownLine
    {
        QString Code;
        QString AccountName;   // both empty for the hidden lines' row
        QString Details;
        double Debit = 0;      // as stored; the hidden lines' sums exact to the unit
        double Credit = 0;
    };
    QList<ShownLine> Lines;
};

extern TfmTransDetails* fmTransDetails;

#pragma once

#include "TdmData.h"

#include <QDialog>

class FbQuery;
class QListWidget;
class QPushButton;

// The client picker (modal, "إختيار عميل"): one line "(" + ClientID + ") " +
// ClientName per client. The caller makes it with CreateForQuery (the rows of
// an open data set of Clients rows, which is closed once read) or CreateAll
// (every client, by ClientID), keeps it in fmSelectClient, runs it modally
// and frees it. After OK, SelectedClientID holds the chosen ClientID (0 when
// no line was chosen) and SelectedText the chosen line.
class TfmSelectClient : public QDialog
{
    Q_OBJECT
public:
    static TfmSelectClient* CreateForQuery(FbQuery* DataSet, QWidget* parent = nullptr);
    static TfmSelectClient* CreateAll(QWidget* parent = nullptr);
    ~TfmSelectClient() override;

    int SelectedClientID = 0;
    QString SelectedText;
    TIDs ClientIDs;          // the ClientID of each line

    QListWidget* lbClients;
    QPushButton* bbApply;    // "إختيار"
    QPushButton* BitBtn3;    // "إلغاء"

    // Fills the list from the data set's rows and closes the data set.
    void FillClientList(FbQuery* DataSet);
    // Takes the selected line (when there is one) and closes with OK.
    void bbApplyClick();

protected:
    void showEvent(QShowEvent* event) override;

private:
    explicit TfmSelectClient(QWidget* parent);
    FbQuery* sqClients = nullptr;   // CreateAll's own query
};

extern TfmSelectClient* fmSelectClient;

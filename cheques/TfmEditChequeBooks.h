#pragma once

#include "TCheque.h"
#include "WidgetDeclarations.h"

#include <QDialog>

// The cheque books of one bank, in the order of their first numbers, with
// the buttons that add, change and delete a book. Shown without blocking;
// several may be open, one per bank; each frees itself when closed.
class TfmEditChequeBooks : public QDialog
{
    Q_OBJECT
public:
    explicit TfmEditChequeBooks(QWidget* parent = nullptr);
    ~TfmEditChequeBooks() override;

    enum Column { ColID = 0, ColFrom, ColTo, ColEnabled, ColumnCount };

    TCheque* Cheque = nullptr;   // owned
    TBankInfo Bank;

    QLabel* laTitle;
    QTableWidget* sgBooks;
    QPushButton* bbAdd;
    QPushButton* bbEdit;
    QPushButton* bbDeleteClient;
    QPushButton* bbClose;

    // Reads the bank and lists its books; False, the refusal shown, when
    // the bank is not the user's to use or not there.
    bool Open(int BankID);
    void ListBooks();

    void bbAddClick();
    void bbEditClick();
    void bbDeleteClientClick();

private:
    // The BookID of the selected data row; 0 when none.
    int selectedBookID() const;
};

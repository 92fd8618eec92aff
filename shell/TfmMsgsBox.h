#pragma once

#include <QDialog>

class QPushButton;
class QTableWidget;

// The messages box: the notices of table Messages, newest first, with a
// button that deletes them all. One instance lives in fmMsgsBox from start-up
// until the program ends; closing it only hides it, and every showing reads
// the table again.
class TfmMsgsBox : public QDialog
{
    Q_OBJECT
public:
    explicit TfmMsgsBox(QWidget* parent = nullptr);
    ~TfmMsgsBox() override;

    // Reads the messages into the grid and shows the box without blocking.
    // Database errors pass to the caller.
    void ShowMessages();

    void StringGrid1Click();
    void bbDeleteClick();
    void BitBtn3Click();

    QTableWidget* StringGrid1;   // time, text, database login
    QPushButton* bbDelete;
    QPushButton* BitBtn3;
};

extern TfmMsgsBox* fmMsgsBox;

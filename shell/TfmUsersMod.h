#pragma once

#include "WidgetDeclarations.h"

#include <QWidget>

class TUser;

// The users window: lists and searches the application users and opens the
// add/edit, delete and password dialogs. A module window of the main window
// (opened into its host panel by the users button, for holders of "sysadm");
// it frees itself when closed. It reads users on the administrator
// connection, which it attaches when it is not yet.
class TfmUsersMod : public QWidget
{
    Q_OBJECT
public:
    explicit TfmUsersMod(QWidget* parent = nullptr);
    ~TfmUsersMod() override;

    // The users whose login or full name contains the search text (all of
    // them for an empty text), in the order the database returns them. A
    // failing search leaves the grid empty.
    void FillUsers();

    void bbSearchClick();
    void bbAddClick();
    void bbEditClick();
    void bbDeleteClientClick();
    void SpeedButton1Click();

    TUser* User = nullptr;   // on the administrator connection

    QLabel* laHeading;
    QLineEdit* edSearch;
    QPushButton* bbSearch;
    QTableWidget* sgUsers;   // UserID, login, full name, role
    QPushButton* bbAdd;
    QPushButton* bbEdit;
    QPushButton* bbDeleteClient;
    QToolButton* SpeedButton1;   // close

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    void FormCreate();
    void FormClose();
    // The UserID of the selected grid row; -1 when none is selected.
    int selectedUserID() const;
};

#pragma once

#include <QDialog>

class QLineEdit;
class QPushButton;

// The delete dialog of a user: shows the full name; "حذف" deletes the user
// and the memberships at once, without a further question. Made for one use
// and freed when it closes. Works on the administrator connection.
class TfmDelUser : public QDialog
{
    Q_OBJECT
public:
    explicit TfmDelUser(QWidget* parent = nullptr);

    // Reads the user; a failure is shown and leaves the name and login empty.
    void Setup(int UserID);

    void bbDeleteClientClick();

    int UserID = -1;
    QString Login;   // exactly as stored

    QLineEdit* edUser;
    QPushButton* bbDeleteClient;
    QPushButton* BitBtn2;   // cancel
};

#pragma once

#include "WidgetDeclarations.h"

#include <QDialog>

class FbQuery;

// The plan picker ("إختيار تقسيط", modal): a client is chosen, his plans that
// the user's groups see are listed newest first, and one is picked. After
// the OK result the choice is in SelectedInstallmentID and SelectedTitle.
class TfmSelectInstallment : public QDialog
{
    Q_OBJECT
public:
    explicit TfmSelectInstallment(QWidget* parent = nullptr);
    ~TfmSelectInstallment() override;

    // Lists the client's plans under ClientText.
    void FillClientInstallments(int ClientID, const QString& ClientText);
    void bbSelectClientClick();
    void bbSelectClick();

    int SelectedInstallmentID = 0;
    QString SelectedTitle;

    QLabel* laClientName;
    QPushButton* bbSelectClient;
    QTableWidget* sgInstallments;
    QPushButton* bbSelect;
    FbQuery* SQLQuery1;

    enum { colID = 0, colTitle, colValue, colTime };

private:
    void buildWindow();
};

#pragma once

#include "TGroup.h"
#include "TProcedure.h"
#include "WidgetDeclarations.h"

#include <QWidget>

#include <memory>

class FbQuery;
class TfmProcHistoryReport;

// The execution window of one procedure: a transaction title and details,
// the client when the procedure is linked to clients, the values its entry
// type asks for, a sub-account for every item whose account is a branch, the
// preliminary-bill mark and the posting group. Executing writes the history
// row with its items and, when nothing holds it back, posts its entries; it
// then shows the receipt and closes. A separate window of its own that frees
// itself when closed.
class TfmProcEntry : public QWidget
{
    Q_OBJECT
public:
    explicit TfmProcEntry(QWidget* parent = nullptr);
    ~TfmProcEntry() override;

    // The item grid's columns.
    enum Column { ColItemID = 0, ColName, ColValue, ColDebit, ColCredit, ColumnCount };

    // Prepares the window for the procedure; False when it cannot be used
    // (the window then closes).
    bool LoadProcEntry(int AProcID);
    // The total of the counted value cells, shown in laTotal; -1 (and
    // "error") when a counted cell is not a number.
    qint64 CalcTotal();
    // Splits edValue's amount by the percentages; False when it is not a number.
    bool ApplyPercentages();
    // Evaluates the formulas; False after the "خطأ حسابي: " message.
    bool EvalFormulas();
    QString ValidateEntry();
    bool ItemsFilled() const;

    // Event handlers.
    void bbApplyClick();
    void bbSearchClick();
    // A click on an account cell of a branch item: its sub-account.
    void SelectSubAccount(int Row, int Column);

    // Called when the window closes (the procedures window refreshes its
    // history).
    std::function<void()> onClosed;

    int ProcID = -1;
    int TypeIndex = -1;
    bool IncludeClient = false;
    bool NeedApprove = false;
    QList<double> ItemValues;
    QList<int> DebitIDs;
    QList<int> CreditIDs;
    QStringList Formulas;
    QList<bool> ItemVisible;
    QList<bool> ItemCalculated;
    QList<bool> DebitBranch;
    QList<bool> CreditBranch;
    int ClientID = -1;
    bool SingleGroup = false;
    TGroups Groups;
    int GroupID = -1;
    int ProcHID = -1;
    QString ErrorText;

    QLabel* laTitle;
    QLineEdit* edTitle;
    QLineEdit* edDetails;
    QLabel* laValue;
    QLineEdit* edValue;
    QLabel* laGroupTitle;
    QComboBox* cbGroups;
    QGroupBox* gbClient;
    QLineEdit* edSearchClient;
    QPushButton* bbSearch;
    QLabel* laClient;
    QGroupBox* gbItems;
    QTableWidget* StringGrid1;
    QCheckBox* cxInitialBill;
    QLabel* laTotal;
    QLabel* laCurrency;
    QLabel* laNeedApprove;
    QPushButton* bbApply;
    QPushButton* BitBtn3;

    static const QString ChooseAccountText;   // "اختر حساب"

protected:
    bool eventFilter(QObject* Watched, QEvent* Event) override;
    void closeEvent(QCloseEvent* Event) override;

private:
    void buildWindow();
    QStringList valueCells() const;
    void setValueCell(int Row, const QString& Text);
    // The item's accounts, the client's and the chosen sub-accounts put in;
    // False with ErrorText.
    bool resolveItemAccounts(int Row, int& Debit, int& Credit);
    void focusAfterDetails();

    std::unique_ptr<TProcedure> m_store;
    std::unique_ptr<FbQuery> sqSearchClient;
    std::unique_ptr<TfmProcHistoryReport> m_receipt;
    // Evaluations so far: Enter in a cell's editor evaluates once, after the
    // editor has written the cell (which may have evaluated already).
    int m_evaluations = 0;
};

#pragma once

#include "TProcedure.h"
#include "TdmData.h"
#include "WidgetDeclarations.h"

#include <QWidget>

#include <functional>
#include <memory>

// The add and edit form of a procedure's definition: its name, group, entry
// type, options, notes and item lines. Embedded in the procedures window's
// settings page beside the procedures editor; closing it hides it.
class TfmNewProc : public QWidget
{
    Q_OBJECT
public:
    explicit TfmNewProc(QWidget* parent = nullptr);
    ~TfmNewProc() override;

    // The item grid's columns.
    enum Column { ColNumber = 0, ColName, ColValue, ColDebit, ColCredit, ColFormula, ColVisible, ColCalculated,
                  ColumnCount };

    // Prepares a fresh form for adding (AddMode) or for editing the row that
    // CurrentProcID gives when the form is shown. Editor is the hosting
    // procedures editor (may be null).
    void SetupProcForm(QWidget* Editor, bool AddMode, std::function<int()> CurrentProcID = {});
    // Loads the procedure into the form (edit form).
    void LoadProc(int ProcID);
    // Renumbers column 0.
    void RenumberItems();
    // The validation's message; empty when the form can be saved.
    QString ValidateProc();
    QString ValidateProcItems();

    // Event handlers.
    void bbAddClick();
    void sbAddClick();
    void sbDeleteClick();
    void sbSelectAccountClick();
    void cbEntryTypeChange();
    // Enter in an account cell: a typed code or name becomes an account's
    // caption.
    void ResolveAccountCell(int Row, int Column);

    // Emitted after a successful save, before the form hides.
    std::function<void()> onSaved;

    bool AddMode = true;
    QWidget* Editor = nullptr;
    TIDs GroupIDs;
    int ProcID = -1;
    bool Loaded = false;

    QLabel* laTitle;
    QLineEdit* edProcName;
    QComboBox* cbGroup;
    QComboBox* cbEntryType;
    QCheckBox* cxIncludeClient;
    QCheckBox* cxApprove;
    QPlainTextEdit* meNotes;
    QFrame* Panel1;
    QTableWidget* StringGrid1;
    QToolButton* sbAdd;
    QToolButton* sbDelete;
    QToolButton* sbSelectAccount;
    QPushButton* bbAdd;
    QPushButton* BitBtn3;
    QPushButton* BitBtn1;

    // The text shown for an account the user may not see.
    static const QString HiddenAccountText;

protected:
    void showEvent(QShowEvent* Event) override;
    void hideEvent(QHideEvent* Event) override;
    bool eventFilter(QObject* Watched, QEvent* Event) override;

private:
    void buildWindow();
    QString cell(int Row, int Column) const;
    void setCell(int Row, int Column, const QString& Text);
    void setCheck(int Row, int Column, const QString& Value);
    void appendRow(bool Checked);
    bool readItems(TProcItems& Items, QString& Error) const;
    // The AccountID of an account cell, ClientAccountMarker for "#ca", -1 when
    // neither.
    static int accountOfCell(const QString& Text);

    std::function<int()> m_currentProcID;
    std::unique_ptr<TProcedure> m_store;
};

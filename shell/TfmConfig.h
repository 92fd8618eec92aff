#pragma once

#include "WidgetDeclarations.h"

#include <QDateTime>
#include <QDialog>
#include <QString>

// The settings window: the organisation's settings of the Config row (ID 1,
// shared by every workstation) and the local options of section "Settings"
// of the ini file. One instance lives in fmConfig from start-up until the
// program ends; its public fields are where other windows read the calendar,
// the bill-number reset, the open date and the display options.
class TfmConfig : public QDialog
{
    Q_OBJECT
public:
    explicit TfmConfig(QWidget* parent = nullptr);
    ~TfmConfig() override;

    // Settings read by other windows; valid after the first LoadConfig.
    QDateTime OpenDate;          // entries dated before it are refused; invalid before login
    int Calendar = 0;            // 0 Gregorian, 1 Hijri
    int ResetBillID = 0;         // 0 yearly, 1 monthly, 2 weekly, 3 daily, 4 on reaching the limit
    int ResetBillIDLimit = 0;    // bill-number limit of rule 4
    bool AutoDisplayBill = false;
    bool EntryIDVisible = false;

    // Text of the last failed LoadConfig or save; not cleared by a success.
    QString LastError;

    // Fills the window and the public fields from the Config row and the ini
    // file, and hands the calendar and the always-show-decimals option to the
    // formatting routines. Never throws. A value that cannot be read (a
    // missing or non-numeric account id in the parameter list, a number or a
    // choice that is not one, a database failure) leaves its control and
    // field at the default and the rest is still read; the result is then
    // false and LastError says what was wrong, one line per problem.
    // The pages that the logged-in user may not save are disabled: the
    // general and documents pages need "sysadm", a module's page the
    // administer right of its module (or "sysadm"); the save keeps the stored
    // values of those pages whatever the controls hold.
    bool LoadConfig();

    // Shows the stored logo in Image. When table Config lacks the Logo
    // column, adds it and shows nothing. Database errors pass to the caller.
    void LoadLogo(QLabel* Image);
    // Stores the contents of the file as the logo of row 1 and commits the
    // shared transaction. Errors pass to the caller.
    void SaveLogo(const QString& FileName);

    // Calendar = 1.
    bool IsHijri() const;
    // State of cxAlwaysDisplayZero.
    bool AlwaysDisplayZero() const;
    // 1 January of the year before the database server's current year.
    // Database errors pass to the caller.
    QDateTime DefaultOpenDate();

    // The shared account picker with Caption, over the whole chart, with its
    // select button, editing allowed, accounts and branches both selectable;
    // on OK the chosen account's code goes into Edit.
    void SelectAccount(QLineEdit* Edit, const QString& Caption);

    // Shows or hides one page of PageControl1 (tsAccounting, tsCheques,
    // tsStock ...), as the user's rights decide.
    void SetTabVisible(QWidget* Tab, bool Visible);

    // Event handlers.
    void bbSaveClick();
    void bbCancelClick();
    void bbOpenDateClick();
    void bbLogoClick();
    void cbResetBillIDChange();
    void cbStockTypeChange();
    void cxEntryIDVisibleChange();

    // Components.
    QTabWidget* PageControl1;
    QWidget* tsMain;
    QWidget* tsAccounting;
    QWidget* tsCheques;
    QWidget* tsStock;
    QWidget* TabSheet1;

    // tsMain
    QLineEdit* edTitle;
    QLineEdit* edUnit;
    QLineEdit* edUnitName;
    QPlainTextEdit* meDescription;
    QCheckBox* cxEnabled;
    QComboBox* cbDatabaseType;
    QSpinBox* sePrecision;
    QSpinBox* seDaydsLimit;
    QLineEdit* edOpenDate;
    QPushButton* bbOpenDate;
    QComboBox* cbCalendar;
    QLabel* imLogo;
    QPushButton* bbLogo;
    QCheckBox* cxAlwaysDisplayZero;

    // tsAccounting
    QSpinBox* seAllowedHours;
    QCheckBox* cxAutoReport;
    QComboBox* cbTransNumType;
    QLineEdit* edNumName;
    QCheckBox* cxEntryIDVisible;
    QLabel* laEntryIDLabel;
    QLineEdit* edEntryIDName;

    // tsCheques
    QLineEdit* edRecChequesAccID;
    QPushButton* bbRecCheques;
    QLineEdit* edOrigChequesAccID;
    QPushButton* bbOrigCheques;

    // tsStock
    QLineEdit* edPrinterPort;
    QCheckBox* cxAutoPrintBill;
    QLineEdit* edTax;
    QLineEdit* edTaxAccountID;
    QPushButton* bbSelectTaxAccount;
    QFrame* paStockAccounts;
    QLineEdit* edSalesAccountID;
    QPushButton* bbSelectSales;
    QLineEdit* edCashAccountID;
    QPushButton* bSelectCash;
    QLineEdit* edPurchAccountID;
    QPushButton* bbSelectPurch;
    QLineEdit* edSalesStockID;
    QComboBox* cbStockType;
    QComboBox* cbResetBillID;
    QSpinBox* seBillLimit;
    QCheckBox* cxAutoDisplayBill;

    // TabSheet1
    QLabel* laAttachmentBaseName;
    QLineEdit* edAttachmentBaseName;

    QPushButton* bbSave;
    QPushButton* bbCancel;

private:
    void buildForm();
    // False, with a message naming the box, when the tax rate is not a
    // number or an account box holds a code that names no enabled account.
    bool CheckEntries();
    void saveSettings();
};

extern TfmConfig* fmConfig;

#pragma once

// Creating the main window (the login does it once, after the password check):
//
//     fmMain = new TfmMain(nullptr, Login.trimmed(), QString(), UserID, Role);
//     fmMain->LoginName = Login;               // exactly as typed
//     // parent: fmBackground->Panel2, filling it
//     fmMain->Log->AddLog("Login", Login, UserID);
//
// The constructor stores the user's name, title, id and role and applies the
// settings and rights (ApplySettings), which creates Accounts, Security and
// Log; then the creation handler installs the global exception handler. A
// settings error is shown once and the window is still made; only when the
// rights cannot be read at all does the constructor throw (nothing has been
// shown then; the caller reports it and deletes nothing, as no window exists).
// When a later step of the login fails, the caller deletes the window and
// calls TfmMain::UninstallAppException().
//
// This header is the main window's public surface for the modules: the login
// context, the error dialog, the shared routines and the module-window host.

#include "TUser.h"
#include "WidgetDeclarations.h"

#include <QDateTime>
#include <QMetaObject>
#include <QString>
#include <QWidget>

#include <functional>

class QButtonGroup;
class TAccount;
class TLogClass;
class TSecurityClass;
class TfmClientsMod;
class TfmDocumentsMod;
class TfmSales;

class TfmMain : public QWidget
{
    Q_OBJECT
public:
    TfmMain(QWidget* AOwner, const QString& UserName, const QString& Title, int UserID,
            const QString& Role);
    // The window alone, without a login: no settings, rights or handler. The
    // rights-governed buttons stay hidden.
    explicit TfmMain(QWidget* parent);
    ~TfmMain() override;

    // Login context, read by every module through fmMain.
    QString UserName;       // login as typed, trimmed
    QString LoginName;      // login exactly as typed
    int UserID = 0;
    QString Role;
    TUserInfo UserInfo;
    TSecurityClass* Security = nullptr;   // owned
    TLogClass* Log = nullptr;             // owned
    TAccount* Accounts = nullptr;         // owned
    QString Title;
    QString CurrencyUnit;
    QString CurrencyName;
    int CashAccountID = 0;
    int SalesAccountID = 0;
    int PurchaseAccountID = 0;
    int TaxAccountID = 0;
    float TaxRate = 0;                    // percent
    int RecChequesAccID = 0;
    int OrigChequesAccID = 0;
    int SalesStockID = 0;
    int AllowedHours = 0;
    int DaysLimit = 0;
    QString Precision;                    // decimals of amounts, as digits
    bool AutoTransNum = false;
    QString NumName;
    bool EntryIDVisible = false;
    QString EntryIDName;
    bool PricedStock = false;
    bool AutoReport = false;
    bool AutoPrintBill = false;
    bool Embedded = false;

    // Reads the settings and the user's rights into the login context and
    // shows the buttons that the rights allow. Runs in the constructor and
    // after every saved settings dialog.
    void ApplySettings();

    // The schema-maintenance pass, run after every application of the
    // settings, by the login of a user without a stored password and by the
    // backup. It uses no state of the window.
    static void SchemaUpgrade(const QString& UserName);
    // The messages link: lists the messages in the one messages box and shows
    // it without blocking. The pass calls it too, before any main window.
    static void laMessagesClick();
    // The point-of-sale button: a new screen selling from the sales store,
    // shown maximised as a window of its own; the screen.
    TfmSales* sbSalesClick();

    // The shared error dialog (fmErrorDlg): shows Title and Detail under the
    // module key Module ("accounting", "cheques", "main" ...) as an error or a
    // warning; returns when the user has closed it.
    static void ShowError(const QString& Module, const QString& Title, const QString& Detail,
                          bool IsWarning = false);

    // The application's exception handler: default cursor, then the message in
    // the error dialog under "main" with the general-error title.
    static void AppException(const QString& Message);
    // Makes AppException the application's exception handler;
    // UninstallAppException puts back the handler it replaced (a failed login).
    static void InstallAppException();
    static void UninstallAppException();

    // True when Text is not empty and holds only the ASCII digits 0 to 9.
    static bool IsDigits(const QString& Text);
    // The first child of Owner that is an AClass and whose window title equals
    // Caption without regard to case; none when there is no such child.
    static QWidget* FindFormByCaption(QObject* Owner, const QString& Caption,
                                      const QMetaObject& AClass);

    // The balance of one account over every date and entry type (debit less
    // credit, in smallest units of the amount precision): Amount its absolute
    // value written from its units,
    // with Precision decimals when it has a fraction and none when whole;
    // Side "مدين" above 0, "دائن" below 0, unchanged at 0. False (both
    // unchanged) when the balance cannot be read (the error is shown).
    bool AccountBalanceText(int AccountID, QString& Amount, QString& Side) const;

    // For the Enter key in an account combo box: text without "[" is looked
    // up (an exact code gives the account's caption, otherwise the matches
    // fill the list and the first is taken).
    void ResolveAccountCombo(QComboBox* Combo);

    // The module windows open inside paYard, filling it. OpenModuleWindow
    // brings back the open instance of T or creates one, places it and shows
    // it; a module window frees itself when it is closed.
    template <class T>
    T* OpenModuleWindow()
    {
        T* window = findModuleWindow<T>();
        if (!window)
            window = new T(yardWidget());
        EmbedModuleWindow(window);
        return window;
    }
    // Makes paYard the window's parent, fills paYard with it and shows it.
    void EmbedModuleWindow(QWidget* Window);

    // The documents module in paYard (the open one, or a new one) on its
    // documents page, with the documents button down, opened on the document
    // DocumentID (-1: the latest loose documents). Only for users who may
    // read documents: nullptr (and the user told) for others.
    TfmDocumentsMod* ShowDocumentsModule(int DocumentID);
    // The clients module in paYard (the open one, or a new one), made ready
    // again by its Init on every call.
    TfmClientsMod* ShowClientsModule();

    // paTop: the tab strip with the module and administration buttons.
    QFrame* paTop;
    QTabWidget* PageControl1;
    QWidget* tsMain = nullptr;
    QToolButton* sbAccounting;
    QToolButton* sbCheques;
    QToolButton* sbStock;
    QToolButton* sbSales;
    QToolButton* sbProcedures;
    QToolButton* sbClients;
    QToolButton* sbVoucher;
    QToolButton* sbDocuments;
    QLabel* laMessages;
    QLabel* laUserManual;
    QLabel* laAbout;
    QLabel* laWeekDay;
    QLabel* laHejri;
    QLabel* laDate;
    QToolButton* SpeedButton1;
    QWidget* tsManage;
    QToolButton* sbConfig;
    QToolButton* sbUsers;
    QToolButton* sbBackup;
    QToolButton* sbChangePassword;
    QToolButton* sbPermissions;
    QLabel* laArchiving;
    QLabel* laAbout2;
    QToolButton* SpeedButton2;
    // paYard: the host of the module windows.
    QFrame* paYard = nullptr;
    QLabel* imLogo;
    QLabel* Image1;
    QLabel* laUpdate;

    // The date strip (day of the week, Hijri and Gregorian date) shows the
    // local day, and moves on at each local midnight (DayTimer).
    void ShowToday();
    QTimer* DayTimer = nullptr;
    // The local clock; tests set their own.
    std::function<QDateTime()> Clock = [] { return QDateTime::currentDateTime(); };

    // Event handlers.
    void FormCreate();
    void FormResize();
    void sbConfigClick();
    void sbBackupClick();
    void laAboutClick();
    void laUserManualClick();
    // The manual's link is usable exactly when the manual is installed.
    void UpdateManualLink();
    // Users and roles are administered by holders of "sysadm" only.
    void sbUsersClick();
    void sbPermissionsClick();
    void sbChangePasswordClick();
    void laUpdateClick();
    void laArchivingClick();
    // The year-end archive is offered to the login "sysdba" whose role holds
    // the system administrator's right, while data entry is open.
    bool MayArchive() const;
    void SpeedButton1Click();

protected:
    void resizeEvent(QResizeEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    template <class T>
    T* findModuleWindow() const
    {
        return yardWidget()->template findChild<T*>(QString(), Qt::FindDirectChildrenOnly);
    }
    QWidget* yardWidget() const;
    // Only Window stays in view of the module windows in paYard.
    void hideModuleWindowsBut(QWidget* Window);
    void buildWindow();
    void FormClose();
    void buildTop();
    void buildYard();
    void readConfigRow();
    void applyRights();
    void hideRightsControls();
    void layoutYard();

    QButtonGroup* moduleGroup;
};

extern TfmMain* fmMain;

// A date as text: in the Hijri setting the Hijri day, month and year joined by
// "." (day first), followed, when Fmt holds an "h", by a blank and the date
// written with the part of Fmt from that "h" on; otherwise the date written
// with Fmt.
QString FormatDateHijri(const QString& Fmt, const QDateTime& Date);
// The trimmed text as a number; 0 when it is not one.
double StrToFloatDef0(const QString& Text);
int StrToIntDef0(const QString& Text);

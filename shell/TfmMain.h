#pragma once

#include <QString>
#include <QWidget>

// The main window: module buttons, login context and the host panel of the
// module windows. The login creates it inside the background window; it lives
// from login until the program ends.
class TfmMain : public QWidget
{
    Q_OBJECT
public:
    explicit TfmMain(QWidget* parent = nullptr);
    ~TfmMain() override;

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
};

extern TfmMain* fmMain;

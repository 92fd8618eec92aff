#include "TfmMain.h"

#include "TfmErrorDlg.h"
#include "ZelkafApplication.h"

#include <QApplication>

TfmMain* fmMain = nullptr;

namespace {

ZelkafApplication::ExceptionHandler& replacedHandler()
{
    static ZelkafApplication::ExceptionHandler handler;
    return handler;
}

bool& appExceptionInstalled()
{
    static bool installed = false;
    return installed;
}

} // namespace

TfmMain::TfmMain(QWidget* parent)
    : QWidget(parent)
{
}

TfmMain::~TfmMain()
{
    if (fmMain == this)
        fmMain = nullptr;
}

void TfmMain::ShowError(const QString& Module, const QString& Title, const QString& Detail,
                        bool IsWarning)
{
    if (!fmErrorDlg)
        fmErrorDlg = new TfmErrorDlg();
    fmErrorDlg->ShowError(Module, Title, Detail, IsWarning);
}

void TfmMain::AppException(const QString& Message)
{
    while (QApplication::overrideCursor())
        QApplication::restoreOverrideCursor();
    ShowError(QStringLiteral("main"), QStringLiteral("خطأ عام"), Message, false);
}

void TfmMain::InstallAppException()
{
    if (appExceptionInstalled())
        return;
    replacedHandler() = ZelkafApplication::setExceptionHandler(&TfmMain::AppException);
    appExceptionInstalled() = true;
}

void TfmMain::UninstallAppException()
{
    if (!appExceptionInstalled())
        return;
    ZelkafApplication::setExceptionHandler(std::move(replacedHandler()));
    replacedHandler() = nullptr;
    appExceptionInstalled() = false;
}

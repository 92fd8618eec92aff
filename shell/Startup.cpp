/*
 * Brings the program up and takes it down again in a fixed sequence. run() blocks the termination
 * signals, builds the application object, sets title, style and font, binds the database library,
 * creates the data modules and windows, and shows the login before the event loop starts. The
 * windows live in globals, and a private list of guarded pointers records them in creation order,
 * so that teardown can go backwards and pass over those already gone. Later steps lean on earlier
 * ones: the stock module uses the main data module's connection, and the splash takes its version
 * text from the background window.
 */
#include "Startup.h"

#include "AppPaths.h"
#include "ApplicationTitle.h"
#include "FbLibrary.h"
#include "IniFile.h"
#include "Prompts.h"
#include "ShownTextDelegate.h"
#include "TerminationSignals.h"
#include "TdmData.h"
#include "UsageReport.h"
#include "WindowPolish.h"

#include "TfmAbout.h"
#include "TfmBackground.h"
#include "TfmMain.h"

#include "TfmAccountInfo.h"
#include "TfmAccountsTree.h"
#include "TfmAddAccount.h"
#include "TfmAddEntryForm.h"
#include "TfmAddReportTemplate.h"
#include "TfmAddTrans.h"
#include "TfmBackupDatabase.h"
#include "TfmBatchInsert.h"
#include "TfmBill.h"
#include "TfmChangePass.h"
#include "TfmChequeHistoryReport.h"
#include "TfmChequesReport.h"
#include "TfmConfig.h"
#include "TfmDateDialog.h"
#include "TfmDiscoverExpiary.h"
#include "TfmEditAccounts.h"
#include "TfmEditBanks.h"
#include "TfmEditEntryForms.h"
#include "TfmEditGroups.h"
#include "TfmEditItems.h"
#include "TfmEditReports.h"
#include "TfmEntryForm.h"
#include "TfmErrorDlg.h"
#include "TfmInsertCheque.h"
#include "TfmItemsMovement.h"
#include "TfmModifyCheque.h"
#include "TfmMsgsBox.h"
#include "TfmMultiEntry.h"
#include "TfmNewDocument.h"
#include "TfmPayBill.h"
#include "TfmRestoreDatabase.h"
#include "TfmSelAccounts.h"
#include "TfmSelectDay.h"
#include "TfmSelectEditor.h"
#include "TfmSelectExpiary.h"
#include "TfmSelectGeneralReport.h"
#include "TfmSelectItem.h"
#include "TfmTransDetails.h"
#include "TfmTransReport.h"
#include "TfmUpdate.h"
#include "TfmViewItems.h"
#include "TdmStock.h"
#include "ZelkafApplication.h"

#include <QApplication>
#include <QLibraryInfo>
#include <QTranslator>
#include <QFont>
#include <QFontDatabase>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QPointer>
#include <QPainter>
#include <QProxyStyle>
#include <QStyleOptionButton>

#include <algorithm>

namespace {

// A QPointer turns null when its object is deleted elsewhere, so neither createdForms() nor
// destroyForms() touches a window that has already gone.
QList<QPointer<QObject>>& created()
{
    static QList<QPointer<QObject>> list;
    return list;
}

// The constructor of T finishes before the global is assigned, so a constructor can count on the
// globals of earlier make() calls but not on its own.
template <typename T>
void make(T*& global)
{
    global = new T();
    created().append(global);
}

} // namespace

namespace Startup {

QString applicationTitle()
{
    return QStringLiteral("نظام زلكاف للحسابات المالية النسخة الرابعة");
}

bool bindDatabaseLibrary(const QString& libraryName)
{
    if (FbLibrary::load(libraryName))
        return true;
    prompts().message(nullptr, QStringLiteral("Warning"),
                      QStringLiteral("لم يتم العثور على أي من مكتبات قاعدة البيانات فيربيرد:") + QLatin1Char('\n') + libraryName,
                      Prompts::Icon::Warning);
    return false;
}

// The order is one of dependency. dmData comes first because the hooks and the stock module below
// need it, and since destroyForms() goes backwards, it is also the last of the list to be freed.
void createForms()
{
    make(dmData);
    make(fmBackground);
    // The label is built from the window's own fields, which with the present constants gives
    // "4.1.26". The splash and the usage reports take their version from this window too.
    fmBackground->VersionMajor = VersionMajor;
    fmBackground->VersionMinor = VersionMinor;
    fmBackground->VersionBuild = VersionBuild;
    fmBackground->laVersion->setText(QStringLiteral("%1.%2.%3")
                                         .arg(fmBackground->VersionMajor)
                                         .arg(fmBackground->VersionMinor)
                                         .arg(fmBackground->VersionBuild));
    make(fmErrorDlg);
    // Usage reports: the version they carry, the error dialog's forced report
    // and the box that shows a failed read of the client id.
    SetUsageVersion(fmBackground->VersionMajor, fmBackground->VersionMinor, fmBackground->VersionBuild);
    TfmErrorDlg::ForcedUsageReport = RecordErrorActivity;
    // ApplicationTitle::get() is read at each call, so a message carries the title in force when
    // it is shown, not the one at start-up.
    dmData->onShowMessage = [](const QString& text) { prompts().message(nullptr, ApplicationTitle::get(), text); };
    dmData->onShowError = [](const QString& module, const QString& title, const QString& detail, bool warning) {
        TfmMain::ShowError(module, title, detail, warning);
    };
    // The attachments base name of the settings, as the settings window holds it.
    dmData->onAttachmentBaseName = [] { return fmConfig ? fmConfig->edAttachmentBaseName->text() : QString(); };
    make(fmAccountsTree);
    make(fmAddTrans);
    make(fmAddAccount);
    make(fmSelectGeneralReport);
    make(fmEntryForm);
    make(fmEditEntryForms);
    make(fmEditAccounts);
    make(fmChangePass);
    make(fmEditReports);
    make(fmDateDialog);
    make(fmSelAccounts);
    make(fmInsertCheque);
    make(fmChequesReport);
    make(fmModifyCheque);
    make(fmChequeHistoryReport);
    make(fmEditBanks);
    make(fmBackupDatabase);
    make(fmRestoreDatabase);
    // The stock queries work on the main connection and the shared transaction.
    dmStock = new TdmStock(dmData->IBConnection1, dmData->SQLTransaction1);
    // make() cannot pass constructor arguments, so the stock module is recorded by hand. Without
    // this entry destroyForms() would clear its global without freeing the object.
    created().append(dmStock);
    make(fmEditItems);
    make(fmBatchInsert);
    make(fmViewItems);
    make(fmBill);
    make(fmPayBill);
    make(fmItemsMovement);
    make(fmAddReportTemplate);
    make(fmSelectDay);
    make(fmMsgsBox);
    make(fmSelectItem);
    make(fmDiscoverExpiary);
    make(fmSelectExpiary);
    make(fmEditGroups);
    // Until this global is set, the attachment hook on dmData returns an empty string; from here
    // on it returns the current text of the settings field.
    make(fmConfig);
    make(fmTransDetails);
    make(fmTransReport);
    make(fmNewDocument);
    make(fmMultiEntry);
    make(fmAddEntryForm);
    make(fmAccountInfo);
    make(fmSelectEditor);
    make(fmUpdate);
}

// The data modules are in the result as well as the windows. Entries deleted in the meantime are
// left out, so it can be shorter than the recorded list.
QList<QObject*> createdForms()
{
    QList<QObject*> result;
    for (const QPointer<QObject>& p : created()) {
        if (p)
            result.append(p.data());
    }
    return result;
}

// Needs createForms() first: fmBackground is used without a null check, both for the version text
// and to hold the login.
void showSplashAndLogin()
{
    int embedded = 0;
    QString database;
    QString title;
    {
        const IniFile ini(AppPaths::iniFile());
        embedded = ini.readInteger(QStringLiteral("Settings"), QStringLiteral("Embedded"), 0);
        database = ini.readString(QStringLiteral("Settings"), QStringLiteral("Database"));
        title = ini.readString(QStringLiteral("Settings"), QStringLiteral("Title"));
    }

    fmAbout = new TfmAbout(nullptr);
    TfmAbout* splash = fmAbout;
    splash->bbApply->hide();
    // Only the value 1 counts as embedded; a missing key, which reads as 0, or another number
    // shows the client/server text.
    splash->FillAbout(fmBackground->laVersion->text(), title, database, embedded == 1);
    // The main event loop is not running yet, so the pending events are handled here to give the
    // splash a chance to be painted before the login is built.
    QCoreApplication::processEvents();

    fmBackground->ShowLogin();

    delete splash;
}

void destroyForms()
{
    // Deleting a null pointer does nothing, so this is also right when no about box is open.
    delete fmAbout;
    QList<QPointer<QObject>>& list = created();
    // Each entry leaves the list before its object is deleted. With A, B and C recorded and B
    // already gone, C is freed, the null entry does nothing, and A is freed last. The list ends
    // empty, so a second call finds nothing to free.
    while (!list.isEmpty()) {
        QPointer<QObject> p = list.takeLast();
        delete p.data();
    }
    // The destructors clear their globals; the data modules' too.
    dmData = nullptr;
    dmStock = nullptr;
}

// Buttons of a right-to-left program. The platform style lays out a button
// with an icon and a word as the mirror of the left-to-right one, and then
// mirrors the word's alignment a second time: the word lands at the button's
// far edge, past it when the button is narrow. Here the icon stands on the
// right with the word at its left, the pair centred. Standard dialog buttons
// (message boxes, questions, the text box) show their words without icons.
//
// Texts drawn by the style (a combo box's chosen item among them) keep an
// account caption's code in the order it is written (CodeInOrder).
class RightToLeftButtonsStyle : public QProxyStyle
{
public:
    using QProxyStyle::QProxyStyle;

    // Only the painted string passes through CodeInOrder(); the widget's own text stays as it was
    // set. drawControl() below sends its text here as well.
    void drawItemText(QPainter* Painter, const QRect& Rect, int Flags, const QPalette& Palette, bool Enabled,
                      const QString& Text, QPalette::ColorRole TextRole) const override
    {
        QProxyStyle::drawItemText(Painter, Rect, Flags, Palette, Enabled, CodeInOrder(Text), TextRole);
    }

    int styleHint(StyleHint Hint, const QStyleOption* Option, const QWidget* Widget,
                  QStyleHintReturn* Return) const override
    {
        if (Hint == SH_DialogButtonBox_ButtonsHaveIcons)
            return 0;
        return QProxyStyle::styleHint(Hint, Option, Widget, Return);
    }

    void drawControl(ControlElement Element, const QStyleOption* Option, QPainter* Painter,
                     const QWidget* Widget) const override
    {
        const auto* button = qstyleoption_cast<const QStyleOptionButton*>(Option);
        // Only the label of a right-to-left push button with both an icon and a word is drawn
        // here. The button's frame and background are separate elements and stay with the base
        // style, as do buttons with just one of the two.
        if (Element != CE_PushButtonLabel || !button || button->direction != Qt::RightToLeft
            || button->icon.isNull() || button->text.isEmpty()) {
            QProxyStyle::drawControl(Element, Option, Painter, Widget);
            return;
        }
        const bool enabled = button->state & State_Enabled;
        QIcon::Mode mode = enabled ? QIcon::Normal : QIcon::Disabled;
        // Focus picks the active icon on an enabled button only; a disabled one keeps its disabled
        // look.
        if (enabled && (button->state & State_HasFocus))
            mode = QIcon::Active;
        const QIcon::State state = button->state & State_On ? QIcon::On : QIcon::Off;
        const QPixmap pixmap = button->icon.pixmap(button->iconSize, Painter->device()->devicePixelRatio(), mode, state);
        // The pixmap is made for the device's pixel ratio, while the layout works in logical
        // units. At ratio 2 a 16 by 16 icon is a pixmap of 32 by 32 that must count as 16 by 16
        // here.
        const QSize iconSize = pixmap.deviceIndependentSize().toSize();
        constexpr int Spacing = 4;
        QRect r = button->rect;
        // Icon and text are both placed from r, so a pressed or checked button moves them
        // together.
        if (button->state & (State_On | State_Sunken))
            r.translate(proxy()->pixelMetric(PM_ButtonShiftHorizontal, Option, Widget),
                        proxy()->pixelMetric(PM_ButtonShiftVertical, Option, Widget));
        // The text gets its natural width, but no more than the icon and the gap leave free, and
        // not less than zero.
        const int textWidth =
            std::min(button->fontMetrics.size(Qt::TextShowMnemonic, button->text).width(),
                     std::max(0, r.width() - iconSize.width() - Spacing));
        // In a button 100 wide with an icon of 16 and a text of 50, the text starts at 15 and the
        // icon at 69, which leaves 15 on either side. In one 60 wide the text is cut to 40, starts
        // at 0, and the icon fills 44 to 60.
        const int left = r.x() + std::max(0, (r.width() - iconSize.width() - Spacing - textWidth) / 2);
        const QRect textRect(left, r.y(), textWidth, r.height());
        Painter->drawPixmap(QPoint(left + textWidth + Spacing, r.y() + (r.height() - iconSize.height()) / 2), pixmap);
        // Drawn through proxy() so that the drawItemText() override applies. The mnemonic flag
        // matches the one used to measure the text, otherwise the width would be off.
        proxy()->drawItemText(Painter, textRect, Qt::AlignCenter | Qt::TextShowMnemonic, button->palette, enabled,
                              button->text, QPalette::ButtonText);
    }
};

// Needs the application object, which becomes the translator's parent and frees it at the end;
// installing a translator does not pass on its ownership.
bool installTranslations()
{
    auto* translator = new QTranslator(qApp);
    if (!translator->load(QStringLiteral("qtbase_ar"), QLibraryInfo::path(QLibraryInfo::TranslationsPath))) {
        delete translator;
        return false;
    }
    QCoreApplication::installTranslator(translator);
    return true;
}

void setUpApplication()
{
    ApplicationTitle::set(applicationTitle());
    QApplication::setLayoutDirection(Qt::RightToLeft);
    // The application takes ownership of the style. Created without a base, it wraps the
    // platform's default style.
    QApplication::setStyle(new RightToLeftButtonsStyle);
    WindowPolish::Install();
    installTranslations();

    // A font that shapes Arabic, when one is installed; the default family
    // stays behind it for the glyphs it lacks.
    const QStringList available = QFontDatabase::families();
    QStringList families;
    // The order is the order of preference: with both installed, the first is tried before the
    // second for each glyph.
    for (const QString& name : {QStringLiteral("Noto Sans Arabic"), QStringLiteral("Noto Naskh Arabic")}) {
        if (available.contains(name))
            families.append(name);
    }
    if (!families.isEmpty()) {
        QFont font = QApplication::font();
        // families() can be empty when the font was set by a single name, and then family() stands
        // in for it.
        families.append(font.families().isEmpty() ? QStringList{font.family()} : font.families());
        font.setFamilies(families);
        QApplication::setFont(font);
    }
}

int run(int argc, char** argv)
{
    // Before any thread exists, the toolkit's and the database library's.
    TerminationSignals::blockInAllThreads();
    // Lives on the stack of run(), so it outlasts the windows, which destroyForms() frees before
    // the return.
    ZelkafApplication app(argc, argv);
    setUpApplication();
    bindDatabaseLibrary();
    createForms();
    showSplashAndLogin();

    FbLibrary::acquire();
    fmBackground->show();
    // A signal that came during the login has left its byte in the pipe; the notifier made here
    // finds it once the event loop runs.
    TerminationSignals::install();
    const int exitCode = app.exec();
    // Watching ends before the data module is freed, because the shutdown action uses dmData.
    TerminationSignals::uninstall();
    FbLibrary::release();

    destroyForms();
    return exitCode;
}

} // namespace Startup

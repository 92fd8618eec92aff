/*
 * Runs the program's main window: a strip with module and administration buttons above a panel,
 * paYard, that hosts the module windows. ApplySettings drives it: it hides what depends on rights,
 * reads the settings row and the user's rights, and shows the allowed controls again; it runs in
 * the constructor and after each accepted settings dialog. Module buttons and labels on the
 * general tab are placed by hand in FormResize, and clicks on labels arrive through eventFilter.
 * Errors from here and from the application's exception handler end in the shared error dialog
 * through ShowError.
 */
#include "TfmMain.h"

#include "ErrorText.h"
#include "ApplicationTitle.h"
#include "LinkClick.h"
#include "PlainLabel.h"

#include "AppPaths.h"
#include "FbConnection.h"
#include "FbError.h"
#include "FbQuery.h"
#include "FbTransaction.h"
#include "Formatting.h"
#include "Hijri.h"
#include "IniFile.h"
#include "NumberText.h"
#include "ParamList.h"
#include "PostingOptions.h"
#include "Money.h"
#include "SchemaUpgrade.h"
#include "Prompts.h"
#include "TAccount.h"
#include "TLogClass.h"
#include "TSecurityClass.h"
#include "TdmData.h"
#include "TfmAbout.h"
#include "TfmAccountingMod.h"
#include "TfmVoucherMod.h"
#include "TfmProcMod.h"
#include "TfmChequesMod.h"
#include "TfmStockMod.h"
#include "TfmClientsMod.h"
#include "TfmBackground.h"
#include "TfmBackupDatabase.h"
#include "TfmConfig.h"
#include "TfmDocumentsMod.h"
#include "RightCheck.h"
#include "TfmChangePass.h"
#include "TfmEditRoles.h"
#include "TfmErrorDlg.h"
#include "TfmMsgsBox.h"
#include "TfmSales.h"
#include "TfmTransactions.h"
#include "TfmUpdate.h"
#include "TfmUsersMod.h"
#include "UpdateServer.h"
#include "ZelkafApplication.h"

#include <QApplication>
#include <QButtonGroup>
#include <QCloseEvent>
#include <QComboBox>
#include <QDesktopServices>
#include <QFileInfo>
#include <QFrame>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QLinearGradient>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QPixmap>
#include <QShowEvent>
#include <QTabWidget>
#include <QTimer>
#include <QToolButton>
#include <QUrl>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>
#include <iterator>

TfmMain* fmMain = nullptr;

namespace {

// Stands until readConfigRow finds a settings row; from then on the caption is CaptionPrefix
// followed by that row's title.
const QString DesignCaption = QStringLiteral("نظام زلكاف اﻹداري");
const QString CaptionPrefix = QStringLiteral("نظام زلكاف للحسابات المالية: ");
const QString SettingsErrorTitle = QStringLiteral("خطأ أثناء قراءة اﻹعدادات، الرجاء مراجعة المدخلات");
const QString SettingsNotSavedTitle = QStringLiteral("تعذر حفظ اﻹعدادات");
const QString CloseCaption = QStringLiteral("إغلاق");
const QString CloseQuestion = QStringLiteral("هل تُريد إغلاق نظام زلكاف");
// These two names apply when the parameter list of the settings row has no NumName or EntryIDName.
const QString DefaultNumName = QStringLiteral("رقم القيد");
const QString DefaultEntryIDName = QStringLiteral("رقم مسلسل");
// Looked for in AppPaths::folder(). The two texts below quote the same name, so a renamed file has
// to be changed there too.
const QString ManualFile = QStringLiteral("Zelkaf4.pdf");
const QString ManualErrorTitle = QStringLiteral("تعذر فتح دليل المستخدم");
const QString ManualErrorDetail = QStringLiteral("الرجاء التأكد من وجود الملف Zelkaf4.pdf");
const QString ManualMissingHint = QStringLiteral("دليل المستخدم غير مثبت: الملف Zelkaf4.pdf غير موجود بجانب البرنامج");
const QString ArchiveCaption = QStringLiteral("ترحيل البيانات");
// The question is this text, last year's number, a blank and ArchiveQuestionRest; with a server
// date in 2024 the number is 2023.
const QString ArchiveQuestionStart = QStringLiteral("سوف يتم تجميع معاملات العام الماضي ");
const QString ArchiveQuestionRest = QStringLiteral("و وضع مجموعها في معاملة ترحيل بتاريخ اليوم، وسوف يتم حذف جميع  تفاصيل معاملات العام الماضي  بمافيها الشيكات\nهذه العملية لايمكن إسترجاعها، لذلك ننصح بعمل نسخة إحتياطية لقاعدة بيانات العام الماضي لإستخدامها للتفاصيل\nهل تريد اﻹستمرار في هذه العملية");
const QString ArchiveDoneCaption = QStringLiteral("ترحيل بيانات");
const QString ArchiveDoneText = QStringLiteral("تم ترحيل حسابات العام الماضي بنجاح");
const QString ArchiveFailedTitle = QStringLiteral("لم يتم الترحيل");

// Month names 1 to 12, day names Sunday first, Hijri month names 1 to 12.
const QStringList ShortMonthNames = {
    QStringLiteral("يناير"), QStringLiteral("فبراير"), QStringLiteral("مارس"),
    QStringLiteral("أبريل"), QStringLiteral("مايو"), QStringLiteral("يونيو"),
    QStringLiteral("يوليو"), QStringLiteral("أغسطس"), QStringLiteral("سبتمبر"),
    QStringLiteral("أكتوبر"), QStringLiteral("نوفمبر"), QStringLiteral("ديسمبر"),
};
const QStringList ShortDayNames = {
    QStringLiteral("اﻷحد"), QStringLiteral("اﻹثنين"), QStringLiteral("الثلاثاء"),
    QStringLiteral("اﻷربعاء"), QStringLiteral("الخميس"), QStringLiteral("الجمعة"),
    QStringLiteral("السبت"),
};
// Indexed by month number minus one: month 9 is element 8, Ramadan.
const QString HijriMonthNames[12] = {
    QStringLiteral("محرم"), QStringLiteral("صفر"), QStringLiteral("ربيع أول"),
    QStringLiteral("ربيع ثاني"), QStringLiteral("جمادى اﻷول"), QStringLiteral("جمادى اﻵخر"),
    QStringLiteral("رجب"), QStringLiteral("شعبان"), QStringLiteral("رمضان"),
    QStringLiteral("شوال"), QStringLiteral("ذي القعدة"), QStringLiteral("ذي الحجة"),
};

const QColor LinkColour(0, 0, 160);
const QColor HijriRamadanColour(0, 128, 0);

// Module buttons: 86 pixels wide, 100 pixels apart, the first 173 pixels left
// of the window's right edge.
constexpr int ModuleButtonWidth = 86;
// With buttons 86 wide, a step of 100 leaves a gap of 14 pixels.
constexpr int ModuleButtonStep = 100;
constexpr int FirstModuleButtonOffset = 173;

QToolButton* moduleButton(QWidget* parent, const QString& name, const QString& text)
{
    auto* b = new QToolButton(parent);
    b->setObjectName(name);
    b->setText(text);
    b->setAutoRaise(true);
    // Needed by the exclusive moduleGroup, which keeps the button of the last chosen module
    // pressed. The administration buttons only open something and are not checkable.
    b->setCheckable(true);
    b->setToolButtonStyle(Qt::ToolButtonTextOnly);
    QFont f = b->font();
    f.setBold(true);
    b->setFont(f);
    return b;
}

QToolButton* adminButton(QWidget* parent, const QString& name, const QString& text)
{
    auto* b = new QToolButton(parent);
    b->setObjectName(name);
    b->setText(text);
    b->setAutoRaise(true);
    b->setToolButtonStyle(Qt::ToolButtonTextOnly);
    b->setMinimumWidth(110);
    b->setMinimumHeight(36);
    return b;
}

QToolButton* closeButton(QWidget* parent, const QString& name)
{
    auto* b = new QToolButton(parent);
    b->setObjectName(name);
    b->setText(QStringLiteral("X"));
    b->setToolTip(CloseCaption);
    b->setAutoRaise(true);
    b->setFixedSize(26, 26);
    QFont f = b->font();
    f.setBold(true);
    b->setFont(f);
    return b;
}

// The picture in the middle of the host panel: an open ledger.
QPixmap ledgerPicture()
{
    // Drawn in code, so no image file is needed. The right page mirrors the left one about the
    // spine at x = 90: every x on one side is 180 minus the x on the other.
    QPixmap pix(180, 130);
    pix.fill(Qt::transparent);
    QPainter p(&pix);
    p.setRenderHint(QPainter::Antialiasing);
    QLinearGradient g(0, 0, 0, pix.height());
    g.setColorAt(0.0, QColor(250, 250, 245));
    g.setColorAt(1.0, QColor(225, 228, 215));
    p.setPen(QPen(QColor(90, 110, 130), 2));
    p.setBrush(g);
    QPainterPath left, right;
    left.moveTo(90, 20);
    left.cubicTo(60, 8, 30, 10, 8, 18);
    left.lineTo(8, 118);
    left.cubicTo(30, 110, 60, 108, 90, 120);
    left.closeSubpath();
    right.moveTo(90, 20);
    right.cubicTo(120, 8, 150, 10, 172, 18);
    right.lineTo(172, 118);
    right.cubicTo(150, 110, 120, 108, 90, 120);
    right.closeSubpath();
    p.drawPath(left);
    p.drawPath(right);
    p.setPen(QPen(QColor(150, 165, 180), 1));
    // Six lines on each page, at y = 38, 50, 62, 74, 86 and 98.
    for (int y = 38; y <= 100; y += 12) {
        p.drawLine(20, y, 80, y);
        p.drawLine(100, y, 160, y);
    }
    p.setPen(QPen(QColor(170, 60, 60), 1));
    p.drawLine(60, 30, 60, 108);
    p.drawLine(140, 30, 140, 108);
    return pix;
}

// Makes a label look like a link and sends its events to the filter, since a QLabel has no clicked
// signal. TfmMain passes itself and handles the click in eventFilter; a new link needs a branch
// there as well.
void makeLink(QLabel* l, QObject* filter)
{
    QFont f = l->font();
    f.setUnderline(true);
    l->setFont(f);
    QPalette pal = l->palette();
    // Only the active and inactive colours change. A disabled link, such as the manual's when the
    // file is absent, keeps the palette's disabled colour.
    pal.setColor(QPalette::Active, QPalette::WindowText, LinkColour);
    pal.setColor(QPalette::Inactive, QPalette::WindowText, LinkColour);
    l->setPalette(pal);
    l->setCursor(Qt::PointingHandCursor);
    l->installEventFilter(filter);
}

// Sets one control by a rule of the rights: shown exactly when allowed;
// usable when allowed and its window is part of the program.
void applyRule(QWidget* w, bool allowed, bool wired)
{
    // An explicit show or hide, which applyRights and FormResize later read back with isHidden.
    w->setVisible(allowed);
    // For example, a system administrator sees the backup button even when fmBackupDatabase does
    // not exist, but cannot press it.
    w->setEnabled(allowed && wired);
}

} // namespace

// Makes the window for a logged-in user. It either ends with the user's rights loaded or throws;
// no half-ready window is left behind.
TfmMain::TfmMain(QWidget* AOwner, const QString& UserName, const QString& Title, int UserID,
                 const QString& Role)
    : QWidget(AOwner), UserName(UserName), UserID(UserID), Role(Role), Title(Title)
{
    // Comes first, because ApplySettings writes to the labels, buttons and tabs made here.
    buildWindow();
    // The destructor does not run for an object whose constructor throws, so Accounts and Log have
    // to be deleted in the handler. The child widgets go with the QWidget base.
    try {
        ApplySettings();
    } catch (...) {
        // No window without the user's rights: undo what the settings made.
        delete Accounts;
        Accounts = nullptr;
        delete Log;
        Log = nullptr;
        throw;
    }
    // Reached only when the settings step did not throw, so a failed construction installs no
    // exception handler and starts no day timer.
    FormCreate();
}

// Builds the window without reading settings or rights. The general tab and the controls that
// depend on rights stay hidden, and since FormCreate is not called, the dates stay empty and no
// exception handler is installed.
TfmMain::TfmMain(QWidget* parent)
    : QWidget(parent)
{
    buildWindow();
    hideRightsControls();
}

// Accounts, Security and Log are not Qt children, so they are deleted by hand; each may still be
// null, which delete accepts.
TfmMain::~TfmMain()
{
    delete Accounts;
    delete Security;
    delete Log;
    if (fmMain == this)
        fmMain = nullptr;
}

void TfmMain::buildWindow()
{
    setObjectName(QStringLiteral("fmMain"));
    // Without a frame there is no system close button; the X buttons on both tabs take its place.
    setWindowFlag(Qt::FramelessWindowHint);
    setWindowTitle(DesignCaption);
    setLayoutDirection(Qt::RightToLeft);
    resize(1110, 661);

    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->setSpacing(0);
    // buildTop and buildYard create paTop and paYard, so both must run before the panels are added
    // to the layout.
    buildTop();
    buildYard();
    outer->addWidget(paTop);
    // The panel takes all height beyond the fixed strip: at 661 pixels the strip keeps 79 and the
    // panel gets 582.
    outer->addWidget(paYard, 1);
}

void TfmMain::buildTop()
{
    paTop = new QFrame(this);
    paTop->setObjectName(QStringLiteral("paTop"));
    paTop->setFixedHeight(79);
    auto* topLayout = new QVBoxLayout(paTop);
    topLayout->setContentsMargins(0, 0, 0, 0);

    PageControl1 = new QTabWidget(paTop);
    PageControl1->setObjectName(QStringLiteral("PageControl1"));
    PageControl1->setDocumentMode(true);
    topLayout->addWidget(PageControl1);

    // The general tab: module buttons (placed by FormResize), links, dates
    // and the close button.
    tsMain = new QWidget;
    tsMain->setObjectName(QStringLiteral("tsMain"));
    // The general tab has no layout. Its resize events are watched so that FormResize can place
    // the children again.
    tsMain->installEventFilter(this);
    sbAccounting = moduleButton(tsMain, QStringLiteral("sbAccounting"), QStringLiteral("الحسابات"));
    sbCheques = moduleButton(tsMain, QStringLiteral("sbCheques"), QStringLiteral("الشيكات"));
    sbStock = moduleButton(tsMain, QStringLiteral("sbStock"), QStringLiteral("المخازن"));
    sbSales = moduleButton(tsMain, QStringLiteral("sbSales"), QStringLiteral("نقطة البيع"));
    sbProcedures = moduleButton(tsMain, QStringLiteral("sbProcedures"), QStringLiteral("اﻹجراءات"));
    sbClients = moduleButton(tsMain, QStringLiteral("sbClients"), QStringLiteral("العملاء"));
    sbVoucher = moduleButton(tsMain, QStringLiteral("sbVoucher"), QStringLiteral("السندات"));
    sbDocuments = moduleButton(tsMain, QStringLiteral("sbDocuments"), QStringLiteral("الوثائق"));
    // Exclusive over the eight module buttons: checking one releases the one checked before. Code
    // that opens a module without its button has to check the button itself, as
    // ShowDocumentsModule does.
    moduleGroup = new QButtonGroup(this);
    moduleGroup->setExclusive(true);
    for (QToolButton* b : {sbAccounting, sbCheques, sbStock, sbSales, sbProcedures, sbClients,
                           sbVoucher, sbDocuments})
        moduleGroup->addButton(b);

    laMessages = plainLabel(tsMain, QStringLiteral("laMessages"), QStringLiteral("الرسائل"));
    laUserManual = plainLabel(tsMain, QStringLiteral("laUserManual"), QStringLiteral("دليل المستخدم"));
    laAbout = plainLabel(tsMain, QStringLiteral("laAbout"), QStringLiteral("حول البرنامج"));
    for (QLabel* l : {laMessages, laUserManual, laAbout})
        makeLink(l, this);
    UpdateManualLink();
    laWeekDay = plainLabel(tsMain, QStringLiteral("laWeekDay"));
    laHejri = plainLabel(tsMain, QStringLiteral("laHejri"));
    laDate = plainLabel(tsMain, QStringLiteral("laDate"));
    SpeedButton1 = closeButton(tsMain, QStringLiteral("SpeedButton1"));
    PageControl1->addTab(tsMain, QStringLiteral("عام"));

    // The administration tab.
    tsManage = new QWidget;
    tsManage->setObjectName(QStringLiteral("tsManage"));
    // This tab has a real layout, so buttons hidden by the rights close up by themselves, unlike
    // those of the general tab.
    auto* manage = new QHBoxLayout(tsManage);
    manage->setContentsMargins(8, 2, 4, 2);
    manage->setSpacing(6);
    sbConfig = adminButton(tsManage, QStringLiteral("sbConfig"), QStringLiteral("إعدادات النظام"));
    sbUsers = adminButton(tsManage, QStringLiteral("sbUsers"), QStringLiteral("إدارة المستخدمين"));
    sbBackup = adminButton(tsManage, QStringLiteral("sbBackup"), QStringLiteral("نسخ إحتياطي"));
    sbChangePassword = adminButton(tsManage, QStringLiteral("sbChangePassword"), QStringLiteral("تغيير كلمة المرور"));
    sbPermissions = adminButton(tsManage, QStringLiteral("sbPermissions"), QStringLiteral("جدول السماحيات"));
    laArchiving = plainLabel(tsManage, QStringLiteral("laArchiving"), QStringLiteral("ترحيل حسابات العام الماضي"));
    laAbout2 = plainLabel(tsManage, QStringLiteral("laAbout2"), QStringLiteral("حول البرنامج"));
    for (QLabel* l : {laArchiving, laAbout2})
        makeLink(l, this);
    SpeedButton2 = closeButton(tsManage, QStringLiteral("SpeedButton2"));
    for (QToolButton* b : {sbConfig, sbUsers, sbBackup, sbChangePassword, sbPermissions})
        manage->addWidget(b);
    // Takes the spare width, so that the links and the close button stay together at the far end
    // of the strip.
    manage->addStretch(1);
    manage->addWidget(laArchiving);
    manage->addSpacing(12);
    manage->addWidget(laAbout2);
    manage->addSpacing(12);
    manage->addWidget(SpeedButton2, 0, Qt::AlignTop);
    PageControl1->addTab(tsManage, QStringLiteral("إعدادات"));

    // Windows that are part of the program answer their buttons; the others
    // stay disabled until their modules are added.
    connect(sbConfig, &QToolButton::clicked, this, &TfmMain::sbConfigClick);
    connect(sbBackup, &QToolButton::clicked, this, &TfmMain::sbBackupClick);
    connect(sbAccounting, &QToolButton::clicked, this, [this] {
        // Only the accounting window stays in view; an open journal shows
        // its newest page.
        TfmAccountingMod* window = findModuleWindow<TfmAccountingMod>();
        // The window is null before its first opening; then every module window is hidden. The
        // same pattern serves the procedures, cheques and stock buttons.
        hideModuleWindowsBut(window);
        OpenModuleWindow<TfmAccountingMod>();
        if (fmTransactions)
            fmTransactions->bbLastClick(nullptr);
    });
    // This handler hides no other module window. The opened one fills the panel and lies on top of
    // the others.
    connect(sbVoucher, &QToolButton::clicked, this, [this] { OpenModuleWindow<TfmVoucherMod>()->Init(); });
    connect(sbProcedures, &QToolButton::clicked, this, [this] {
        TfmProcMod* window = findModuleWindow<TfmProcMod>();
        hideModuleWindowsBut(window);
        OpenModuleWindow<TfmProcMod>()->Init();
    });
    connect(sbDocuments, &QToolButton::clicked, this, [this] { ShowDocumentsModule(-1); });
    connect(sbClients, &QToolButton::clicked, this, [this] { ShowClientsModule(); });
    connect(sbCheques, &QToolButton::clicked, this, [this] {
        TfmChequesMod* window = findModuleWindow<TfmChequesMod>();
        hideModuleWindowsBut(window);
        OpenModuleWindow<TfmChequesMod>();
    });
    connect(sbStock, &QToolButton::clicked, this, [this] {
        TfmStockMod* window = findModuleWindow<TfmStockMod>();
        hideModuleWindowsBut(window);
        OpenModuleWindow<TfmStockMod>()->tsStockEnter();
    });
    connect(sbSales, &QToolButton::clicked, this, &TfmMain::sbSalesClick);
    connect(SpeedButton1, &QToolButton::clicked, this, &TfmMain::SpeedButton1Click);
    // Both X buttons share one handler, so closing asks the same question from either tab.
    connect(SpeedButton2, &QToolButton::clicked, this, &TfmMain::SpeedButton1Click);
    connect(sbUsers, &QToolButton::clicked, this, &TfmMain::sbUsersClick);
    connect(sbPermissions, &QToolButton::clicked, this, &TfmMain::sbPermissionsClick);
    connect(sbChangePassword, &QToolButton::clicked, this, &TfmMain::sbChangePasswordClick);
}

void TfmMain::buildYard()
{
    paYard = new QFrame(this);
    paYard->setObjectName(QStringLiteral("paYard"));
    // A plain child widget does not paint its palette's window colour unless this is set.
    paYard->setAutoFillBackground(true);
    QPalette pal = paYard->palette();
    pal.setColor(QPalette::Window, QColor(236, 240, 246));
    paYard->setPalette(pal);
    // Lets eventFilter call layoutYard on every resize: the logo, the picture, the update link and
    // the module windows are all placed by hand.
    paYard->installEventFilter(this);

    imLogo = new QLabel(paYard);
    imLogo->setObjectName(QStringLiteral("imLogo"));
    imLogo->setFixedSize(160, 120);
    imLogo->setAlignment(Qt::AlignRight | Qt::AlignBottom);

    Image1 = new QLabel(paYard);
    Image1->setObjectName(QStringLiteral("Image1"));
    Image1->setPixmap(ledgerPicture());
    // layoutYard centres the picture by the label's size, which has to be that of the pixmap by
    // then.
    Image1->adjustSize();
    Image1->setCursor(Qt::PointingHandCursor);
    Image1->installEventFilter(this);

    laUpdate = plainLabel(paYard, QStringLiteral("laUpdate"), QStringLiteral("تحديث النُسخة"));
    makeLink(laUpdate, this);
    laUpdate->adjustSize();
    // A build without an update server (or its key) has nothing to check.
    laUpdate->setEnabled(UpdatesConfigured());
    // Hidden until FormCreate has looked at the age of the program file.
    laUpdate->hide();
}

// Finishes the window once settings and rights are in place: installs the exception handler, sets
// the date names, fills in the dates and decides whether the update link shows.
void TfmMain::FormCreate()
{
    // The journal browser does not exist yet: nothing to forget here.
    InstallAppException();

    // The program-wide date names, then the dates of the strip.
    SetDateNames(ShortMonthNames, ShortDayNames, QStringLiteral("yyyy-mm-dd"));
    // Must follow SetDateNames, because the month and the weekday in the strip are written with
    // those names.
    ShowToday();

    const QFileInfo exe(AppPaths::besideExecutable(QString()));
    const QDateTime modified = exe.exists() ? exe.lastModified() : QDateTime();
    // Offers the update once the file is more than 90 days old. That is 7,776,000,000
    // milliseconds, too many for 32 bits, hence the qint64. When the file is not found the date is
    // invalid and the link stays hidden.
    laUpdate->setVisible(modified.isValid()
                         && modified.msecsTo(QDateTime::currentDateTime()) > qint64(90) * 24 * 3600 * 1000);
    FormResize();
}

// Fills in weekday, Hijri date and Gregorian date, then arms the timer that calls it again after
// midnight. A window left open for days therefore keeps showing the current date.
void TfmMain::ShowToday()
{
    // Read once, so that the dates shown and the delay until midnight belong to the same moment,
    // even when midnight passes during the call.
    const QDateTime clock = Clock();
    const QDate today = clock.date();
    quint16 hYear = 0, hMonth = 0, hDay = 0;
    GregorianToHijri(today, hYear, hMonth, hDay);
    // Ramadan stands out.
    QFont f = laHejri->font();
    f.setBold(hMonth == 9);
    laHejri->setFont(f);
    QPalette pal = laHejri->palette();
    // The normal colour is set explicitly in the other months; without it a window left open would
    // stay green after Ramadan.
    pal.setColor(QPalette::WindowText, hMonth == 9 ? HijriRamadanColour : palette().color(QPalette::WindowText));
    laHejri->setPalette(pal);
    const QDateTime now(today, QTime(0, 0));
    laDate->setText(FormatDateTimePattern(QStringLiteral("d mmm yyy"), now));
    // A month outside 1 to 12, such as the initial 0, gives an empty name instead of reading
    // beyond the array.
    const QString hMonthName = (hMonth >= 1 && hMonth <= 12) ? HijriMonthNames[hMonth - 1] : QString();
    laHejri->setText(QStringLiteral("%1 %2 %3").arg(hDay).arg(hMonthName).arg(hYear));
    laWeekDay->setText(FormatDateTimePattern(QStringLiteral("ddd"), now));

    // Again a second after the next midnight.
    if (!DayTimer) {
        // Made on the first call and reused. It is single-shot, so each run of ShowToday has to
        // start it for the next day.
        DayTimer = new QTimer(this);
        DayTimer->setSingleShot(true);
        // A coarse timer may miss by 5 %: over a day, more than an hour.
        DayTimer->setTimerType(Qt::PreciseTimer);
        connect(DayTimer, &QTimer::timeout, this, &TfmMain::ShowToday);
    }
    // At 23:59:30 the delay is 31,000 milliseconds. The limits keep it at one second or more, and
    // at 90,000,000 or less, which still fits the int that start takes.
    DayTimer->start(int(std::clamp<qint64>(clock.msecsTo(QDateTime(today.addDays(1), QTime(0, 0))) + 1000, 1000,
                                           qint64(25) * 3600 * 1000)));
}

// Reads everything the window depends on and can be called again at any time after construction.
// Most steps catch their own failure so that the later ones still run; the first failure is shown
// once at the end. Only when there has never been a rights object does it throw.
void TfmMain::ApplySettings()
{
    // Nothing beyond the user's rights stays available while the settings
    // are read: the rules below show what the rights allow.
    hideRightsControls();

    QString failure;
    // Keeps the first failure only. An empty message becomes "?", because an empty failure means
    // below that all went well.
    auto note = [&failure](const QString& text) {
        if (failure.isEmpty())
            failure = text.isEmpty() ? QStringLiteral("?") : text;
    };

    // fmConfig reports in two ways: LoadConfig returns false and leaves the text in LastError,
    // while LoadLogo throws.
    if (fmConfig) {
        if (!fmConfig->LoadConfig())
            note(fmConfig->LastError);
        try {
            fmConfig->LoadLogo(imLogo);
        } catch (const std::exception& e) {
            note(ExceptionText(e));
        }
    }
    PageControl1->setCurrentIndex(0);

    {
        // When the user's row cannot be read, UserInfo keeps its former content, and this is not
        // counted as a failure.
        TUser user(dmData->IBConnection1, dmData->SQLTransaction1);
        TUserInfo info;
        if (user.GetUser(UserID, info))
            UserInfo = info;
    }

    try {
        readConfigRow();
    } catch (const std::exception& e) {
        note(ExceptionText(e));
    }

    try {
        // The first pass makes the account object; later passes keep it and commit it. The pointer
        // therefore stays the same while the window lives.
        if (Accounts)
            Accounts->Commit();
        else
            Accounts = new TAccount(dmData->IBConnection1, dmData->SQLTransaction1);
    } catch (const std::exception& e) {
        note(ExceptionText(e));
    }

    // Not the same as having a Security object: when a reload fails, the one from an earlier pass
    // still exists, but its rights are not applied and the controls stay hidden.
    bool rightsRead = false;
    QString rightsFailure;
    try {
        if (Security)
            Security->LoadRights(dmData->sqGeneral);
        else
            Security = new TSecurityClass(UserID, Role, dmData->sqGeneral);
        rightsRead = true;
    } catch (const std::exception& e) {
        rightsFailure = ExceptionText(e);
        note(rightsFailure);
    }

    if (!Log)
        Log = new TLogClass(dmData->IBConnection1, dmData->SQLTransaction1);

    if (rightsRead) {
        try {
            // A throw halfway would leave some controls shown and others not, so the handler hides
            // them all again.
            applyRights();
        } catch (const std::exception& e) {
            hideRightsControls();
            note(ExceptionText(e));
        }
    }
    // After the rights, because the positions depend on which module buttons are hidden.
    FormResize();

    // Passes on the Precision that readConfigRow has just read; after a failed read it is the
    // previous value.
    SetAmountPrecision(Precision);

    // An accounting window left open follows the new settings and rights:
    // allowing entries shows its entry buttons, locking them hides them.
    if (rightsRead) {
        if (TfmAccountingMod* window = findModuleWindow<TfmAccountingMod>())
            window->ApplySettings();
    }

    // The schema is upgraded only when no step before it has noted a failure.
    if (failure.isEmpty()) {
        try {
            SchemaUpgrade(UserName);
        } catch (const std::exception& e) {
            note(ExceptionText(e));
        }
    }

    // True only if no pass has ever loaded the rights, as in a failed construction, which then
    // undoes itself. After the settings dialog the older object is still there, so a failed reload
    // is shown below instead of thrown.
    if (!Security)
        throw FbError(rightsFailure);
    if (!failure.isEmpty())
        ShowError(QStringLiteral("main"), SettingsErrorTitle, failure, false);
}

// Copies the settings row into the window's fields and captions, then reads the local flags from
// the ini file. Without a row the fields and the captions keep what they had.
void TfmMain::readConfigRow()
{
    FbQuery* q = dmData->sqGeneral;
    // sqGeneral is a shared query, also used to load the rights, so a former statement and its
    // parameters are cleared first.
    q->close();
    q->clearParams();
    q->setSql(QStringLiteral("select * from Config"));
    q->open();
    if (q->isEmpty()) {
        q->close();
        return;
    }

    Title = q->field(QStringLiteral("Title")).asString();
    laAbout->setText(Title);
    laAbout2->setText(Title);
    const QString caption = CaptionPrefix + Title;
    setWindowTitle(caption);
    if (fmBackground)
        fmBackground->setWindowTitle(caption);
    ApplicationTitle::set(caption);

    CurrencyUnit = q->field(QStringLiteral("Unit")).asString();
    CurrencyName = q->field(QStringLiteral("UnitName")).asString();
    OrigChequesAccID = q->field(QStringLiteral("OrigChequesAccID")).asInteger();
    RecChequesAccID = q->field(QStringLiteral("RecChequesAccID")).asInteger();
    SalesAccountID = q->field(QStringLiteral("SalesAccountID")).asInteger();
    CashAccountID = q->field(QStringLiteral("CashAccountID")).asInteger();

    // Settings without a column of their own are kept as named values in this one text.
    const ParamList params = ParamList::fromCommaText(q->field(QStringLiteral("ParamList")).asString());
    auto has = [&params](const char* key) { return params.contains(QLatin1String(key)); };
    auto text = [&params](const char* key) { return params.value(QLatin1String(key)); };
    // The default covers only an absent key; a present but unreadable value becomes 0. Without
    // AllowedHours the result is 2, with AllowedHours=abc it is 0.
    auto integer = [&](const char* key, int absent) {
        return has(key) ? StrToIntDef0(text(key)) : absent;
    };
    PurchaseAccountID = integer("PurchaseAccountID", 0);
    SalesStockID = integer("SalesStockID", 0);
    TaxRate = has("Tax") ? float(StrToFloatDef0(text("Tax"))) : 0.0f;
    TaxAccountID = integer("TaxAccountID", 0);
    AllowedHours = integer("AllowedHours", 2);
    // Stays text: SetAmountPrecision takes it as it is, and ParsePrecision turns it into a number
    // where one is needed.
    Precision = has("Precision") ? text("Precision").trimmed() : QStringLiteral("2");
    // Mind the different senses: "0" switches automatic numbering on, while the two flags below
    // are on for "1". An absent key means on for all three.
    AutoTransNum = has("TransNumType") ? text("TransNumType") == QLatin1String("0") : true;
    PricedStock = has("PricedStock") ? text("PricedStock") == QLatin1String("1") : true;
    EntryIDVisible = has("EntryIDVisible") ? text("EntryIDVisible") == QLatin1String("1") : true;
    NumName = has("NumName") ? text("NumName") : DefaultNumName;
    EntryIDName = has("EntryIDName") ? text("EntryIDName") : DefaultEntryIDName;
    DaysLimit = integer("DaysLimit", 31);

    {
        // These values belong to this computer, not to the database. Only the title goes the other
        // way, from the settings row into the file, where laAboutClick finds it when no settings
        // row was read.
        IniFile ini(AppPaths::iniFile());
        AutoPrintBill = ini.readFlag(QStringLiteral("Settings"), QStringLiteral("AutoPrintBill"), false);
        AutoReport = ini.readFlag(QStringLiteral("Settings"), QStringLiteral("AutoReport"), false);
        Embedded = ini.readInteger(QStringLiteral("Settings"), QStringLiteral("embedded"), 0) == 1;
        // Written only when it changed; a file that cannot be written (a
        // full disk) stays as it was, and the user is told.
        if (!ini.valueExists(QStringLiteral("Settings"), QStringLiteral("Title"))
            || ini.readString(QStringLiteral("Settings"), QStringLiteral("Title")) != Title.trimmed()) {
            ini.setValue(QStringLiteral("Settings"), QStringLiteral("Title"), Title);
            if (!ini.save())
                ShowError(QStringLiteral("main"), SettingsNotSavedTitle, ini.failureText(), true);
        }
    }
    q->close();
}

// The starting state for every reading of the rights, and the fallback when they cannot be
// applied. The password button is not in the list, so each user can still change the password.
void TfmMain::hideRightsControls()
{
    for (QWidget* w : {static_cast<QWidget*>(sbConfig), static_cast<QWidget*>(laArchiving),
                       static_cast<QWidget*>(sbUsers), static_cast<QWidget*>(sbBackup),
                       static_cast<QWidget*>(sbAccounting), static_cast<QWidget*>(sbCheques),
                       static_cast<QWidget*>(sbStock), static_cast<QWidget*>(sbSales),
                       static_cast<QWidget*>(sbDocuments), static_cast<QWidget*>(sbProcedures),
                       static_cast<QWidget*>(sbClients), static_cast<QWidget*>(sbVoucher),
                       static_cast<QWidget*>(sbPermissions)}) {
        w->setVisible(false);
        w->setEnabled(false);
    }
    // The tab with the module buttons goes as a whole, which leaves the administration tab as the
    // one to show.
    PageControl1->setTabVisible(PageControl1->indexOf(tsMain), false);
    PageControl1->setCurrentWidget(tsManage);
}

// Turns the loaded rights into visible controls; expects Security and dmData to exist. Every
// control in hideRightsControls has its rule here, so a new one belongs in both methods.
void TfmMain::applyRights()
{
    const TSecurityClass& s = *Security;
    // A control whose window is not part of the program yet stays disabled
    // until it comes.
    applyRule(sbConfig, s.IsSysAdm() || s.IsAccAdm() || s.IsChqAdm() || s.IsStkAdm()
                            || s.IsDocAdm() || s.IsSalAdm(),
              fmConfig != nullptr);
    // HasUnarchivedYears is asked only when the user may archive at all, which saves the other
    // users the call.
    applyRule(laArchiving, MayArchive() && dmData->HasUnarchivedYears(), true);
    applyRule(sbUsers, s.IsSysAdm(), true);
    applyRule(sbBackup, s.IsSysAdm(), fmBackupDatabase != nullptr);
    applyRule(sbAccounting, s.CanReadAcc(), true);
    applyRule(sbCheques, s.CanReadChq(), true);
    // The stock window also opens for those who may only read sales.
    applyRule(sbStock, s.CanReadStk() || s.CanReadSal(), true);
    applyRule(sbSales, s.CanUseSal(), true);
    applyRule(sbDocuments, s.CanReadDoc(), true);
    applyRule(sbProcedures, s.CanReadProc(), true);
    applyRule(sbClients, s.CanReadClient(), true);
    applyRule(sbVoucher, s.CanReadVoucher(), true);
    // Visibility alone carries the right here. The button is enabled in any case, which undoes the
    // disabling by hideRightsControls.
    sbPermissions->setVisible(s.IsSysAdm());
    sbPermissions->setEnabled(true);

    bool anyModule = false;
    // isHidden tells whether a button was hidden explicitly. isVisible would be false for every
    // button while the main window itself is not shown, as during construction.
    for (QToolButton* b : {sbAccounting, sbCheques, sbStock, sbSales, sbDocuments, sbVoucher,
                           sbProcedures, sbClients})
        anyModule = anyModule || !b->isHidden();
    // A user without a single module sees only the administration tab.
    PageControl1->setTabVisible(PageControl1->indexOf(tsMain), anyModule);
    PageControl1->setCurrentWidget(anyModule ? tsMain : tsManage);

    if (fmConfig) {
        // The pages of the settings dialog follow the module buttons, so hiding a module also
        // hides its settings.
        fmConfig->SetTabVisible(fmConfig->tsAccounting, !sbAccounting->isHidden());
        fmConfig->SetTabVisible(fmConfig->tsCheques, !sbCheques->isHidden());
        fmConfig->SetTabVisible(fmConfig->tsStock, !sbStock->isHidden());
        fmConfig->PageControl1->setCurrentIndex(0);
    }
}

void TfmMain::SchemaUpgrade(const QString& UserName)
{
    // The pass needs no login: every database login that may alter the
    // schema runs it alike.
    Q_UNUSED(UserName);
    // laMessagesClick goes along as a callback that shows the message box.
    RunSchemaUpgrade(&TfmMain::laMessagesClick);
}

TfmSales* TfmMain::sbSalesClick()
{
    // A screen of its own each time; several may be open at once.
    auto* screen = new TfmSales(nullptr, 1, SalesStockID);
    // Points to the screen opened last; earlier screens stay open but are no longer reached
    // through it. The screen has no parent, so the main window does not free it.
    fmSales = screen;
    screen->Init(false);
    screen->setWindowTitle(QStringLiteral("نقطة البيع: ") + Title);
    screen->showMaximized();
    return screen;
}

void TfmMain::laMessagesClick()
{
    if (fmMsgsBox)
        fmMsgsBox->ShowMessages();
}

// Places the children of the general tab by hand: module buttons from the right edge leftwards,
// close button, links and dates at the left. It must run after each change of the size or of a
// module button's visibility.
void TfmMain::FormResize()
{
    const int W = width();
    // The order on screen, from right to left. It differs from the order in which applyRights
    // treats the buttons.
    QToolButton* const order[] = {sbAccounting, sbCheques, sbStock, sbSales,
                                  sbProcedures, sbClients, sbVoucher, sbDocuments};
    constexpr int count = int(std::size(order));
    // At the design width of 1110 the first button starts at 937, the second at 837 and the eighth
    // at 237, just right of the dates, which end at 236. A larger step or wider dates need a wider
    // window.
    int left[count];
    for (int i = 0; i < count; ++i)
        left[i] = W - FirstModuleButtonOffset - i * ModuleButtonStep;
    // Every hidden button lets the buttons after it close up.
    for (int i = 0; i < count; ++i) {
        if (!order[i]->isHidden())
            continue;
        // With the cheques button hidden, stock moves from 737 to 837, the place cheques would
        // have had. Two hidden buttons before it move a button by 200. The hidden button's own
        // position does not matter.
        for (int j = i + 1; j < count; ++j)
            left[j] += ModuleButtonStep;
    }
    const int top = 3;
    // Three pixels are left free above and below: a tab 50 pixels high gives buttons of 44. The
    // minimum of 30 holds while the tab has no real height yet.
    const int height = qMax(30, tsMain->height() - 2 * top);
    for (int i = 0; i < count; ++i)
        order[i]->setGeometry(left[i], top, ModuleButtonWidth, height);

    // Left end of the strip: the close button, the links and the dates.
    const int row = qMax(14, tsMain->height() / 3);
    SpeedButton1->move(4, top);
    laMessages->setGeometry(36, 0, 96, row);
    laUserManual->setGeometry(36, row, 96, row);
    laAbout->setGeometry(36, 2 * row, 96, row);
    laWeekDay->setGeometry(136, 0, 100, row);
    laHejri->setGeometry(136, row, 100, row);
    laDate->setGeometry(136, 2 * row, 100, row);
    // Leading follows the layout direction, so in this right-to-left window the texts start at the
    // right.
    for (QLabel* l : {laMessages, laUserManual, laAbout, laWeekDay, laHejri, laDate})
        l->setAlignment(Qt::AlignVCenter | Qt::AlignLeading);
}

// Keeps the logo 12 pixels from the bottom right corner, the picture in the centre and the update
// link at the bottom left, and stretches each module window over the whole panel.
void TfmMain::layoutYard()
{
    const QRect r = paYard->rect();
    imLogo->move(r.width() - imLogo->width() - 12, r.height() - imLogo->height() - 12);
    Image1->move((r.width() - Image1->width()) / 2, (r.height() - Image1->height()) / 2);
    laUpdate->move(12, r.height() - laUpdate->height() - 12);
    for (QObject* child : paYard->children()) {
        auto* w = qobject_cast<QWidget*>(child);
        // EmbedModuleWindow sets this property. It tells module windows from the logo, the picture
        // and the link, which are children of the same panel.
        if (w && w->property("moduleWindow").toBool())
            w->setGeometry(r);
    }
}

// Hides every module window except the given one; null hides them all. The windows are hidden and
// not closed, so they can be shown again as they were.
void TfmMain::hideModuleWindowsBut(QWidget* Window)
{
    for (QObject* child : paYard->children()) {
        auto* w = qobject_cast<QWidget*>(child);
        if (w && w != Window && w->property("moduleWindow").toBool())
            w->hide();
    }
}

QWidget* TfmMain::yardWidget() const
{
    return paYard;
}

void TfmMain::EmbedModuleWindow(QWidget* Window)
{
    // Done only when needed, since setParent hides the widget and resets its window flags. The
    // second test catches a child of the panel that is still a window of its own.
    if (Window->parentWidget() != paYard || Window->isWindow())
        Window->setParent(paYard, Qt::Widget);
    // Without this mark neither layoutYard nor hideModuleWindowsBut would touch the window.
    Window->setProperty("moduleWindow", true);
    // A window shown over another module window, or over the panel's
    // pictures, covers them: it paints its own background.
    Window->setAutoFillBackground(true);
    // Sized before it is shown, so that it does not appear at another size first.
    Window->setGeometry(paYard->rect());
    // A window that was embedded earlier may lie below others; show alone would not bring it to
    // the front.
    Window->raise();
    Window->show();
}

TfmClientsMod* TfmMain::ShowClientsModule()
{
    TfmClientsMod* window = OpenModuleWindow<TfmClientsMod>();
    window->Init();
    return window;
}

// Opens the documents window at the given document. Returns null without opening anything when the
// user may not read documents, so callers have to test the result.
TfmDocumentsMod* TfmMain::ShowDocumentsModule(int DocumentID)
{
    if (!HasRight(this, {&TSecurityClass::CanReadDoc}))
        return nullptr;
    TfmDocumentsMod* window = OpenModuleWindow<TfmDocumentsMod>();
    window->sbDocumentsClick();
    // Needed when the call does not come from the button itself. setChecked emits no clicked
    // signal, so the button's handler, which calls this method, does not run again.
    sbDocuments->setChecked(true);
    window->Open(DocumentID, false, -1);
    return window;
}

void TfmMain::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    FormResize();
}

bool TfmMain::eventFilter(QObject* watched, QEvent* event)
{
    // Returning false lets the panel handle its resize as usual; the filter only adds the placing
    // of its children.
    if (watched == paYard && event->type() == QEvent::Resize) {
        layoutYard();
        return false;
    }
    if (event->type() == QEvent::Resize && watched == tsMain) {
        FormResize();
        return false;
    }
    // All links share this branch. A click on a watched object without a case below goes on to the
    // base class.
    if (isLinkClick(watched, event)) {
        if (watched == laAbout || watched == laAbout2 || watched == Image1)
            laAboutClick();
        else if (watched == laUserManual)
            laUserManualClick();
        else if (watched == laMessages)
            laMessagesClick();
        else if (watched == laArchiving)
            laArchivingClick();
        else if (watched == laUpdate)
            laUpdateClick();
        else
            return QWidget::eventFilter(watched, event);
        // The click is used up and does not reach the label.
        return true;
    }
    return QWidget::eventFilter(watched, event);
}

void TfmMain::closeEvent(QCloseEvent* event)
{
    FormClose();
    event->accept();
}

void TfmMain::FormClose()
{
    try {
        // Log is null in a window built without settings, and a closed connection cannot take the
        // entry; in both cases nothing is written.
        if (dmData && Log && dmData->IBConnection1->isOpen()) {
            // Committed only when the entry was added.
            if (Log->AddLog(QStringLiteral("Logout"), UserName, UserInfo.UserID))
                dmData->Commit();
        }
    } catch (...) {
        // Logging out is best-effort.
    }
}

void TfmMain::sbConfigClick()
{
    if (!fmConfig)
        return;
    // Settings that cannot be read are reported; the window still opens with
    // what could be read, so that they can be put right.
    if (!fmConfig->LoadConfig())
        ShowError(QStringLiteral("main"), SettingsErrorTitle, fmConfig->LastError, false);
    // Cancelling keeps the present settings. After an accepted dialog everything is read again,
    // including rights, captions and button positions.
    if (fmConfig->exec() == QDialog::Accepted)
        ApplySettings();
}

void TfmMain::sbUsersClick()
{
    // The right is tested here too, not only by hiding the button, since the method can be called
    // without it.
    if (!Security || !Security->IsSysAdm())
        return;
    OpenModuleWindow<TfmUsersMod>();
}

void TfmMain::sbPermissionsClick()
{
    if (!Security || !Security->IsSysAdm())
        return;
    // A window of its own, freed with the main window at the latest.
    auto* window = new TfmEditRoles(this);
    fmEditRoles = window;
    // A window whose Open fails was never shown, so nobody could close it, and it would stay until
    // the main window goes. It is freed and the failure passed on.
    try {
        window->Open();
    } catch (...) {
        delete window;
        throw;
    }
    window->show();
}

void TfmMain::sbChangePasswordClick()
{
    // Made on first use and kept for later presses; Setup prepares it anew each time.
    if (!fmChangePass)
        fmChangePass = new TfmChangePass();
    fmChangePass->Setup(LoginName, true);
    fmChangePass->exec();
}

void TfmMain::sbBackupClick()
{
    if (!fmBackupDatabase || !dmData || !Security || !Security->IsSysAdm())
        return;
    // The backup gets the database name and login of ibcSuper, not those of IBConnection1, on
    // which the window does its other work.
    const FbConnection* super = dmData->ibcSuper;
    fmBackupDatabase->Setup(super->databaseName(), super->userName(), super->password());
    fmBackupDatabase->exec();
}

void TfmMain::laAboutClick()
{
    // The kind of database is that of the connection in use, whatever the
    // settings say; without a settings row the title is the one of the
    // local settings, as on the splash.
    const bool embedded = dmData && !dmData->IBConnection1->databaseName().isEmpty()
        ? !dmData->IBConnection1->isRemote()
        : Embedded;
    const QString title = !Title.isEmpty()
        ? Title
        : IniFile(AppPaths::iniFile()).readString(QStringLiteral("Settings"), QStringLiteral("Title"));
    fmAbout = new TfmAbout(nullptr);
    fmAbout->FillAbout(fmBackground ? fmBackground->laVersion->text() : QString(), title,
                       fmBackground ? fmBackground->laDatabase->text() : QString(), embedded);
}

// The one rule for archiving, used to show the link and again when it is pressed. The role alone
// is not enough: entries must not be locked and the login must be SYSDBA, in upper or lower case.
bool TfmMain::MayArchive() const
{
    return Security && !Security->EntryLocked && Security->IsSysAdm()
           && UserName.toLower() == QLatin1String("sysdba");
}

void TfmMain::laArchivingClick()
{
    // The link's rule again, whatever state the link is in.
    if (laArchiving->isHidden() || !dmData || !MayArchive())
        return;
    // The year is the server's, as the archive's.
    const QString question = ArchiveQuestionStart + QString::number(dmData->GetServerTime().date().year() - 1)
                             + QLatin1Char(' ') + ArchiveQuestionRest;
    // Nothing has been changed up to here; a refusal leaves the data as it is.
    if (!prompts().question(this, ArchiveCaption, question))
        return;
    QApplication::setOverrideCursor(Qt::WaitCursor);
    const bool archived = dmData->ArchivePreviousYears();
    // Restored before the result is shown, so that the message does not appear under a wait
    // cursor.
    QApplication::restoreOverrideCursor();
    if (archived)
        prompts().message(this, ArchiveDoneCaption, ArchiveDoneText, Prompts::Icon::Information);
    else
        ShowError(QStringLiteral("main"), ArchiveFailedTitle, dmData->LastError, false);
    // Asked again after success and failure alike: the link goes when no year is left and stays
    // for another try otherwise.
    const bool more = dmData->HasUnarchivedYears();
    laArchiving->setVisible(more);
    laArchiving->setEnabled(more);
}

void TfmMain::laUpdateClick()
{
    if (fmUpdate)
        fmUpdate->CheckForUpdate();
}

void TfmMain::showEvent(QShowEvent* event)
{
    // Looked up each time the window is shown, so a manual installed meanwhile enables the link
    // without a restart.
    UpdateManualLink();
    QWidget::showEvent(event);
}

void TfmMain::UpdateManualLink()
{
    const bool installed = QFileInfo::exists(AppPaths::folder() + QLatin1Char('/') + ManualFile);
    laUserManual->setEnabled(installed);
    laUserManual->setToolTip(installed ? QString() : ManualMissingHint);
}

void TfmMain::laUserManualClick()
{
    const QString path = AppPaths::folder() + QLatin1Char('/') + ManualFile;
    // Tested again, because the file may have gone since the link was enabled. openUrl also
    // returns false when no program could be started for it; both cases give the same message.
    if (!QFileInfo::exists(path) || !QDesktopServices::openUrl(QUrl::fromLocalFile(path)))
        ShowError(QStringLiteral("main"), ManualErrorTitle, ManualErrorDetail, false);
}

void TfmMain::SpeedButton1Click()
{
    // Nothing is closed unless the user agrees. The logout entry is not written here but by
    // closeEvent.
    if (!prompts().question(this, CloseCaption, CloseQuestion))
        return;
    // Closing the background window closes this one and ends the program.
    if (fmBackground)
        fmBackground->close();
    else
        close();
}

// True for a non-empty text of the digits 0 to 9 only: "120" passes, while "-5", "1.5" and an
// empty text do not. Arabic-Indic digits fail too, which QChar::isDigit would accept.
bool TfmMain::IsDigits(const QString& Text)
{
    if (Text.isEmpty())
        return false;
    for (QChar c : Text)
        if (c < QLatin1Char('0') || c > QLatin1Char('9'))
            return false;
    return true;
}

// Finds a window among the direct children of Owner by its title, ignoring case, and by class,
// where derived classes count as well. Returns the first match, or null when there is none or
// Owner is null.
QWidget* TfmMain::FindFormByCaption(QObject* Owner, const QString& Caption, const QMetaObject& AClass)
{
    if (!Owner)
        return nullptr;
    const QString wanted = Caption.toLower();
    for (QObject* child : Owner->children()) {
        auto* w = qobject_cast<QWidget*>(child);
        if (w && w->metaObject()->inherits(&AClass) && w->windowTitle().toLower() == wanted)
            return w;
    }
    return nullptr;
}

void TfmMain::ShowError(const QString& Module, const QString& Title, const QString& Detail,
                        bool IsWarning)
{
    // Makes the dialog if nobody has done so yet, so errors can be shown at any point of the
    // program's run.
    if (!fmErrorDlg)
        fmErrorDlg = new TfmErrorDlg();
    fmErrorDlg->ShowError(Module, Title, Detail, IsWarning);
}

namespace {

// Holds the handler that was active before AppException. As a static inside a function it is
// constructed on first use, independent of the start-up order of other globals.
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

void TfmMain::AppException(const QString& Message)
{
    // The failing code may not have reached its own restore, as when ArchivePreviousYears throws
    // under the wait cursor. Override cursors are stacked, so the loop removes every one before
    // the dialog appears.
    while (QApplication::overrideCursor())
        QApplication::restoreOverrideCursor();
    ShowError(QStringLiteral("main"), QStringLiteral("خطأ عام"), Message, false);
}

void TfmMain::InstallAppException()
{
    // A second installation would save AppException as the handler it replaced, and uninstalling
    // would then put AppException back.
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
    // A moved-from std::function has an unspecified content, so it is emptied explicitly.
    replacedHandler() = nullptr;
    appExceptionInstalled() = false;
}

// Gives an account's balance as an amount without a sign and the word for its side. On false the
// amount is not set; a balance too large to calculate has then been reported already.
bool TfmMain::AccountBalanceText(int AccountID, QString& Amount, QString& Side) const
{
    qint64 debit = 0, credit = 0;
    if (!dmData->GetBalanceUnits(QString::number(AccountID), debit, credit, QDateTime(), QDateTime(), true,
                                 QString()))
        return false;
    qint64 balance = 0;
    try {
        // Works on whole units in 64 bits and throws instead of wrapping round when the difference
        // does not fit.
        balance = Money::Difference(debit, credit);
    } catch (const Money::Overflow& e) {
        ShowError(QStringLiteral("accounting"), QStringLiteral("حدث خطأ أثناء قراءة الرصيد"), ExceptionText(e));
        return false;
    }
    // Debit above credit gives the debtor side, the reverse the creditor side. At zero Side is not
    // touched, so it keeps what the caller put in.
    if (balance > 0)
        Side = QStringLiteral("مدين");
    else if (balance < 0)
        Side = QStringLiteral("دائن");
    const int decimals = PostingAmountDecimals();
    const qint64 amount = balance < 0 ? Money::Negate(balance) : balance;
    // With two decimals the divisor is 100: 150000 units are whole and shown without decimals,
    // 150050 units are not and get the decimals of Precision. llround guards against a power that
    // comes out just below the integer.
    const bool whole = amount % std::llround(std::pow(10.0, decimals)) == 0;
    Amount = Money::FormatUnits(amount, decimals, whole ? 0 : ParsePrecision(Precision));
    return true;
}

// Replaces what was typed into an account box by the account it stands for. When nothing is
// resolved, the list and the text stay unchanged.
void TfmMain::ResolveAccountCombo(QComboBox* Combo)
{
    QString text = Combo->currentText();
    // A text with "[" counts as resolved already and is left alone. Accounts is null when it could
    // not be made, and then nothing can be looked up.
    if (text.contains(QLatin1Char('[')) || !Accounts)
        return;
    QApplication::setOverrideCursor(Qt::WaitCursor);
    // The lookup works on a copy of the list, so the box changes only on success.
    QStringList items;
    for (int i = 0; i < Combo->count(); ++i)
        items.append(Combo->itemText(i));
    const bool resolved = Accounts->ResolveAccountText(text, items, false, UserID);
    if (resolved) {
        // The text has to be set last: clearing the box and filling it again both change what the
        // edit field shows.
        Combo->clear();
        Combo->addItems(items);
        Combo->setEditText(text);
    }
    QApplication::restoreOverrideCursor();
}

// Formats a date by the calendar chosen in the settings. Without a settings object it is the
// Gregorian one.
QString FormatDateHijri(const QString& Fmt, const QDateTime& Date)
{
    if (!fmConfig || !fmConfig->IsHijri())
        return FormatDateTimePattern(Fmt, Date);
    return FormatHijriDateText(Fmt, Date, QLatin1Char('.'));
}

// For stored settings: surrounding blanks are ignored, and a text that is no number gives 0
// instead of an error. The caller cannot tell such a text from a real 0.
double StrToFloatDef0(const QString& Text)
{
    double value = 0;
    if (!TryStrToFloat(Text.trimmed(), value))
        return 0;
    return value;
}

int StrToIntDef0(const QString& Text)
{
    try {
        // StrToInt throws where TryStrToFloat returns false, hence the handler: " 12 " gives 12
        // and "abc" gives 0. Exceptions of other types pass through.
        return StrToInt(Text.trimmed());
    } catch (const EConvertError&) {
        return 0;
    }
}

/*
 * Shows failures and warnings in one dialog that is reused. The constructor builds the controls
 * once; each ShowError call blanks the passwords, refills, resizes and recolours the dialog, hands
 * the title to the usage report and shows the dialog last. The label holds a title with extra
 * wrapping points, so m_title keeps the text without them for the copy button. Escape is split
 * between the two key handlers: the press is swallowed and the release closes.
 */
#include "TfmErrorDlg.h"

#include "TdmData.h"

#include <QClipboard>
#include <QGridLayout>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScreen>

TfmErrorDlg* fmErrorDlg = nullptr;

std::function<void(const QString&, const QJsonObject&)> TfmErrorDlg::ForcedUsageReport;
TfmErrorDlg::ShowMode TfmErrorDlg::Mode = TfmErrorDlg::ShowMode::Exec;

namespace {

const QColor WarningColour(0, 128, 128);   // teal
const QColor ErrorColour(128, 0, 0);       // maroon

QString errorCaption() { return QStringLiteral("خطأ"); }
QString warningCaption() { return QStringLiteral("تحذير"); }

// The text with a zero-width space after every 40 characters of a run that
// has no blank, so that the label can wrap a long name or path too.
QString wrappable(const QString& Text)
{
    // Text of 100 characters without a blank gets its marks after characters 40 and 80. The marks
    // number at most one per 40 characters, which is what the reserve below allows for.
    constexpr int Run = 40;
    QString shown;
    shown.reserve(Text.size() + Text.size() / Run);
    int run = 0;
    for (const QChar c : Text) {
        run = c.isSpace() ? 0 : run + 1;
        shown.append(c);
        if (run == Run && !c.isHighSurrogate()) {
            shown.append(QChar(0x200B));
            run = 0;
        }
    }
    return shown;
}

} // namespace

TfmErrorDlg::TfmErrorDlg(QWidget* parent)
    : QDialog(parent)
{
    setObjectName(QStringLiteral("fmErrorDlg"));
    setWindowTitle(errorCaption());
    setLayoutDirection(Qt::RightToLeft);
    resize(520, 320);

    auto* grid = new QGridLayout(this);

    auto* laTitle = new QLabel(QStringLiteral("الرسالة"), this);
    stTitle = new QLabel(this);
    stTitle->setObjectName(QStringLiteral("stTitle"));
    // Plain text, so that a message holding "<" or "&" is shown literally and not read as markup.
    stTitle->setTextFormat(Qt::PlainText);
    stTitle->setWordWrap(true);
    stTitle->setTextInteractionFlags(Qt::TextSelectableByMouse);
    stTitle->setFrameShape(QFrame::StyledPanel);
    stTitle->setMinimumHeight(36);
    stTitle->setMargin(4);
    laTitle->setBuddy(stTitle);
    grid->addWidget(laTitle, 0, 0, Qt::AlignTop);
    grid->addWidget(stTitle, 0, 1);

    auto* laDetail = new QLabel(QStringLiteral("التفصيل"), this);
    meDetail = new QPlainTextEdit(this);
    meDetail->setObjectName(QStringLiteral("meDetail"));
    meDetail->setReadOnly(true);
    meDetail->setLineWrapMode(QPlainTextEdit::WidgetWidth);
    laDetail->setBuddy(meDetail);
    grid->addWidget(laDetail, 1, 0, Qt::AlignTop);
    grid->addWidget(meDetail, 1, 1);
    grid->setRowStretch(1, 1);
    grid->setColumnStretch(1, 1);

    auto* buttons = new QHBoxLayout;
    BitBtn1 = new QPushButton(QStringLiteral("نسخ"), this);
    BitBtn1->setObjectName(QStringLiteral("BitBtn1"));
    BitBtn2 = new QPushButton(QStringLiteral("إغلاق"), this);
    BitBtn2->setObjectName(QStringLiteral("BitBtn2"));
    // Enter closes; copying takes the copy button itself.
    BitBtn2->setDefault(true);
    connect(BitBtn1, &QPushButton::clicked, this, &TfmErrorDlg::BitBtn1Click);
    connect(BitBtn2, &QPushButton::clicked, this, &TfmErrorDlg::BitBtn2Click);
    buttons->addStretch(1);
    buttons->addWidget(BitBtn1);
    buttons->addWidget(BitBtn2);
    grid->addLayout(buttons, 2, 0, 1, 2);
}

TfmErrorDlg::~TfmErrorDlg()
{
    // Another dialog may have taken the global pointer meanwhile; only the one it points to clears
    // it.
    if (fmErrorDlg == this)
        fmErrorDlg = nullptr;
}

void TfmErrorDlg::ShowError(const QString& Module, const QString& Title, const QString& Detail,
                            bool IsWarning)
{
    // A failure's text may quote a connection's login: no password is shown,
    // copied or reported, whichever path brought the error here.
    const QString title = dmData ? dmData->WithoutPasswords(Title) : Title;
    const QString detail = dmData ? dmData->WithoutPasswords(Detail) : Detail;
    // Taken after the blanking and before wrappable, so a copied title holds neither a password
    // nor zero-width spaces.
    m_title = title;
    stTitle->setText(wrappable(title));
    meDetail->setPlainText(detail);
    // Its usual size, grown for what it shows but never past the screen.
    const QScreen* screen = this->screen() ? this->screen() : QGuiApplication::primaryScreen();
    if (screen) {
        // The screen limit is applied last and so wins: a hint of 600 by 280 gives 600 by 320, but
        // on a screen 500 wide the dialog is 500 wide.
        const QSize most = screen->availableGeometry().size();
        setMaximumSize(most);
        resize(QSize(520, 320).expandedTo(minimumSizeHint()).boundedTo(most));
    }

    // Set on every call: the dialog is reused, and a warning would otherwise keep the maroon of
    // the error before it.
    QPalette pal = stTitle->palette();
    pal.setColor(QPalette::WindowText, IsWarning ? WarningColour : ErrorColour);
    stTitle->setPalette(pal);
    setWindowTitle(IsWarning ? warningCaption() : errorCaption());

    // Sent before the dialog is shown, because exec returns only when the user has closed it. The
    // detail text is not part of the report.
    if (ForcedUsageReport) {
        QJsonObject details;
        details.insert(QStringLiteral("module"), Module);
        details.insert(QStringLiteral("title"), title);
        details.insert(QStringLiteral("error"), QStringLiteral("true"));
        try {
            ForcedUsageReport(Module, details);
        } catch (...) {
            // The report never fails visibly.
        }
    }

    if (Mode == ShowMode::Open) {
        open();
    } else {
        exec();
    }
}

void TfmErrorDlg::BitBtn1Click()
{
    // Reads m_title and not the label, whose text may contain the invisible wrapping points.
    QGuiApplication::clipboard()->setText(m_title + QLatin1Char('\n')
                                          + meDetail->toPlainText());
    close();
}

void TfmErrorDlg::BitBtn2Click()
{
    accept();
}

void TfmErrorDlg::keyPressEvent(QKeyEvent* event)
{
    // Escape closes when the key comes up, so that its release does not reach
    // the window below.
    if (event->key() == Qt::Key_Escape) {
        // Kept from QDialog, which would close the dialog on the press already.
        event->accept();
        return;
    }
    QDialog::keyPressEvent(event);
}

void TfmErrorDlg::keyReleaseEvent(QKeyEvent* event)
{
    if (event->key() == Qt::Key_Escape) {
        event->accept();
        close();
        return;
    }
    QDialog::keyReleaseEvent(event);
}

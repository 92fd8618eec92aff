/*
 * Lays out a frameless about box in code, which start-up also uses as its splash. The constructor
 * makes the labels, FillAbout() puts in the values and shows the box, and showEvent() cuts the
 * window to its rounded shape. A click on the update label travels through the event filter to the
 * update window. Closing the box frees it, so fmAbout may be null and has to be checked before
 * use.
 */
#include "TfmAbout.h"

#include "Formatting.h"
#include "LinkClick.h"
#include "PlainLabel.h"
#include "TfmUpdate.h"
#include "UpdateServer.h"

#include <QBitmap>
#include <QFormLayout>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPainter>
#include <QPushButton>
#include <QScreen>
#include <QVBoxLayout>

// Set by the code that creates the box, not by the constructor; the destructor clears it.
TfmAbout* fmAbout = nullptr;

TfmAbout::TfmAbout(QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::FramelessWindowHint)
{
    setObjectName(QStringLiteral("fmAbout"));
    setAttribute(Qt::WA_DeleteOnClose);
    setLayoutDirection(Qt::RightToLeft);
    resize(480, 340);

    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(28, 24, 28, 20);

    auto* pictures = new QHBoxLayout;
    Image1 = plainLabel(this, QStringLiteral("Image1"));
    Image2 = plainLabel(this, QStringLiteral("Image2"));
    Image3 = plainLabel(this, QStringLiteral("Image3"));
    pictures->addWidget(Image1);
    pictures->addStretch(1);
    pictures->addWidget(Image2);
    pictures->addWidget(Image3);
    outer->addLayout(pictures);

    Panel1 = plainLabel(this, QStringLiteral("Panel1"));
    Panel1->setText(QStringLiteral("إسم الشركة"));
    Panel1->setAlignment(Qt::AlignCenter);
    Panel1->setFrameShape(QFrame::Panel);
    Panel1->setFrameShadow(QFrame::Sunken);
    Panel1->setMinimumHeight(40);
    QFont titleFont = Panel1->font();
    titleFont.setPointSizeF(titleFont.pointSizeF() * 1.3);
    titleFont.setBold(true);
    Panel1->setFont(titleFont);
    outer->addWidget(Panel1);

    auto* form = new QFormLayout;
    edVersion = new QLineEdit(this);
    edVersion->setObjectName(QStringLiteral("edVersion"));
    edVersion->setReadOnly(true);
    laTarget = plainLabel(this, QStringLiteral("laTarget"));
    laDatabase = plainLabel(this, QStringLiteral("laDatabase"));
    laType = plainLabel(this, QStringLiteral("laType"));
    form->addRow(QStringLiteral("النسخة"), edVersion);
    form->addRow(QStringLiteral("نظام التشغيل"), laTarget);
    form->addRow(QStringLiteral("قاعدة البيانات"), laDatabase);
    form->addRow(QStringLiteral("نوع النسخة"), laType);
    outer->addLayout(form);

    auto* bottom = new QHBoxLayout;
    laUpdate = plainLabel(this, QStringLiteral("laUpdate"));
    laUpdate->setText(QStringLiteral("تحديث النُسخة"));
    QFont linkFont = laUpdate->font();
    linkFont.setUnderline(true);
    laUpdate->setFont(linkFont);
    // Link colours for the usable states only: a disabled link reads grey.
    QPalette linkPalette = laUpdate->palette();
    linkPalette.setColor(QPalette::Active, QPalette::WindowText, QColor(0, 0, 255));
    linkPalette.setColor(QPalette::Inactive, QPalette::WindowText, QColor(0, 0, 255));
    laUpdate->setPalette(linkPalette);
    laUpdate->setCursor(Qt::PointingHandCursor);
    // A build without an update server (or its key) has nothing to check.
    laUpdate->setEnabled(UpdatesConfigured());
    // A label has no clicked signal, so its mouse events are caught in eventFilter().
    laUpdate->installEventFilter(this);
    bbApply = new QPushButton(QStringLiteral("تم"), this);
    bbApply->setObjectName(QStringLiteral("bbApply"));
    connect(bbApply, &QPushButton::clicked, this, &TfmAbout::bbApplyClick);
    bottom->addWidget(laUpdate);
    bottom->addStretch(1);
    bottom->addWidget(bbApply);
    outer->addStretch(1);
    outer->addLayout(bottom);
}

TfmAbout::~TfmAbout()
{
    // Cleared only when it points at this box, so that freeing one box does not lose track of
    // another.
    if (fmAbout == this)
        fmAbout = nullptr;
}

void TfmAbout::FillAbout(const QString& Version, const QString& Title, const QString& Database,
                         bool Embedded)
{
    edVersion->setText(Version);
    Panel1->setText(Title);
    laTarget->setText(PlatformTitle());
    laDatabase->setText(Database);
    laType->setText(Embedded ? EmbeddedTitle() : ClientServerTitle());
    // Only a box without a parent is centred here. On an available area of 1920 by 1080 at the
    // origin the two centres are (959, 539) and (239, 169), so a box of 480 by 340 moves to (720,
    // 370).
    if (!parentWidget()) {
        if (QScreen* screen = QGuiApplication::primaryScreen())
            move(screen->availableGeometry().center() - rect().center());
    }
    show();
}

// The mask is made anew at each show, from the size the box has then. Pixels set to color1 stay
// visible and those left at color0 are cut away.
void TfmAbout::showEvent(QShowEvent* event)
{
    // No border; the visible shape is a rounded rectangle with corner
    // ellipses of 50 by 50 pixels.
    QBitmap shape(size());
    shape.fill(Qt::color0);
    QPainter p(&shape);
    p.setPen(Qt::NoPen);
    p.setBrush(Qt::color1);
    p.drawRoundedRect(QRect(QPoint(0, 0), size()), 25, 25);
    // The painter must let go of the bitmap before it is used as the mask.
    p.end();
    setMask(shape);
    QDialog::showEvent(event);
}

bool TfmAbout::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == laUpdate && isLinkClick(watched, event)) {
        laUpdateClick();
        // The click is used up here and does not reach the label; other events go on to the base
        // class.
        return true;
    }
    return QDialog::eventFilter(watched, event);
}

void TfmAbout::laUpdateClick()
{
    if (fmUpdate)
        fmUpdate->CheckForUpdate();
}

void TfmAbout::bbApplyClick()
{
    // With WA_DeleteOnClose set, this also frees the box, so no pointer to it may be used
    // afterwards.
    close();
}

/*
 * Builds a right-to-left window from two stacked panels, a stretching client area with a gradient
 * picture and a fixed strip of labels under it, and keeps the login form in place over the
 * picture. ShowLogin stores the form in the global fmPass, and both it and every later resize go
 * through placeLogin. A click on the strip's logo comes in through an event filter and opens the
 * web address compiled into the build. Closing the window closes the main window first and then
 * quits the application.
 */
#include "TfmBackground.h"

#include "Formatting.h"
#include "LinkClick.h"
#include "ReadingOrder.h"
#include "TfmMain.h"
#include "TfmPass.h"

#include <QCloseEvent>
#include <QCoreApplication>
#include <QDesktopServices>
#include <QFrame>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QLinearGradient>
#include <QMouseEvent>
#include <QPainter>
#include <QPixmap>
#include <QScreen>
#include <QUrl>
#include <QVBoxLayout>

#ifndef ZELKAF_MAKER_URL
#define ZELKAF_MAKER_URL ""
#endif

TfmBackground* fmBackground = nullptr;

namespace {

// A plain vertical gradient; the label stretches it over the client panel.
QPixmap backgroundPicture()
{
    QPixmap pix(16, 256);
    QPainter p(&pix);
    QLinearGradient g(0, 0, 0, pix.height());
    g.setColorAt(0.0, QColor(236, 242, 248));
    g.setColorAt(1.0, QColor(176, 196, 222));
    p.fillRect(pix.rect(), g);
    return pix;
}

QLabel* statusLabel(QWidget* parent, const QString& name)
{
    auto* l = new QLabel(parent);
    l->setObjectName(name);
    // Plain text keeps a name containing < or & from being read as markup.
    l->setTextFormat(Qt::PlainText);
    return l;
}

} // namespace

TfmBackground::TfmBackground(QWidget* parent)
    : QWidget(parent)
{
    setObjectName(QStringLiteral("fmBackground"));
    setWindowTitle(QStringLiteral("نظام زلكاف للحسابات المالية"));
    setLayoutDirection(Qt::RightToLeft);
    resize(1118, 618);
    // Centres on the area free of task bars. With 1920 x 1040 at the origin the centres are (959,
    // 519) and (558, 308), so the window moves to (401, 211).
    if (QScreen* screen = QGuiApplication::primaryScreen()) {
        const QRect area = screen->availableGeometry();
        move(area.center() - rect().center());
    }

    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->setSpacing(0);

    Panel2 = new QFrame(this);
    Panel2->setObjectName(QStringLiteral("Panel2"));
    auto* clientLayout = new QVBoxLayout(Panel2);
    clientLayout->setContentsMargins(0, 0, 0, 0);
    Image1 = new QLabel(Panel2);
    Image1->setObjectName(QStringLiteral("Image1"));
    Image1->setScaledContents(true);
    Image1->setPixmap(backgroundPicture());
    // Without an explicit minimum the label's hint is the picture's own size, and the window could
    // not shrink below its 256 pixels of height.
    Image1->setMinimumSize(1, 1);
    clientLayout->addWidget(Image1);
    outer->addWidget(Panel2, 1);

    Panel1 = new QFrame(this);
    Panel1->setObjectName(QStringLiteral("Panel1"));
    Panel1->setFrameShape(QFrame::StyledPanel);
    Panel1->setFixedHeight(32);
    auto* strip = new QHBoxLayout(Panel1);
    strip->setContentsMargins(8, 0, 8, 0);
    strip->setSpacing(16);
    laVersion = statusLabel(Panel1, QStringLiteral("laVersion"));
    laDatabase = statusLabel(Panel1, QStringLiteral("laDatabase"));
    ReadLeftToRight(laDatabase);
    laDatabase->hide();
    laUser = statusLabel(Panel1, QStringLiteral("laUser"));
    laUser->hide();
    laEmbedded = statusLabel(Panel1, QStringLiteral("laEmbedded"));
    laEmbedded->setText(EmbeddedTitle());
    laEmbedded->hide();
    imNarf = new QLabel(Panel1);
    imNarf->setObjectName(QStringLiteral("imNarf"));
    imNarf->setFixedSize(96, 28);
    imNarf->setCursor(Qt::PointingHandCursor);
    // A QLabel has no clicked signal, so its mouse events are watched in eventFilter.
    imNarf->installEventFilter(this);
    strip->addWidget(laVersion);
    strip->addWidget(laDatabase);
    strip->addWidget(laUser);
    strip->addWidget(laEmbedded);
    strip->addStretch(1);
    strip->addWidget(imNarf);
    outer->addWidget(Panel1);
}

TfmBackground::~TfmBackground()
{
    // Another instance may have taken the global; only its own pointer is cleared.
    if (fmBackground == this)
        fmBackground = nullptr;
}

void TfmBackground::ShowLogin()
{
    fmPass = new TfmPass(Panel2);
    placeLogin();
    fmPass->show();
}

void TfmBackground::placeLogin()
{
    // Resizes also arrive before any login form exists.
    if (!fmPass || fmPass->parentWidget() != Panel2)
        return;
    // The whole window is measured, strip included. At 1118 x 618 a form of 400 x 300 goes to x =
    // 559 - 200 - 50 = 309 and y = 309 - 150 - 50 = 109.
    const int W = width();
    const int H = height();
    const int w = fmPass->width();
    const int h = fmPass->height();
    // C++ integer division truncates toward zero.
    fmPass->move(W / 2 - w / 2 - 50, H / 2 - h / 2 - 50);
}

void TfmBackground::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    placeLogin();
}

QString TfmBackground::makerWebSite()
{
    return QString::fromUtf8(ZELKAF_MAKER_URL);
}

void TfmBackground::imNarfClick()
{
    const QString site = makerWebSite();
    if (site.isEmpty())
        return;
    QDesktopServices::openUrl(QUrl(site));
}

bool TfmBackground::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == imNarf && isLinkClick(watched, event)) {
        imNarfClick();
        return true;
    }
    return QWidget::eventFilter(watched, event);
}

void TfmBackground::closeEvent(QCloseEvent* event)
{
    // The main window writes its logout row when it closes.
    if (fmMain)
        fmMain->close();
    event->accept();
    // Ends the event loop explicitly, not relying on this being the last visible window.
    QCoreApplication::quit();
}

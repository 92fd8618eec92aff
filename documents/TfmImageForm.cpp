/*
 * Holds one full-resolution picture in m_picture, which turning, fitting, archiving and exporting
 * all work from, while Image1 shows a pixmap made of it. Setup supplies the document's details and
 * SetPicture the image; FitToScreen measures that image, so it has to come after SetPicture. A
 * turn replaces m_picture, fits the window again and enables bbSave. Saving overwrites an existing
 * attachment, or moves an inline document into an attachment and updates the fields so that the
 * next save overwrites it.
 */
#include "TfmImageForm.h"

#include "ApplicationTitle.h"
#include "DocumentErrors.h"
#include "ErrorText.h"
#include "FbConnection.h"
#include "Prompts.h"
#include "RightCheck.h"
#include "SafeFile.h"
#include "TAttachment.h"
#include "TSecurityClass.h"
#include "TdmData.h"
#include "TfmDocumentsMod.h"
#include "TfmMain.h"

#include <QBuffer>
#include <QFileInfo>
#include <QFrame>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QScreen>
#include <QStyle>
#include <QToolButton>
#include <QTransform>
#include <QVBoxLayout>

namespace {

const QString SaveErrorTitle = QStringLiteral("تعذر حفظ الصورة");
const QString ExportErrorText = QStringLiteral("تعذر حفظ الصورة في الملف: ");

// A button of the top panel: its picture with its word beside it.
QToolButton* topButton(QWidget* parent, const char* name, const QString& text, const QString& hint,
                       QStyle::StandardPixmap icon)
{
    auto* b = new QToolButton(parent);
    b->setObjectName(QString::fromLatin1(name));
    b->setText(text);
    b->setToolTip(hint);
    b->setIcon(parent->style()->standardIcon(icon));
    b->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    b->setAutoRaise(true);
    return b;
}

// Closes the attachments connection when the operation ends.
struct AttachmentsClose
{
    FbConnection* c;
    ~AttachmentsClose()
    {
        // An exception leaving a destructor while another is unwinding would end the program, so a
        // failing close is swallowed.
        try {
            c->close();
        } catch (...) {
        }
    }
};

} // namespace

// Any Direction other than 1 turns counter-clockwise. Width and height swap: in a 3 x 2 picture
// turned clockwise, pixel (0, 0) lands at (1, 0) of a 2 x 3 one.
QImage RotateBitmap(const QImage& Image, int Direction)
{
    if (Image.isNull() || Image.width() == 0 || Image.height() == 0)
        return QImage();
    QTransform t;
    t.rotate(Direction == 1 ? 90 : -90);
    return Image.transformed(t);
}

TfmImageForm::TfmImageForm(QWidget* parent)
    : QWidget(parent)
{
    setObjectName(QStringLiteral("fmImageForm"));
    // Closing deletes the object, so it must be created with new and not used after close().
    setAttribute(Qt::WA_DeleteOnClose);
    setWindowTitle(QStringLiteral("Image"));
    paTop = new QFrame(this);
    paTop->setFixedHeight(TopHeight);
    bbLeft = topButton(paTop, "bbLeft", QStringLiteral("تدوير لليسار"), QStringLiteral("Rotate left"),
                       QStyle::SP_ArrowLeft);
    bbRight = topButton(paTop, "bbRight", QStringLiteral("تدوير لليمين"), QStringLiteral("Rotate right"),
                        QStyle::SP_ArrowRight);
    bbSave = topButton(paTop, "bbSave", QStringLiteral("حفظ"), QStringLiteral("Save image"),
                       QStyle::SP_DialogSaveButton);
    sbSaveAs = topButton(paTop, "sbSaveAs", QStringLiteral("حفظ في ملف"), QStringLiteral("حفظ في ملف خارجي"),
                         QStyle::SP_DriveFDIcon);
    bbClose = topButton(paTop, "bbClose", QStringLiteral("إغلاق"), QStringLiteral("إغلاق"),
                        QStyle::SP_DialogCloseButton);
    auto* top = new QHBoxLayout(paTop);
    for (QToolButton* b : {bbLeft, bbRight, bbSave, sbSaveAs})
        top->addWidget(b);
    top->addStretch();
    top->addWidget(bbClose);
    Image1 = new QLabel(this);
    Image1->setObjectName(QStringLiteral("Image1"));
    // AlignAbsolute keeps the picture at the left in a right-to-left layout too, where AlignLeft
    // alone would be mirrored.
    Image1->setAlignment(Qt::AlignLeft | Qt::AlignTop | Qt::AlignAbsolute);
    Image1->setMinimumSize(1, 1);
    auto* layout = new QVBoxLayout(this);
    // Without margins or spacing the window height is exactly TopHeight plus the picture height,
    // which FitToScreen relies on.
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(paTop);
    layout->addWidget(Image1, 1);

    connect(bbLeft, &QToolButton::clicked, this, &TfmImageForm::bbLeftClick);
    connect(bbRight, &QToolButton::clicked, this, &TfmImageForm::bbRightClick);
    connect(bbSave, &QToolButton::clicked, this, &TfmImageForm::bbSaveClick);
    connect(sbSaveAs, &QToolButton::clicked, this, &TfmImageForm::sbSaveAsClick);
    connect(bbClose, &QToolButton::clicked, this, &QWidget::close);
}

TfmImageForm::~TfmImageForm() = default;

void TfmImageForm::Setup(int ADocumentID, bool AIsInline, int AAttachmentID, TfmDocumentsMod* AOwnerModule,
                         const QDateTime& AInsertTime, const QString& AFileName, const QString& AAttachmentDatabase)
{
    DocumentID = ADocumentID;
    IsInline = AIsInline;
    AttachmentID = AAttachmentID;
    OwnerModule = AOwnerModule;
    InsertTime = AInsertTime;
    FileName = AFileName;
    AttachmentDatabase = AAttachmentDatabase;
    // A picture can be saved before any turn.
    bbSave->setEnabled(true);
}

void TfmImageForm::SetPicture(const QImage& Picture)
{
    m_picture = Picture;
    showPicture();
}

void TfmImageForm::showPicture()
{
    Image1->setPixmap(QPixmap::fromImage(m_picture));
}

// The limits are two thirds of the screen. On 1920 x 1080 they are 1280 x 720: 800 x 600 stays as
// it is, 2560 x 1280 becomes 1280 x 640, and 1440 x 2880 becomes 360 x 720. The longer side takes
// its limit and the other follows in proportion; a square counts as tall.
QSize TfmImageForm::FitSize(int W, int H, int Sw, int Sh, bool& Stretch)
{
    const float limitW = float(Sw) / 1.5f;
    const float limitH = float(Sh) / 1.5f;
    Stretch = false;
    if (float(W) <= limitW && float(H) <= limitH)
        return QSize(W, H);
    Stretch = true;
    if (W > H) {
        const int f = int(limitW);
        return QSize(f, int(double(f) / W * H));
    }
    const int f = int(limitH);
    return QSize(int(double(f) / H * W), f);
}

void TfmImageForm::FitToScreen()
{
    const QScreen* screen = this->screen() != nullptr ? this->screen() : QGuiApplication::primaryScreen();
    const QSize available = screen != nullptr ? screen->size() : QSize(1024, 768);
    bool stretch = false;
    // Truncation can bring a very thin picture's short side to 0, and an empty picture measures 0
    // x 0; both are raised to one pixel.
    const QSize size = FitSize(m_picture.width(), m_picture.height(), available.width(), available.height(), stretch)
                           .expandedTo(QSize(1, 1));
    // The picture has its own size below the buttons, whole; the viewer is
    // as wide as the picture or the buttons, whichever is wider.
    Image1->setScaledContents(stretch);
    Image1->setFixedSize(size);
    // Visibility and the old frame are read before the resize, since the placement below needs the
    // position from before the turn.
    const bool shown = isVisible();
    const QRect was = frameGeometry();
    // Applies the label's new fixed size to the window's minimum at once; otherwise the minimum
    // from before a turn could stop the window from getting narrower or lower.
    layout()->activate();
    resize(std::max(size.width(), paTop->minimumSizeHint().width()), TopHeight + size.height());
    if (screen == nullptr)
        return;
    if (!shown) {
        move(screen->geometry().center() - rect().center());
        return;
    }
    // A turned picture stays where it was: the viewer keeps its top edge and
    // the edge its buttons start from, so that the turn buttons stay under
    // the mouse; it stays within the screen.
    QRect now = frameGeometry();
    now.moveTop(was.top());
    if (layoutDirection() == Qt::RightToLeft)
        now.moveRight(was.right());
    else
        now.moveLeft(was.left());
    const QRect area = screen->availableGeometry();
    // Right and bottom are limited first, left and top last, so a window larger than the area
    // keeps its top left corner on the screen and only overhangs at the other sides.
    now.moveRight(std::min(now.right(), area.right()));
    now.moveBottom(std::min(now.bottom(), area.bottom()));
    now.moveLeft(std::max(now.left(), area.left()));
    now.moveTop(std::max(now.top(), area.top()));
    move(now.topLeft());
}

void TfmImageForm::turn(int Direction)
{
    // Turns add up on the unscaled picture, so four in one direction restore the original
    // orientation and a later save stores the sum.
    m_picture = RotateBitmap(m_picture, Direction);
    showPicture();
    FitToScreen();
    bbSave->setEnabled(true);
}

void TfmImageForm::bbRightClick()
{
    turn(1);
}

void TfmImageForm::bbLeftClick()
{
    turn(2);
}

QByteArray TfmImageForm::EncodeAs(const QImage& Picture, const QString& FileName)
{
    // Only the last suffix counts, in any case and with outer spaces ignored: " Scan.JPG " gives
    // "jpg". Other suffixes return no bytes, which bbSaveClick reports as a failed save.
    const QString suffix = QFileInfo(FileName.trimmed()).suffix().toLower();
    const char* format = nullptr;
    if (suffix == QLatin1String("jpg") || suffix == QLatin1String("jpeg"))
        format = "JPEG";
    else if (suffix == QLatin1String("png"))
        format = "PNG";
    if (format == nullptr || Picture.isNull())
        return QByteArray();
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    if (!Picture.save(&buffer, format))
        return QByteArray();
    return bytes;
}

void TfmImageForm::bbSaveClick()
{
    if (!HasRight(this, {&TSecurityClass::CanUseDoc}))
        return;
    // Encoding comes before any database work, so an unsupported name or a failed encoding leaves
    // the archive untouched.
    const QByteArray bytes = EncodeAs(m_picture, FileName);
    if (bytes.isEmpty()) {
        ShowDocumentsError(SaveErrorTitle, FileName);
        return;
    }
    QBuffer stream;
    stream.setData(bytes);
    stream.open(QIODevice::ReadOnly);
    try {
        dmData->CopyLoginToAttachments();
        // Declared before attachment and therefore destroyed after it: the connection closes last,
        // on early returns and exceptions as well.
        AttachmentsClose closer{dmData->ibAttachments};
        TAttachment attachment(dmData->ibAttachments, dmData->transAttachments, dmData->AttachmentBaseName());
        if (IsInline) {
            QString databaseName;
            // InsertTime selects the year database, and the same year gives the file name linked
            // to the document below.
            attachment.OpenYearDatabase(databaseName, InsertTime);
            const int id = attachment.AddAttachment(stream);
            if (id == -1) {
                ShowDocumentsError(SaveErrorTitle, attachment.LastError);
                return;
            }
            if (!dmData->SetDocumentAttachment(DocumentID, attachment.YearFileName(InsertTime.date().year()), id))
                return;
            // The fields change only once the document points to the new attachment. From then on,
            // saving takes the other branch and overwrites this attachment instead of adding
            // another.
            IsInline = false;
            AttachmentID = id;
            AttachmentDatabase = attachment.YearFileName(InsertTime.date().year());
        } else {
            // The attachment is overwritten where the document reads it from.
            QString databaseName;
            if (AttachmentDatabase.trimmed().isEmpty())
                attachment.OpenYearDatabase(databaseName, InsertTime);
            else
                attachment.OpenDatabase(databaseName, AttachmentDatabase.trimmed());
            attachment.UpdateAttachment(AttachmentID, stream);
            // OwnerModule is a QPointer: it turns null when the documents window is destroyed,
            // which can happen while this viewer is still open.
            if (OwnerModule)
                OwnerModule->ReopenList();
        }
    } catch (const std::exception& e) {
        ShowDocumentsError(SaveErrorTitle, ExceptionText(e));
        return;
    }
    // Failures reported above return earlier and leave the button enabled for another try; after
    // this point a turn enables it again.
    bbSave->setEnabled(false);
}

// Exports m_picture as shown, including turns not yet saved to the archive. The archived document
// is not changed.
void TfmImageForm::sbSaveAsClick()
{
    const QString path = prompts().saveFile(this, windowTitle(), FileName, QString());
    if (path.isEmpty())
        return;
    // The picture in the format its name asks for, then written whole or not
    // at all: a full disk leaves a file of that name as it was.
    QByteArray bytes;
    {
        QBuffer buffer(&bytes);
        buffer.open(QIODevice::WriteOnly);
        // The suffix itself is the format name, so whatever Qt can write is accepted here, not
        // just the JPEG and PNG of EncodeAs. A path without a suffix ends in the error message.
        const QByteArray format = QFileInfo(path).suffix().toLower().toLatin1();
        if (format.isEmpty() || !m_picture.save(&buffer, format.constData()))
            bytes.clear();
    }
    QString error;
    if (bytes.isEmpty())
        prompts().message(this, ApplicationTitle::get(), ExportErrorText + path, Prompts::Icon::Warning);
    else if (!SafeFile::writeWhole(path, bytes, &error))
        prompts().message(this, ApplicationTitle::get(), ExportErrorText + path + QLatin1Char('\n') + error,
                          Prompts::Icon::Warning);
}

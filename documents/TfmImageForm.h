#pragma once

#include "WidgetDeclarations.h"

#include <QDateTime>
#include <QImage>
#include <QPointer>
#include <QSize>
#include <QString>
#include <QWidget>

class TfmDocumentsMod;

// A picture turned a quarter turn: clockwise for Direction 1 (the source
// pixel (x, y) goes to (H-1-y, x)), counter-clockwise for Direction 2 (to
// (y, W-1-x)). Transparency is kept; an image without pixels gives an empty
// one.
QImage RotateBitmap(const QImage& Image, int Direction);

// The viewer of an archived picture: sized to the picture, turned by quarter
// turns, saved back into the archive (in the format its file name says) and
// exported to a file. Made without an owner for each opened picture; frees
// itself when closed.
class TfmImageForm : public QWidget
{
    Q_OBJECT
public:
    explicit TfmImageForm(QWidget* parent = nullptr);
    ~TfmImageForm() override;

    // The document shown. FileName decides the stored format of a turned
    // picture; AttachmentDatabase names the database of a stored attachment.
    void Setup(int DocumentID, bool IsInline, int AttachmentID, TfmDocumentsMod* OwnerModule,
               const QDateTime& InsertTime, const QString& FileName = QString(),
               const QString& AttachmentDatabase = QString());
    // The picture to show (and to turn and save).
    void SetPicture(const QImage& Picture);
    QImage Picture() const { return m_picture; }

    // Sizes the viewer to the picture on the screen of the window: the
    // picture whole below the buttons. Centred on the screen before it is
    // shown; afterwards (a turn) it keeps its top edge and the edge its
    // buttons start from.
    void FitToScreen();
    // The viewer's size for a W x H picture on an Sw x Sh screen, and whether
    // the picture is stretched to it.
    static QSize FitSize(int W, int H, int Sw, int Sh, bool& Stretch);

    // The picture's bytes as its file name asks: JPEG for ".jpg" and
    // ".jpeg", PNG for ".png"; empty when it cannot be written.
    static QByteArray EncodeAs(const QImage& Picture, const QString& FileName);

    void bbLeftClick();
    void bbRightClick();
    void bbSaveClick();
    void sbSaveAsClick();

    int DocumentID = -1;
    bool IsInline = false;
    int AttachmentID = 0;
    QDateTime InsertTime;
    QString FileName;
    QString AttachmentDatabase;
    QPointer<TfmDocumentsMod> OwnerModule;

    QFrame* paTop;
    QToolButton* bbLeft;
    QToolButton* bbRight;
    QToolButton* bbSave;
    QToolButton* sbSaveAs;
    // Closes the viewer.
    QToolButton* bbClose;
    QLabel* Image1;

    // The panel above the picture, in pixels.
    static constexpr int TopHeight = 50;

private:
    void turn(int Direction);
    void showPicture();

    QImage m_picture;
};

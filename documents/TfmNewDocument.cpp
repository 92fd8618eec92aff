#include "TfmNewDocument.h"

TfmNewDocument* fmNewDocument = nullptr;

TfmNewDocument::TfmNewDocument(QWidget* parent)
    : QDialog(parent)
{
    setWindowTitle(QStringLiteral("إضافة وثيقة"));
}

TfmNewDocument::~TfmNewDocument()
{
    if (fmNewDocument == this)
        fmNewDocument = nullptr;
}

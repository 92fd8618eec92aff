#include "TfmSelectEditor.h"

TfmSelectEditor* fmSelectEditor = nullptr;

TfmSelectEditor::TfmSelectEditor(QWidget* parent)
    : QDialog(parent)
{
    setWindowTitle(QStringLiteral("اختيار طريقة التعديل"));
}

TfmSelectEditor::~TfmSelectEditor()
{
    if (fmSelectEditor == this)
        fmSelectEditor = nullptr;
}

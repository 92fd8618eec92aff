#include "TfmModifyCheque.h"

TfmModifyCheque* fmModifyCheque = nullptr;

TfmModifyCheque::TfmModifyCheque(QWidget* parent)
    : QDialog(parent)
{
    setWindowTitle(QStringLiteral("إجراء شيك"));
}

TfmModifyCheque::~TfmModifyCheque()
{
    if (fmModifyCheque == this)
        fmModifyCheque = nullptr;
}

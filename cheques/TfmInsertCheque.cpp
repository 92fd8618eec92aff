#include "TfmInsertCheque.h"

TfmInsertCheque* fmInsertCheque = nullptr;

TfmInsertCheque::TfmInsertCheque(QWidget* parent)
    : QDialog(parent)
{
    setWindowTitle(QStringLiteral("إدراج شيك"));
}

TfmInsertCheque::~TfmInsertCheque()
{
    if (fmInsertCheque == this)
        fmInsertCheque = nullptr;
}

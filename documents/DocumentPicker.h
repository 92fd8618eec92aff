#pragma once

#include "ExecPicker.h"
#include "TfmDocumentsMod.h"

#include <QDialog>

#include <memory>

// The documents window as the picker of another module: opened for choosing
// among the archived documents, and kept while the caller links the one
// chosen (SelectedDocumentID); null when it was closed without a choice.
inline std::unique_ptr<TfmDocumentsMod> pickArchivedDocument()
{
    std::unique_ptr<TfmDocumentsMod> picker(new TfmDocumentsMod(nullptr));
    giveFocusBack(picker.get());
    picker->Open(-1, true, -1);
    picker->hide();
    if (picker->exec() != QDialog::Accepted)
        return nullptr;
    return picker;
}

#pragma once

#include <QDialog>

// The add-document dialog.
// One instance lives in fmNewDocument from start-up until the program ends.
class TfmNewDocument : public QDialog
{
    Q_OBJECT
public:
    explicit TfmNewDocument(QWidget* parent = nullptr);
    ~TfmNewDocument() override;
};

extern TfmNewDocument* fmNewDocument;

#pragma once

#include <QWidget>

// The login form. The background window creates it inside its client panel.
class TfmPass : public QWidget
{
    Q_OBJECT
public:
    explicit TfmPass(QWidget* parent = nullptr);
    ~TfmPass() override;
};

extern TfmPass* fmPass;

#pragma once

#include <QWidget>

// The main window: module buttons, login context and the host panel of the
// module windows. The login creates it inside the background window; it lives
// from login until the program ends.
class TfmMain : public QWidget
{
    Q_OBJECT
public:
    explicit TfmMain(QWidget* parent = nullptr);
    ~TfmMain() override;
};

extern TfmMain* fmMain;

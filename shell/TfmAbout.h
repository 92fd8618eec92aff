#pragma once

#include "WidgetDeclarations.h"

#include <QDialog>

// The about box: version, organisation, operating system, database and the
// kind of database. Created for each display and freed when closed; at
// start-up it serves as the splash while the login form is built.
class TfmAbout : public QDialog
{
    Q_OBJECT
public:
    explicit TfmAbout(QWidget* parent = nullptr);
    ~TfmAbout() override;

    // Fills the box and shows it without blocking.
    void FillAbout(const QString& Version, const QString& Title, const QString& Database,
                   bool Embedded);

    QLabel* Panel1;        // the organisation title
    QLineEdit* edVersion;
    QLabel* laTarget;      // the operating system
    QLabel* laDatabase;
    QLabel* laType;        // embedded or client/server
    QLabel* laUpdate;      // link to the update check
    void laUpdateClick();
    QPushButton* bbApply;
    QLabel* Image1;
    QLabel* Image2;
    QLabel* Image3;

protected:
    void showEvent(QShowEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void bbApplyClick();
};

extern TfmAbout* fmAbout;

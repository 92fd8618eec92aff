#pragma once

#include "TReportProperties.h"

#include <QWidget>

// The window of the accounting module, embedded in the main window.
class TfmAccountingMod : public QWidget
{
    Q_OBJECT
public:
    explicit TfmAccountingMod(QWidget* parent = nullptr);
    ~TfmAccountingMod() override;

    // Turns a report description and its account lists (ids separated by
    // commas) into a report: shown, or written to a file. Uses no state of
    // the window, so it runs while no accounting window exists.
    static void RunReport(const QString& AccountIDs, const QString& BranchIDs,
                          const QString& AccountsCaption, TReportProperties Props);
};

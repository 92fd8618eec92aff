#pragma once

#include "Report.h"

#include <QDate>
#include <QString>
#include <QWidget>

#include <memory>

// The printed movement of every item by kind of action in a period, over all
// stores, in base units; an item's name stands on the first row of its rows.
// One instance lives in fmItemsMovement from start-up until the program ends;
// the stock window owns further instances and runs them again and again.
class TfmItemsMovement : public QWidget
{
    Q_OBJECT
public:
    explicit TfmItemsMovement(QWidget* parent = nullptr);
    ~TfmItemsMovement() override;

    // The stock window's button: the period dialog, then the preview.
    void Execute(QWidget* Parent);

    // The applied movements stamped from midnight at the start of FirstDay to
    // before midnight after LastDay, laid out. Database failures reach the
    // caller (FbError).
    std::shared_ptr<const rpt::LaidOutDocument> Prepare(const QDate& FirstDay, const QDate& LastDay);
    void SetLogo();

    QString LastItemName;
    rpt::Report rlReport;

private:
    void build();
    bool m_newItem = true;
};

extern TfmItemsMovement* fmItemsMovement;

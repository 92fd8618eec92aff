#pragma once

#include <QDialog>
#include <QString>

class QPushButton;
class QTableWidget;

// The item search picker: finds the items whose name or information holds a
// text and lets the user choose one when several match.
// One instance lives in fmSelectItem from start-up until the program ends.
class TfmSelectItem : public QDialog
{
    Q_OBJECT
public:
    explicit TfmSelectItem(QWidget* parent = nullptr);
    ~TfmSelectItem() override;

    // The ItemCode of the one item whose name or information contains Text;
    // the user's choice when several do; empty when none does or the choice
    // is cancelled. A database failure goes to the error dialog and gives an
    // empty result.
    QString SearchItem(const QString& Text);

    QString SelectedCode;
    int ItemCount = 0;

    QTableWidget* sgItems = nullptr;

protected:
    void keyPressEvent(QKeyEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    bool HandleKey(int Key);
    void SelectRow(int Row);
};

extern TfmSelectItem* fmSelectItem;

#pragma once

#include <QList>
#include <QPointer>
#include <QWidget>

class FbQuery;
class QToolButton;

// The navigator of a data-aware window: a row of buttons that move through
// the rows of a data set and edit them (first, prior, next, last, insert,
// delete, edit, post, cancel, refresh). Buttons are enabled by the state of
// the data set; a window may show only some of them. Deleting asks for
// confirmation unless ConfirmDelete is off. A failure of the data set is
// reported by failed() and leaves the data set as it was.
class DBNavigator : public QWidget
{
    Q_OBJECT
public:
    enum Button { nbFirst, nbPrior, nbNext, nbLast, nbInsert, nbDelete, nbEdit, nbPost, nbCancel,
                  nbRefresh };
    static constexpr int ButtonCount = nbRefresh + 1;

    explicit DBNavigator(QWidget* parent = nullptr);

    void setDataSet(FbQuery* dataSet);
    FbQuery* dataSet() const { return m_dataSet; }

    void setVisibleButtons(const QList<Button>& buttons);
    QToolButton* button(Button b) const { return m_buttons[b]; }

    bool ConfirmDelete = true;

    // What a press of button b does.
    void BtnClick(Button b);

signals:
    void clicked(DBNavigator::Button b);     // after the action
    void failed(const QString& message);

protected:
    void changeEvent(QEvent* event) override;

private:
    void updateButtons();
    void updateIcons();

    QPointer<FbQuery> m_dataSet;
    QToolButton* m_buttons[ButtonCount];
};

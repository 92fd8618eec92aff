#pragma once

#include "WidgetDeclarations.h"

#include <QDateTime>
#include <QVariantMap>
#include <QWidget>

#include <limits>
#include <memory>

class FbQuery;

// The journal: a page of entries, newest first, with the commands on one
// entry. Lives inside the accounting module window, which sets and clears
// the global fmTransactions.
//
// Every load reads the search text, the year box and the ini key
// "showautotrans" afresh; nothing else is remembered between loads. The
// commands that write (delete, modify, copy, reverse, the document links)
// need the right to post (TSecurityClass::CanEditAccounts).
class TfmTransactions : public QWidget
{
    Q_OBJECT
public:
    explicit TfmTransactions(QWidget* parent = nullptr);
    ~TfmTransactions() override;

    // Grid columns.
    enum Column {
        ColNum = 0,        // voucher number (manual number when configured)
        ColEntryID = 1,
        ColTitle = 2,
        ColValue = 3,
        ColCurrency = 4,   // hidden, empty
        ColTime = 5,
        ColUser = 6,
        ColHasDocument = 7, // hidden: "1" or "0"
        ColTransType = 8,  // hidden
        ColumnCount = 9
    };
    // Rows the grid shows at most (the header row not counted).
    static constexpr int PageRows = 19;

    // One page; -1 the newest page, otherwise only entries with a smaller
    // EntryID. A search text "*x" whose x is not a number throws
    // EConvertError and leaves the grid as it was.
    void LoadPage(int BeforeEntryID);
    // Empties the search, commits the shared transaction and loads the
    // newest page; with a sender the focus goes to the search box. Other
    // modules call it with no sender after posting.
    void bbLastClick(QObject* Sender = nullptr);
    // Commits the shared transaction and loads the newest page with the
    // current search; with a sender the focus goes to the search box.
    void bbSearchClick(QObject* Sender = nullptr);

    void sbNextClick();
    void sbPrevClick();
    void bbHideClick();
    void cxShowAutoTransClick();
    void cxYearClick();
    // Applies the row-selection rules to the current row.
    void StringGrid1Click();
    void bbDelailsClick();
    void bbReportClick();
    void bbDeleteClick();
    void bbModifyClick();
    void bbNewFromOldClick();
    void bbReverseClick();
    void laAddNewDocClick();
    void Label3Click();
    void laBrowseDocsClick();

    // The EntryID of the current data row; -1 when none.
    int CurrentEntryID() const;

    QLabel* Label2;
    QLabel* Label1;
    QLineEdit* edSearch;
    QPushButton* bbSearch;
    QPushButton* bbLast;
    QCheckBox* cxYear;
    QSpinBox* seYear;
    QCheckBox* cxShowAutoTrans;
    QToolButton* sbNext;
    QToolButton* sbPrev;
    QPushButton* bbHide;
    QTableWidget* StringGrid1;
    QPushButton* bbDelails;
    QPushButton* bbReport;
    QPushButton* bbModify;
    QPushButton* bbNewFromOld;
    QPushButton* bbDelete;
    QPushButton* bbReverse;
    QGroupBox* paDocuments;
    QLabel* laAddNewDoc;
    QLabel* Label3;
    QLabel* laBrowseDocs;

protected:
    void showEvent(QShowEvent* event) override;
    void changeEvent(QEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    // One entry of a page, as read.
    struct PageRow
    {
        int EntryID = 0;
        QString Title;
        bool HasNum = false;
        int Num = -1;
        QString ManualID;
        double Value = 0;
        QDateTime Time;
        int TransType = 0;
        QString Login;
        int HasDocument = 0;
    };
    // The page statement's rows, appended to Rows.
    void readPage(const QString& Sql, const QVariantMap& Params, QList<PageRow>& Rows);
    // The statement of Sql, prepared once for the window's connection and
    // kept for the pages after (a page's texts differ by filter only).
    FbQuery& pageQuery(const QString& Sql);
    // The view keys whose entries the user may see, largest first, then
    // Unkeyed where some entries have no key yet; the one element NoViewKeys
    // where the database keeps none.
    static constexpr qint64 NoViewKeys = std::numeric_limits<qint64>::min();
    static constexpr qint64 Unkeyed = std::numeric_limits<qint64>::min() + 1;
    // EveryKey: no key of the user's groups is hidden from him.
    QList<qint64> viewKeysOf(int UserID, bool* EveryKey);
    // The statements that read the keys, prepared once for the window's
    // connection, and whether the database keeps the keys (decided at the
    // first page after each login's pass or repair).
    struct KeyReads;
    KeyReads& keyReads();
    std::unique_ptr<KeyReads> m_keyReads;
    // The page through the view keys Keys: KeyedSql is the page's
    // conditions within one key (:ViewKey, read on up to :UpTo) and its
    // order, UnkeyedSql the same within the entries without a key, Select
    // the statement the entries taken are read whole with (which tests each
    // against its lines).
    void readKeyedPage(const QString& Select, const QString& KeyedSql, const QString& UnkeyedSql,
                       QVariantMap Params, const QList<qint64>& Keys, int BeforeEntryID, QList<PageRow>& Rows);
    // The editor choice, then the chosen editor on the entry: replacing it,
    // or posting a copy when NewFromOld.
    void openEditor(int EntryID, bool NewFromOld);
    // The cell text of the current data row; empty when none.
    QString currentCell(int Column) const;
    bool canEdit() const;
    // The checks shared by delete and modify (age, author, open date);
    // false after showing the refusal or when the entry has no lines.
    bool checkOwnRecentEntry(int EntryID, const QString& TooOld, const QString& OtherUser,
                             bool LineBreak);
    void showMessage(const QString& Text);
};

// The living journal, or nullptr.
extern TfmTransactions* fmTransactions;

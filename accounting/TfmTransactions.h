#pragma once

#include <QWidget>

// The journal: a page of entries, newest first, with the commands on one
// entry. Lives inside the accounting module window, which sets and clears
// the global fmTransactions.
class TfmTransactions : public QWidget
{
    Q_OBJECT
public:
    explicit TfmTransactions(QWidget* parent = nullptr);
    ~TfmTransactions() override;

    // One page; -1 the newest page, otherwise only entries with a smaller
    // EntryID.
    void LoadPage(int BeforeEntryID);
    // Empties the search, commits the shared transaction and loads the
    // newest page; with a sender the focus goes to the search box. Other
    // modules call it with no sender after posting.
    void bbLastClick(QObject* Sender = nullptr);
};

// The living journal, or nullptr.
extern TfmTransactions* fmTransactions;

#pragma once

#include <QDateTime>
#include <QHash>
#include <QList>
#include <QObject>
#include <QString>
#include <QVariant>
#include <functional>

class FbConnection;
class FbTransaction;
class FbQuery;
class TAccount;

// The central data module: the database connections, the one shared
// transaction every module works in, the data sets the forms show and the
// scratch queries of the shared routines.
//
// Created before every window and before login; its connections stay closed
// until the login opens IBConnection1. Destroying it rolls back whatever is
// still pending and closes the connections; it never commits.
class TdmData : public QObject
{
    Q_OBJECT
public:
    explicit TdmData(QObject* parent = nullptr);
    ~TdmData() override;

    // Components, in declaration order.
    FbConnection* IBConnection1;     // main connection
    FbTransaction* SQLTransaction1;  // the shared transaction (snapshot, no wait)
    FbQuery* sqAddAccount;           // statement set by AddAccount
    FbQuery* sqAddTrans;             // insert of one journal line
    FbQuery* sqAccounts;             // enabled accounts the user may see (:UserID)
    FbQuery* sqGeneral;              // scratch query
    FbQuery* sqDailyReport;          // first 20 journal lines
    FbQuery* sqEntryForms;           // entry templates of the user's groups (:UserID)
    FbQuery* sqEditAccounts;         // every account, editable
    FbConnection* ibcSuper;          // administrator connection
    FbQuery* sqReports;              // report templates, editable
    FbQuery* sqReportAccounts;       // accounts of one report template (:ReportID)
    FbQuery* sqGeneral2;             // second scratch query
    FbQuery* sqAccountsReport;       // every account (trial balance)
    FbQuery* sqBanks;                // banks, editable
    FbQuery* sqGroups;               // groups of a user (:UserID)
    FbTransaction* stSuperTrans;     // transaction of ibcSuper
    FbQuery* sqGeneralConn2;         // scratch query of ibcSuper
    FbQuery* sqDate;                 // used by GetServerTime only
    FbConnection* ibAttachments;     // yearly attachments database
    FbTransaction* transAttachments; // transaction of ibAttachments (snapshot, wait)

    TAccount* Account = nullptr;
    QString LastError;

    // Current timestamp of the database server, read in the shared transaction
    // (which it starts when none is active). Errors pass to the caller.
    QDateTime GetServerTime();
    // Commits the shared transaction when it is active; the commit closes every
    // data set open on it. Errors pass to the caller.
    void Commit();

    // Set by the report-template editor: reloads the accounts of the current
    // template whenever the current sqReports row changes.
    std::function<void()> onReportsScrolled;

    // Declared display fields of the data sets that have them, in grid order.
    struct FieldInfo
    {
        QString name;
        int size = 0;         // display width in characters; 0 when not declared
        bool visible = true;
        bool required = false;
    };
    QList<FieldInfo> persistentFields(const FbQuery* dataSet) const;
    int displayWidth(const FbQuery* dataSet, const QString& fieldName) const;

    // Event handlers.
    void DataModuleCreate();
    void DataModuleDestroy();
    QVariant StringField1GetText(const FbQuery& entryForm) const;   // "Debit_Account"
    QVariant StringField2GetText(const FbQuery& entryForm) const;   // "Credit_Account"
    QVariant StringField3GetText(const FbQuery& reportAccount) const; // "ACCOUNTNAME"
    QVariant StringField4GetText(const FbQuery& entryForm) const;   // "GROUPNAME"
    QVariant sqEntryFormsCalcFields(const FbQuery& entryForm) const; // "EntryName"
    void sqReportAccountsAfterInsert(FbQuery& reportAccounts);
    void sqReportsAfterScroll(FbQuery& reports);

private:
    static QVariant lookupText(FbQuery* source, const QString& keyField, const QVariant& key,
                               const QString& resultField);

    QList<FbQuery*> m_queries;   // in creation order; freed before the connections
    QHash<const FbQuery*, QList<FieldInfo>> m_fields;
};

extern TdmData* dmData;

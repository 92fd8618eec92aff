#pragma once

#include "TDataClass.h"

#include <QDateTime>
#include <QList>
#include <QString>

// One Installments row with its client.
struct TInstallmentInfo
{
    int InstallmentID = 0;
    QString Title;
    int ClientID = 0;
    QDateTime InstallmentTime;
    QString UserName;
    int Number = 0;
    double TotalValue = 0;
    QString ClientName;
    int AccountID = -1;      // the client's account; -1 when none (GetInstallmentInfo only)
    int UserID = -1;         // -1 when NULL
};

using TInstallments = QList<TInstallmentInfo>;

// One InstallmentParts row with its plan's title and client.
struct TInstallmentPart
{
    int ID = 0;
    int InstallmentID = 0;
    QDateTime DueDate;
    double PartValue = 0;
    int StateID = 0;
    int DebitAccID = -1;
    int CreditAccID = -1;
    QString Comments;
    QDateTime UpdatedTime;
    int EntryID = 0;
    QString Title;
    QString ClientName;
    int ClientID = 0;
};

using TParts = QList<TInstallmentPart>;

// Record class over Installments and InstallmentParts: a plan spreads what a
// client owes over dated parts, recorded without any journal entry; each part
// is later paid (with an entry moving its value out of the client's account,
// or without one) or cancelled, and never changes again.
//
// A plan and its parts are inserted without a commit; CheckInstallmentTotal
// ends that unit of work, committing only a plan whose parts add up to its
// total. Every part payment and cancellation is committed on success and
// leaves nothing behind on a failure.
//
// A plan, and its parts, is listed to the users who share a group with the
// user who created it, and to everybody when it was created without a user;
// and only to those who may see every account it names or its payments post
// to: its client's and its parts' (an account gone: the administrator
// alone). Reading a plan or a part and every operation on them ask the
// second question for the logged-in user (the posting options' user) and
// refuse naming the account.
class TInstallment : public TDataClass
{
public:
    using TDataClass::TDataClass;

    // Part states (InstallmentParts.StateID).
    enum { psUnpaid = 0, psPaidWithEntry = 1, psCancelled = 2, psPaid = 3 };

    static const QString TotalMismatchText;
    static const QString CannotCancelText;
    static const QString CannotPayText;
    static const QString EntryTitlePrefix;
    static const QString PartMissingText;
    static const QString PlanMissingText;
    static const QString HiddenAccountText;
    // The refusal of a plan one of whose accounts the user may not see.
    static QString HiddenPlanText(const QString& AccountTitle);

    // Why an amount cannot be a plan's total or a part's value; empty when
    // it can: a positive amount of whole units of the currency that a
    // journal line takes.
    static QString AmountRefusal(double Amount);
    // The currency's smallest unit ("0.01"), and the refusal of an amount
    // finer than it.
    static QString UnitText();
    static QString FinerThanUnitText();

    void Commit();

    // The new InstallmentID, or -1 with LastError. No commit.
    int InsertNewInstallment(const TInstallmentInfo& Info);
    // One unpaid part of a plan already inserted. No commit.
    bool InsertInstallmentPart(const TInstallmentPart& Part);
    // Commits when the plan's parts add up to its total, else rolls back.
    bool CheckInstallmentTotal(int InstallmentID);
    // True when the parts add up to the total, both counted in whole units
    // of the currency as 64-bit integers (3 x 10.1 is 30.3 exactly).
    static bool SameTotal(const QList<double>& Parts, double Total);

    bool GetInstallmentInfo(int InstallmentID, TInstallmentInfo& Info);
    bool GetInstallmentParts(TParts& Parts, int InstallmentID);
    bool GetLastInstallments(TInstallments& Installments, int UserID);
    bool GetDueParts(TParts& Parts, int UserID, bool BeforeNow, const QDateTime& Day);
    bool GetClientInstallments(TInstallments& Installments, int UserID, int ClientID);
    bool GetPart(int PartID, TInstallmentPart& Part);

    // Rewrites a part's state columns (one row expected). No commit.
    bool UpdatePartState(int PartID, int StateID, const QString& Comments, int CreditAccID, int DebitAccID,
                         int EntryID);
    // Cancels an unpaid part and commits; on a failure nothing is left.
    bool CancelPart(int PartID, const QString& Comment);
    // Marks an unpaid part paid. No commit.
    bool SetPartPaid(int PartID, const QString& Comment, int DebitAccID, int CreditAccID, int EntryID,
                     bool WithEntry);
    // Pays an unpaid part: with an entry debiting DebitAccountID (the
    // receiving account) and crediting CreditAccountID (the client's), or
    // without one. The entry belongs to the payer's first posting group
    // (TGroup::FirstEntryGroup), so that the payer's journal lists it; a payer
    // in no such group is refused. The part's new state and its entry are
    // committed together; any failure rolls both back.
    bool PayPart(int PartID, int DebitAccountID, int CreditAccountID, const QString& Comment, bool WithEntry);
    // Parts of the plan paid with an entry; -1 on a failure.
    int PaidPartsCount(int InstallmentID);
    // Deletes the plan and its parts. No commit; the caller decides.
    bool DeleteInstallment(int InstallmentID);

    static QString PartStateName(int StateID);

    // The filter on a plan aliased i for the viewer in :Viewer: the group
    // filter, and every account of SeenPlanSql; :ViewerSeesGone is 1 for a
    // viewer who sees records whose account is gone.
    static QString VisiblePlansSql();
    // The condition that the viewer of :Viewer may see every account of the
    // plan aliased i names or that its payments post to: its client's and
    // each of its parts' two, decided by the engine for the row (a cost of
    // the plan's own parts, whatever the data around it).
    static QString SeenPlanSql();

private:
    void ReadInstallments(TInstallments& Installments);
    void ReadPart(TInstallmentPart& Part);
    bool readParts(TParts& Parts, const QString& Where, const QList<std::pair<QString, QVariant>>& Params,
                   const QString& Order);
    bool readPlans(TInstallments& Installments, const QString& Where,
                   const QList<std::pair<QString, QVariant>>& Params, int Limit);
    bool fail(const QString& Error);
    // Whether the logged-in user may see every account of the plan; False
    // with the refusal naming the first he may not (or why it could not be
    // read) in LastError.
    bool planVisible(int InstallmentID);
    // :Viewer and :ViewerSeesGone for UserID.
    QList<std::pair<QString, QVariant>> viewerParams(int UserID);
    bool commitOrFail();
    QString commentRefusal(const QString& Comment) const;
    // The part, when it is still unpaid; otherwise False with Refusal (or why
    // it could not be read) in LastError.
    bool unpaidPart(int PartID, const QString& Refusal, TInstallmentPart& Part);
};

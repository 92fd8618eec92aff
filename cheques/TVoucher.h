#pragma once

#include "TDataClass.h"

#include <QDateTime>
#include <QList>
#include <QString>

// Stored as Vouchers.VoucherType.
enum TVoucherType { vtReceipt = 1, vtPayment = 2 };
// Stored as Vouchers.Method.
enum TVoucherMethod { vmCash = 1, vmCheque = 2 };

// One Vouchers row with the name of its account.
struct TVoucherInfo
{
    int VoucherID = 0;
    int ID = 0;                          // the printed number
    TVoucherType VoucherType = vtReceipt;
    QDateTime VoucherDate;
    TVoucherMethod Method = vmCash;
    QDateTime InsertionTime;
    int AccountID = 0;
    QString AccountName;
    QString Details;
    int StateID = 0;
    double Amount = 0;
    int ChequeID = -1;                   // -1 when NULL (a cash voucher)
    int EntryID = -1;                    // -1 when NULL (a cheque voucher)
    int UserID = 0;
    int GroupID = -1;                    // -1 when NULL
};

using TVouchers = QList<TVoucherInfo>;

// Record class over table Vouchers: receipts and payments of a client
// account, in cash (a two-line entry between the user's cash account and the
// client account) or by cheque (a waiting cheque whose insertion entry
// carries the effect). Built on the main connection and the shared
// transaction; a voucher is written whole or not at all: its entry or cheque
// and its row go in one commit, and any failure rolls the shared transaction
// back.
//
// The lists show only vouchers whose account the logged-in user may see
// (the privacy of branches).
class TVoucher : public TDataClass
{
public:
    using TDataClass::TDataClass;

    // Prefixes of the entry texts of a cash voucher.
    static const QString ReceiptPrefix;
    static const QString PaymentPrefix;
    // The most characters a voucher's details may have: its column, and
    // what the journal line keeps once the prefix stands before them.
    static int MaxDetailsLength(TVoucherType VoucherType, TVoucherMethod Method);
    // Why the details cannot be stored; empty when they can.
    static QString DetailsRefusal(const QString& Details, TVoucherType VoucherType, TVoucherMethod Method);
    // Why Amount cannot be a voucher's or a cheque's amount; empty when it can.
    // A refusal of the ledger quotes Typed, the amount as the user typed it,
    // when given.
    static QString AmountRefusal(double Amount, const QString& Typed = QString());
    static const QString NegativeAmountText;
    static const QString ZeroAmountText;
    static const QString HiddenAccountText;
    static const QString VoucherMissingText;
    static const QString DuplicateChequeText;

    // The next values of PaymentVoucherGen (ID) and VOUCHERS_VOUCHERID_GEN
    // (VoucherID). Database errors pass to the caller.
    void GetNewIDs(int& ID, int& VoucherID);
    // Copies the current row of Query.
    void ReadRecord(TVoucherInfo& Info);
    // False with VoucherMissingText when there is no such voucher.
    bool GetVoucher(int VoucherID, TVoucherInfo& Info);
    // The 20 newest vouchers of the user's groups. TypeFilter 0: receipts,
    // 1: payments, anything else: both.
    bool GetVouchers(int UserID, TVouchers& Vouchers, int TypeFilter);
    // Every voucher of the account in the logged-in user's groups, newest
    // first.
    bool GetAccountVouchers(int AccountID, int TypeFilter, TVouchers& Vouchers);

    // Posts the cash entry and writes the voucher in one commit; the
    // VoucherID, or -1 with LastError and nothing left pending.
    int InsertCashVoucher(const QString& Details, int AccountID, TVoucherType VoucherType, int GroupID,
                          double Amount, const QDateTime& VoucherDate);
    // Registers the waiting cheque (incoming for a receipt, outgoing for a
    // payment) with its insertion entry and writes the voucher, in one
    // commit; the VoucherID, or -1 with LastError and nothing left pending.
    int InsertChequeVoucher(const QString& Title, const QString& Details, int AccountID,
                            TVoucherType VoucherType, int ChequeNum, double Amount,
                            const QDateTime& VoucherDate, const QDateTime& ChequeDate,
                            const QString& AccountNo, const QString& BankName, int GroupID, int BankID);
    // Deletes the row only (one row expected); no commit.
    bool DeleteVoucherRow(int VoucherID);
    // Deletes the voucher with its entry, or with its cheque (the cheque's
    // history and entries too), then commits; on a failure rolls back.
    bool DeleteVoucher(int VoucherID);

private:
    bool readList(const QString& Where, const QList<std::pair<QString, QVariant>>& Params, int TypeFilter,
                  int Limit, TVouchers& Vouchers);
    void insertRow(int VoucherID, int ID, TVoucherType VoucherType, const QDateTime& VoucherDate,
                   TVoucherMethod Method, int AccountID, const QString& Details, double Amount, int EntryID,
                   int ChequeID, int GroupID);
    // Checks what every voucher needs before anything is written; False
    // with LastError.
    bool checkInput(const QString& Details, int AccountID, TVoucherType VoucherType, TVoucherMethod Method,
                    double Amount);
    int fail(const QString& Error);
    // Deletes the voucher's cheque with its history and entries (committed
    // or rolled back by the cheque store); False with its text.
    bool deleteCheque(int ChequeID);
};

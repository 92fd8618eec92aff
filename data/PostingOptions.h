#pragma once

#include <QDateTime>
#include <QString>

// What the posting routines of TdmData need to know of the settings and of
// the login: the open date, and who posts. The settings window sets OpenDate
// whenever it loads or saves the settings; the login sets LoginName and
// UserID once the main window exists. One process-wide instance, used on the
// user-interface thread.
//
// The precision of amounts is not kept here: it is FormatOptions'
// AmountDecimals (set through SetAmountPrecision), read through
// PostingAmountDecimals.
struct PostingOptions
{
    // Lines and titles dated before it are refused, and so is deleting an
    // entry dated before it. Invalid (before login): nothing is closed.
    QDateTime OpenDate;
    // The login exactly as typed: Trans.UserName of every line.
    QString LoginName;
    // The logged-in user: TransTitles.UserID of every title.
    int UserID = 0;
};

PostingOptions& CurrentPostingOptions();

// Decimals to which the entry check rounds the debit and credit totals: the
// settings' precision of amounts, never fewer than two.
int PostingAmountDecimals();

// An amount as a whole number of the smallest unit at Decimals, halves away
// from zero as they are written in decimal. Amounts and sums carry binary
// noise (0.1 + 0.2 is 0.30000000000000004, 0.285 lies below 0.285), which is
// ignored as Money::DecimalUnits does, so that amounts equal in decimal round
// alike.
double AmountUnits(double Amount, int Decimals);

// Value rounded to PostingAmountDecimals(): how amounts are totalled and
// compared, so that 0.1 + 0.2 - 0.3 is 0.
double RoundAmount(double Value);

#pragma once

class QWidget;

// Approving a stock action: an action awaiting approval (state 0) or a
// preliminary bill (state 3) becomes applied (state 1) and, when stock is
// priced, posts the entry its kind calls for; an approved transfer enters its
// target store as an applied supply with the same rows. The state is moved
// first, by an update that expects 0 or 3 and requires one row, so that of two
// users approving at once only one posts; the other is told it is already
// done. Everything is one unit of work in the shared transaction, committed
// at the end or rolled back on any failure.
namespace StockApproval {

enum class Outcome {
    Approved,    // state 1, with its entry or supply where the kind has one
    Refused,     // no right, already approved or cancelled, a sale of a store the user may not use (told), or no such action
    Cancelled,   // the pay-bill dialog was cancelled: nothing changed
    Failed,      // rolled back; the failure was shown
    NothingDone, // a sale of a store that does not exist
};

// The approval of action BatchID (the stock window's "إعتماد"). Needs the
// stock write right, checked here. TaxAccountID receives the action's tax
// account. The caller reloads its list afterwards.
Outcome Approve(QWidget* Parent, int BatchID, int& TaxAccountID);

} // namespace StockApproval

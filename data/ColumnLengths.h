#pragma once

// The lengths, in characters, of the text columns that the windows fill: a
// box or a grid cell never takes more than its column stores, and the data
// layer refuses a longer text with a message naming the field.
namespace ColumnLengths {

// Trans.Details of a journal line, and TransTitles.Title of an entry.
constexpr int LineDetails = 200;
constexpr int EntryTitle = 500;
// An entry's description: the lines' Details and the title it also
// becomes, so the shorter of the two.
constexpr int EntryDetails = LineDetails < EntryTitle ? LineDetails : EntryTitle;
// TransTitles.ManualID.
constexpr int ManualID = 20;
// Documents.Title of an attached file.
constexpr int DocumentTitle = 200;
// EntryForms.Title and EntryForms.DefaultDetail of an entry template.
constexpr int TemplateTitle = 35;
constexpr int TemplateDetail = 50;
// Vouchers.Details.
constexpr int VoucherDetails = 200;
// Groups.GroupName.
constexpr int GroupName = 50;
// Installments.Title of a plan and InstallmentParts.Comments of a part
// (a paid part's comment also follows the prefix of its entry's lines).
constexpr int InstallmentTitle = 200;
constexpr int InstallmentComment = 150;
// A password box. Application passwords are stored as digests, whatever
// their length; a database password travels in a parameter block with one
// length byte. Both are held to that.
constexpr int Password = 255;

// Clients: ClientName, CardID, Address, Phone1 and Phone2, Email, Notes.
constexpr int ClientName = 100;
constexpr int ClientCardID = 40;
constexpr int ClientAddress = 200;
constexpr int ClientPhone = 50;
constexpr int ClientEmail = 100;
constexpr int ClientNotes = 1000;
// Accounts.AccountName.
constexpr int AccountName = 100;

} // namespace ColumnLengths

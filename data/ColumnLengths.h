#pragma once

// The lengths, in characters, of the text columns that the entry windows
// fill: a box never takes more than its column stores.
namespace ColumnLengths {

// An entry's description: the lines' Details (200) and the title (500) it
// also becomes, so the shorter of the two.
constexpr int EntryDetails = 200;
// TransTitles.ManualID.
constexpr int ManualID = 20;
// Documents.Title of an attached file.
constexpr int DocumentTitle = 200;
// EntryForms.Title and EntryForms.DefaultDetail of an entry template.
constexpr int TemplateTitle = 35;
constexpr int TemplateDetail = 50;
// Vouchers.Details.
constexpr int VoucherDetails = 200;

} // namespace ColumnLengths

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
// A password box. Application passwords are stored as digests, whatever
// their length; a database password travels in a parameter block with one
// length byte. Both are held to that.
constexpr int Password = 255;
// Stock: Items, SubUnits, Stocks and StockBatches.
constexpr int ItemCode = 35;
constexpr int ItemName = 50;
constexpr int ItemLocation = 50;
constexpr int ItemInfo = 250;
constexpr int UnitName = 35;
constexpr int StockName = 200;
constexpr int BatchTitle = 150;
constexpr int BatchExtraParam = 100;

} // namespace ColumnLengths

/*
 * Fixed Arabic wording for lists of entries, their buttons, refusals, prompts and the printed
 * entry, kept as constants with no logic. Each is an inline object, so all sources that include
 * the header share one instance, and QStringLiteral lays out the characters at compile time. Some
 * texts are complete, while others are fragments that end or begin with a blank because a value is
 * joined there. Those blanks are part of the wording: trimming one runs the value into the word
 * beside it.
 */
#pragma once

#include <QString>

// The texts of the journal, the entry details and the printed entry.
namespace JournalText {

inline const QString NumNameDefault = QStringLiteral("رقم القيد");
inline const QString EntryIDNameDefault = QStringLiteral("رقم مسلسل");
inline const QString ColTitle = QStringLiteral("تفاصيل القيد");
inline const QString ColValue = QStringLiteral("القيمة");
inline const QString ColCurrency = QStringLiteral("العملة");
inline const QString ColDate = QStringLiteral("تاريخ القيد");
inline const QString ColUser = QStringLiteral("المستخدم");
inline const QString JournalTitle = QStringLiteral("القيود");
inline const QString SearchLabel = QStringLiteral("بحث");
inline const QString LastEntries = QStringLiteral("القيود اﻷخيرة");
inline const QString SearchInYear = QStringLiteral("بحث في العام");
inline const QString ShowAutoTrans = QStringLiteral("اظهار القيود التلقائية");
inline const QString HideEntries = QStringLiteral("إخفاء القيود");
inline const QString Details = QStringLiteral("تفاصيل");
inline const QString Report = QStringLiteral("تقرير");
inline const QString Modify = QStringLiteral("تعديل");
inline const QString NewFromOld = QStringLiteral("جديد من الحالي");
inline const QString NewFromOldHint = QStringLiteral("إنشاء قيد جديد من القيد الحالي");
// The editors' headings for a new entry made from the current one.
inline const QString NewFromOldMultiHeading = QStringLiteral(" إدراج قيد متعدد - جديد من الحالي");
// The leading blank belongs to the text, as in the multi heading above; keep the two alike.
inline const QString NewFromOldVerticalHeading = QStringLiteral(" إدراج قيد عمودي - جديد من الحالي");
inline const QString Delete = QStringLiteral("حذف");
inline const QString Reverse = QStringLiteral("عكس");
inline const QString Documents = QStringLiteral("الوثائق");
inline const QString AddNewDoc = QStringLiteral("إضافة جديد");
inline const QString LinkDoc = QStringLiteral("ربط بوثيقة");
inline const QString BrowseDocs = QStringLiteral("إستعراض");
// One text covers both an automatic and a posted entry, so it does not tell the user which of them
// applied.
inline const QString DeleteAutomatic = QStringLiteral("لا يُمكن حذف قيد تلقائي أو مُرحل");
// Unfinished on purpose: the number of hours and then Hours complete it, so a limit of 24 reads
// "... أكثر من 24 ساعة".
inline const QString DeleteTooOld = QStringLiteral("لا يُمكن حذف قيد مضى على إدخاله أكثر من ");
inline const QString Hours = QStringLiteral(" ساعة");
// Ends in a colon and a blank, ready for the user's name.
inline const QString DeleteOtherUser = QStringLiteral("هذا القيد لايمكن حذفه إلا بواسطة المستخدم: ");
// Speaks only of the date, not of an action, so it reads correctly for deleting and modifying
// alike.
inline const QString DateClosed = QStringLiteral("هذا التاريخ مغلق");
inline const QString DeleteQuestion = QStringLiteral("هل أنت متأكد من حذف القيد: ");
inline const QString ModifyAutomatic = QStringLiteral("لا يُمكن تعديل قيد تلقائي أو مُرحل");
// Same shape as DeleteTooOld, completed by a number and Hours; a change to Hours alters both
// sentences.
inline const QString ModifyTooOld = QStringLiteral("لا يُمكن تعديل قيد مضى على إدخاله أكثر من ");
inline const QString ModifyOtherUser = QStringLiteral("هذا القيد لايمكن تعديله إلا بواسطة المستخدم: ");
inline const QString MultiEditor = QStringLiteral("قيد متعدد");
inline const QString ReverseAutomatic = QStringLiteral("لا يُمكن عكس قيد تلقائي أو مُرحل");
inline const QString ReverseCaption = QStringLiteral("عكس قيد");
inline const QString ReversePrompt = QStringLiteral("الرجاء إدخال عنوان قيد العكس");
// Goes before a title: "Rent" becomes "عكس: Rent".
inline const QString ReversePrefix = QStringLiteral("عكس: ");
inline const QString DocumentAdded = QStringLiteral("تمت إضافة الوثيقة");
inline const QString ErrorTitle = QStringLiteral("حدث خطأ");
inline const QString LinkErrorTitle = QStringLiteral("حدثت مشكلة في الربط بالوثيقة");
inline const QString DateCaption = QStringLiteral("التاريخ");
inline const QString InsertionTimeCaption = QStringLiteral("تاريخ الإدخال");
inline const QString TransTypeCaption = QStringLiteral("نوع القيد");
inline const QString GroupCaption = QStringLiteral("المجموعة");
inline const QString TransValueCaption = QStringLiteral("قيمة القيد");
inline const QString AccountInfo = QStringLiteral("معلومات الحساب");
inline const QString OpenDocument = QStringLiteral("فتح الوثيقة");
inline const QString Close = QStringLiteral("إغلاق");
inline const QString DetailsCaption = QStringLiteral("تفاصيل قيد");
inline const QString ColAccount = QStringLiteral("الحساب");
// This word and the next are also spelled out separately as DebitWord and CreditWord in
// LedgerReport.cpp; rewording one place leaves the other unchanged.
inline const QString ColDebit = QStringLiteral("مدين");
inline const QString ColCredit = QStringLiteral("دائن");
inline const QString ColLineDetails = QStringLiteral("تفصيل");
inline const QString PrintHeading = QStringLiteral("قيد يومية");
// The voucher number is distinct from the serial number captioned next: a posting carries both Num
// and EntryID.
inline const QString VoucherCaption = QStringLiteral("رقم السند");
inline const QString SerialCaption = QStringLiteral("رقم القيد المتسلسل");
inline const QString TitleCaption = QStringLiteral("عنوان القيد");
inline const QString CodeCaption = QStringLiteral("رمز الحساب");
inline const QString Total = QStringLiteral("المجموع");
// Neither this nor PageOf carries blanks, so whoever joins them with numbers must add them: "صفحة
// رقم 2 من 5".
inline const QString PageNo = QStringLiteral("صفحة رقم");
inline const QString PageOf = QStringLiteral("من");
inline const QString PostingErrorTitle = QStringLiteral("خطأ أثناء إدراج القيد");

} // namespace JournalText

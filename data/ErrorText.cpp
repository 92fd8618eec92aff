/*
 * Turns caught exceptions into the text to show or store for them. ExceptionText picks the wording
 * from the exception's dynamic type. The failure functions put a sentence in the user's words
 * above that text when an FbError test recognises the cause, and DeleteFailureText goes through
 * ChangeFailureText with its own fixed sentence. FieldCaption stands apart as a plain lookup from
 * parameter name to caption.
 */
#include "ErrorText.h"

#include "AccountHolders.h"

#include "FbError.h"
#include "NumberText.h"

#include <QHash>

QString ExceptionText(const std::exception& e)
{
    // The pointer form of dynamic_cast gives null for another type, so each test falls through to
    // the next and what() is the last resort.
    if (const auto* fb = dynamic_cast<const FbError*>(&e)) {
        // A key's refusal is said in the user's words first, naming what
        // holds what; the engine's lines follow.
        const QString refusal = AccountHolders::KeyRefusal(e);
        return refusal.isEmpty() ? fb->message() : refusal + QLatin1Char('\n') + fb->message();
    }
    if (const auto* conv = dynamic_cast<const EConvertError*>(&e))
        return conv->message();
    return QString::fromUtf8(e.what());
}

QString ExplainedText(const QString& Sentence, const std::exception& e)
{
    return Sentence + QLatin1Char('\n') + ExceptionText(e);
}

bool IsLockConflict(const std::exception& e)
{
    const auto* fb = dynamic_cast<const FbError*>(&e);
    // An exception that is no FbError leaves fb null and counts as no conflict; the null test has
    // to come first.
    return fb && fb->isLockConflict();
}

bool IsHeldByAnotherCopy(const std::exception& e)
{
    const auto* fb = dynamic_cast<const FbError*>(&e);
    return fb && fb->isHeldByAnotherProcess();
}

QString OpenFailureText(const std::exception& e)
{
    static const QString held = QStringLiteral(
        "قاعدة البيانات مفتوحة في نسخة أخرى من البرنامج على هذا الجهاز، أغلق تلك النسخة ثم أعد المحاولة");
    return IsHeldByAnotherCopy(e) ? ExplainedText(held, e) : ExceptionText(e);
}

QString ChangeFailureText(const std::exception& e, const QString& LockedSentence)
{
    // The test only decides about the extra first line: the exception's own text is in the result
    // either way.
    return IsLockConflict(e) ? ExplainedText(LockedSentence, e) : ExceptionText(e);
}

QString DeleteLockedText()
{
    return QStringLiteral("لا يمكن الحذف الآن: مستخدم آخر يعدّل ما تحذفه أو ما يتعلق به. أعد المحاولة بعد قليل");
}

QString DeleteFailureText(const std::exception& e)
{
    return ChangeFailureText(e, DeleteLockedText());
}

QString FieldCaption(const QString& ParamName)
{
    static const QHash<QString, QString> captions{
        {QStringLiteral("DETAILS"), QStringLiteral("التفصيل")},
        {QStringLiteral("CARRYDETAILS"), QStringLiteral("التفصيل")},
        {QStringLiteral("DEFAULTDETAIL"), QStringLiteral("التفصيل")},
        {QStringLiteral("TITLE"), QStringLiteral("العنوان")},
        {QStringLiteral("DESCRIPTION"), QStringLiteral("الوصف")},
        {QStringLiteral("ACCOUNTNAME"), QStringLiteral("إسم الحساب")},
        {QStringLiteral("CODE"), QStringLiteral("رمز الحساب")},
        {QStringLiteral("LOGIN"), QStringLiteral("إسم الدخول")},
        {QStringLiteral("FULLNAME"), QStringLiteral("الإسم الكامل")},
        {QStringLiteral("ROLENAME"), QStringLiteral("الصلاحية")},
        {QStringLiteral("ROLE"), QStringLiteral("الصلاحية")},
        {QStringLiteral("GROUPNAME"), QStringLiteral("المجموعة")},
        {QStringLiteral("MSGTEXT"), QStringLiteral("نص الرسالة")},
        {QStringLiteral("FILENAME"), QStringLiteral("إسم الملف")},
        {QStringLiteral("UNITNAME"), QStringLiteral("إسم الوحدة النقدية")},
        {QStringLiteral("NOTES"), QStringLiteral("ملاحظات")},
    };
    // The lookup is in upper case, so the keys must be too: " details " becomes "DETAILS" and is
    // found, while a key added in lower case would never match.
    return captions.value(ParamName.trimmed().toUpper());
}

/*
 * Tests a list of rights on the logged-in user's security object and reports a refusal in a
 * message box.
 */
#include "RightCheck.h"

#include "ApplicationTitle.h"
#include "Prompts.h"
#include "TSecurityClass.h"
#include "TfmMain.h"

const char* const NoRightText = "ليس لديك صلاحية للقيام بهذه العملية";

bool HasRight(QWidget* Parent, std::initializer_list<RightCheck> Checks)
{
    const TSecurityClass* security = fmMain != nullptr ? fmMain->Security : nullptr;
    bool granted = security != nullptr;
    // After the first false, && calls no further check, so a null security object is never
    // dereferenced.
    for (RightCheck check : Checks)
        granted = granted && (security->*check)();
    if (!granted)
        prompts().message(Parent, ApplicationTitle::get(), QString::fromUtf8(NoRightText),
                          Prompts::Icon::Warning);
    return granted;
}

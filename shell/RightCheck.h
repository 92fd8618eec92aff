#pragma once

#include <initializer_list>

class QWidget;
class TSecurityClass;

// The right check of a handler that writes. Every such handler asks again
// where it runs, whatever the state of its button: True when a user is logged
// in and every one of Checks holds for the user's rights; otherwise the user
// is told, in a plain message over Parent, that the action needs a right the
// user does not hold, and the result is False.
//
//     if (!HasRight(this, {&TSecurityClass::IsAccAdm, &TSecurityClass::CanEditAccounts}))
//         return;
using RightCheck = bool (TSecurityClass::*)() const;
bool HasRight(QWidget* Parent, std::initializer_list<RightCheck> Checks);

// The message of a refused action.
extern const char* const NoRightText;

#pragma once

#include <QString>
#include <exception>

// The text to show or store for a caught failure: the database's own message
// for FbError (after the refusal in the user's words when a foreign key
// refused the change: AccountHolders::KeyRefusal), the conversion message for EConvertError, what() otherwise.
QString ExceptionText(const std::exception& e);

// Sentence, then the failure's own text (ExceptionText) on the next line: a
// refusal in the user's words before the database's.
QString ExplainedText(const QString& Sentence, const std::exception& e);

// Whether the failure is another user's change of the same rows standing in
// the way: pending in their unit of work, or committed since this one
// began (a lock or update conflict).
bool IsLockConflict(const std::exception& e);

// Whether the failure is the database being open in another copy of the
// program: the embedded engine of one process holds the file for itself.
// Told by the engine's error code, not by its words.
bool IsHeldByAnotherCopy(const std::exception& e);

// The failure to open a database in the user's words where they say more
// than the engine's: a database open in another copy of the program is
// said so, the engine's own text following as the detail; any other
// failure in its own text.
QString OpenFailureText(const std::exception& e);

// The failure of a change: a lock conflict explained by LockedSentence, any
// other failure in its own text.
QString ChangeFailureText(const std::exception& e, const QString& LockedSentence);

// The sentence for a delete that meets another user's change, and the text
// of any failed delete (ChangeFailureText with it).
QString DeleteLockedText();
QString DeleteFailureText(const std::exception& e);

// The field that a text parameter of the program's statements fills, as the
// user reads it on the windows ("Details" is "التفصيل"); empty for a
// parameter that is not one of them. Matched without regard to case.
QString FieldCaption(const QString& ParamName);

#pragma once

#include <QString>
#include <exception>

// The text to show or store for a caught failure: the database's own message
// for FbError, the conversion message for EConvertError, what() otherwise.
QString ExceptionText(const std::exception& e);

// The field that a text parameter of the program's statements fills, as the
// user reads it on the windows ("Details" is "التفصيل"); empty for a
// parameter that is not one of them. Matched without regard to case.
QString FieldCaption(const QString& ParamName);

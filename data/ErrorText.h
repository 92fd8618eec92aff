#pragma once

#include <QString>
#include <exception>

// The text to show or store for a caught failure: the database's own message
// for FbError, the conversion message for EConvertError, what() otherwise.
QString ExceptionText(const std::exception& e);

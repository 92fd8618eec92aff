#include "ErrorText.h"

#include "FbError.h"
#include "NumberText.h"

QString ExceptionText(const std::exception& e)
{
    if (const auto* fb = dynamic_cast<const FbError*>(&e))
        return fb->message();
    if (const auto* conv = dynamic_cast<const EConvertError*>(&e))
        return conv->message();
    return QString::fromUtf8(e.what());
}

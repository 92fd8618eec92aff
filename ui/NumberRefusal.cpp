#include "NumberRefusal.h"

#include "NumberText.h"
#include "Prompts.h"

#include <QWidget>

QString NotANumberText(const QString& Field, const QString& Text)
{
    // The text stands in an isolate of its own, so that its digits and signs
    // keep their order inside the Arabic sentence.
    return QStringLiteral("القيمة المدخلة في خانة \"%1\" ليست رقماً: \u2066%2\u2069، ").arg(Field, Text.trimmed())
           + NumberExpectedText();
}

bool RefuseNotANumber(QWidget* Parent, const QString& Field, const QString& Text)
{
    prompts().message(Parent, Parent ? Parent->window()->windowTitle() : QString(), NotANumberText(Field, Text),
                      Prompts::Icon::Warning);
    return false;
}

#pragma once

#include <QString>

// The first Length UTF-16 units of Text, one fewer when the last would split
// a surrogate pair: a cut text never ends in half a character.
inline QString LeftWholeCharacters(const QString& Text, qsizetype Length)
{
    if (Text.size() <= Length)
        return Text;
    qsizetype cut = Length;
    if (cut > 0 && Text.at(cut - 1).isHighSurrogate())
        --cut;
    return Text.left(cut);
}

#pragma once

#include <QPushButton>
#include <QString>

// A push button with an object name, by which tests find it.
inline QPushButton* namedButton(QWidget* Parent, const QString& Name, const QString& Text)
{
    auto* button = new QPushButton(Text, Parent);
    button->setObjectName(Name);
    return button;
}

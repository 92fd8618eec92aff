#pragma once

#include <QLabel>
#include <QString>

// A label that shows its text as plain text, never as markup: labels show
// names and captions that users typed.
inline QLabel* plainLabel(const QString& Text, QWidget* Parent)
{
    auto* label = new QLabel(Text, Parent);
    label->setTextFormat(Qt::PlainText);
    return label;
}

// The same with an object name, by which tests find it.
inline QLabel* plainLabel(QWidget* Parent, const QString& Name, const QString& Text = QString())
{
    QLabel* label = plainLabel(Text, Parent);
    label->setObjectName(Name);
    return label;
}

// A plain label that reads as a link: underlined, with the hand cursor. Its
// window acts on isLinkClick (LinkClick.h).
inline QLabel* linkLabel(QWidget* Parent, const QString& Name, const QString& Text)
{
    QLabel* label = plainLabel(Parent, Name, Text);
    label->setCursor(Qt::PointingHandCursor);
    QFont font = label->font();
    font.setUnderline(true);
    label->setFont(font);
    return label;
}

#pragma once

#include <QFrame>
#include <QHBoxLayout>
#include <QList>
#include <QString>
#include <QTabWidget>
#include <QToolButton>
#include <QVBoxLayout>

// The bar at the top of a module window: toggle buttons that choose the
// page (the tab row itself is hidden) and, at the far end, a close button.

// A page button; Flat draws it without a frame until the mouse is over it.
inline QToolButton* modulePageButton(QWidget* Parent, const QString& Name, const QString& Text, bool Flat = false)
{
    auto* b = new QToolButton(Parent);
    b->setObjectName(Name);
    b->setText(Text);
    b->setCheckable(true);
    b->setAutoExclusive(true);
    b->setAutoRaise(Flat);
    b->setMinimumWidth(90);
    return b;
}

// The bar's "X" button.
inline QToolButton* moduleCloseButton(QWidget* Parent, const QString& Name)
{
    auto* b = new QToolButton(Parent);
    b->setObjectName(Name);
    b->setText(QStringLiteral("X"));
    b->setToolTip(QStringLiteral("إغلاق"));
    b->setAutoRaise(true);
    b->setFixedSize(26, 26);
    return b;
}

// The bar "paTop" on Parent; its buttons are made on it by the caller.
inline QFrame* modulePageBar(QWidget* Parent)
{
    auto* bar = new QFrame(Parent);
    bar->setObjectName(QStringLiteral("paTop"));
    return bar;
}

// Lays the page buttons out on their bar, then a stretch and the close button.
inline void layOutPageBar(QFrame* Bar, const QList<QToolButton*>& Pages, QToolButton* Close)
{
    auto* row = new QHBoxLayout(Bar);
    row->setContentsMargins(6, 4, 6, 2);
    for (QToolButton* page : Pages)
        row->addWidget(page);
    row->addStretch(1);
    row->addWidget(Close, 0, Qt::AlignTop);
}

// Fills Window with the bar over its pages, edge to edge.
inline void layOutModuleWindow(QWidget* Window, QFrame* Bar, QTabWidget* Pages)
{
    auto* outer = new QVBoxLayout(Window);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->setSpacing(0);
    outer->addWidget(Bar);
    outer->addWidget(Pages, 1);
}

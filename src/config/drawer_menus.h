#pragma once
// The navigation drawer's menu of each role: top-level items and collapsible groups of items, in
// drawer order, with the labels, group titles and routes every role knows them by.
#include "toolkit/widgets/icons.h"

#include <QColor>
#include <QList>
#include <QString>

struct DrawerMenuItem {
    QString label;
    toolkit::Icon icon;
    QString route;
};

// A group with its items, or (isGroup false) one top-level item: `items` then holds that item,
// whose label is also the entry's title.
struct DrawerMenuEntry {
    bool isGroup = false;
    QString title;
    toolkit::Icon icon;
    QColor color;
    QList<DrawerMenuItem> items;
};

// The block of one of the thirteen role keys (compared exactly); empty for any other text.
QList<DrawerMenuEntry> drawerMenuFor(const QString& role);

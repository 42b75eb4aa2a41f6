#pragma once
// The card of one record in a list, described as a value and built once, so that every list's
// cards have the same margins, type and the same red for delete:
//
//     makeRecordCard({.name = "roomCard", .properties = {{"roomId", room.id}},
//                     .icon = toolkit::Icon("meeting_room"), .iconColor = material::kTeal500,
//                     .title = room.name, .titleName = "roomTitle",
//                     .subtitle = …, .subtitleName = "roomSubtitle",
//                     .actions = {RecordAction::edit("editRoomButton", [=] { … }),
//                                 RecordAction::remove("deleteRoomButton", [=] { … })}});
//
// A menu action opens a popup menu of its items from the card's "more" button.
#include "toolkit/widgets/icons.h"
#include "toolkit/widgets/tone.h"

#include <QColor>
#include <QCoroTask>
#include <QList>
#include <QPointer>
#include <QString>
#include <QVariant>
#include <functional>
#include <utility>

class QWidget;

struct RecordMenuItem {
    QString text;
    toolkit::Icon icon;
    std::function<void()> onChosen;
    // The entry's text and icon colour by its tone (a destructive entry's red); none keeps the
    // menu's own.
    toolkit::Tone tone = toolkit::Tone::None;

    // "Hapus" with the bin icon, text and icon in the destructive red, as every menu's delete reads.
    static RecordMenuItem remove(std::function<void()> onChosen);
};

struct RecordAction {
    enum class Kind { Edit, Delete, Menu, Other };
    Kind kind = Kind::Other;
    QString name;
    QString toolTip;
    toolkit::Icon icon;
    std::function<void()> onClick;
    // The icon's colour by its tone; none keeps the kind's own (a delete is Danger).
    toolkit::Tone tone = toolkit::Tone::None;
    // For a menu: its entries and the popup's object name.
    QList<RecordMenuItem> menu;
    QString menuName;

    static RecordAction edit(const QString& name, std::function<void()> onClick);
    // Drawn in the destructive colour, tool tip "Hapus".
    static RecordAction remove(const QString& name, std::function<void()> onClick);
    static RecordAction menuOf(const QString& name, const QString& menuName, QList<RecordMenuItem> items,
                               const QString& toolTip = QStringLiteral("Aksi"));
};

struct RecordCard {
    // The card's object name and the properties tests and handlers read from it.
    QString name;
    QList<std::pair<const char*, QVariant>> properties;
    toolkit::Icon icon;
    QColor iconColor;
    // A filled rounded tile behind the icon; none draws the icon alone.
    QColor iconTile;
    // A widget in the icon's place (an initial's avatar), taken over by the card.
    QWidget* leading = nullptr;
    QString title;
    QString titleName;
    // A title that may run over several lines (a long number, say) instead of being cut off.
    bool wrapTitle = false;
    // A short line between title and subtitle, small and bold in `taglineColor`; none when empty.
    QString tagline;
    QString taglineName;
    QColor taglineColor;
    // A subtitle on one line that ends in "…" where the card is narrower than it is, the whole text
    // in its tooltip, instead of making the card wider than its list (a narrow pane's rows).
    bool elideSubtitle = false;
    QString subtitle;
    QString subtitleName;
    // A subtitle that may run over several lines.
    bool wrapSubtitle = false;
    // Lines under the subtitle that take the card's whole text width (a description that wraps
    // over it), taken over by the card.
    QList<QWidget*> lines;
    // Small labels in a row under those lines, taken over by the card.
    QList<QWidget*> chips;
    QList<RecordAction> actions;
    // A tap on the card itself.
    std::function<void()> onTap;
};

// The card, a toolkit::Card.
QWidget* makeRecordCard(const RecordCard& card);

// The icon button of `action` as the card draws it (a delete in the destructive colour, a menu
// opening its popup), for rows of other shapes.
QWidget* recordActionButton(const RecordAction& action);
// Opens the popup menu `menuName` of `items` at `anchor` and runs the chosen item; the menu
// belongs to the anchor's screen, so a choice stands when the card was remade meanwhile.
QCoro::Task<> openRecordMenu(QPointer<QWidget> anchor, QString menuName, QList<RecordMenuItem> items);

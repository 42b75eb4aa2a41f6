/*
 * Turns plain descriptions of a record into widgets: a leading picture, a column of texts and a
 * row of action buttons on one card. makeRecordCard gets its buttons from recordActionButton, and
 * a menu button starts openRecordMenu, which shows the popup, waits for the choice and runs that
 * item's callback. Callbacks and menu items are copied into the connections, so a description may
 * be dropped once its widget is built. The widgets inside a description are handed over to the
 * card instead, so such a description can build only one card.
 */
#include "widgets/record_card.h"

#include "config/theme.h"
#include "widgets/elided_label.h"
#include "widgets/icon_view.h"
#include "widgets/styled_label.h"

#include "toolkit/async.h"
#include "toolkit/widgets/card.h"
#include "toolkit/widgets/flow_layout.h"
#include "toolkit/widgets/icon_button.h"
#include "toolkit/widgets/popup_menu.h"
#include "toolkit/widgets/scaffold.h"
#include "toolkit/widgets/tone.h"

#include <QAction>
#include <QHBoxLayout>
#include <QLabel>
#include <QPointer>
#include <QVBoxLayout>

namespace {

constexpr int kLeadingIconSize = 28;
// A 24 pixel icon centred in the 44 pixel tile leaves 10 pixels on each side.
constexpr int kTileSize = 44;
constexpr int kTileIconSize = 24;

} // namespace

// The parameters are taken by value so that they stay in the coroutine's frame during the wait,
// even if the button that started it is deleted. The anchor itself must exist on entry.
QCoro::Task<> openRecordMenu(QPointer<QWidget> anchor, QString menuName, QList<RecordMenuItem> items)
{
    // The menu belongs to the screen, which outlives a list that is drawn anew meanwhile: the
    // choice stands even when the card that opened the menu has been remade.
    QPointer<QWidget> screen = toolkit::Scaffold::of(anchor);
    // An anchor outside a scaffold falls back to its top-level window as the menu's owner.
    if (!screen)
        screen = anchor->window();
    auto* menu = new toolkit::PopupMenu(screen);
    menu->setObjectName(menuName);
    for (const RecordMenuItem& item : items)
        menu->addItem(item.text, item.icon, item.tone);
    // The menu is a child of the screen and dies with it, so after the wait the raw pointer may no
    // longer be valid.
    QPointer<toolkit::PopupMenu> guard(menu);
    const int chosen = co_await menu->open(anchor);
    // Deleted through the event loop, so that menu code still on the call stack can finish first.
    if (guard)
        guard->deleteLater();
    // The choice is an index in the order the items were added: with three items, 0 to 2 run a
    // callback and a negative value means nothing was chosen. Without the screen the callback is
    // skipped, as it may refer to it.
    if (!screen || chosen < 0 || chosen >= items.size())
        co_return;
    if (items[chosen].onChosen)
        items[chosen].onChosen();
}

RecordMenuItem RecordMenuItem::remove(std::function<void()> onChosen)
{
    return {.text = QStringLiteral("Hapus"),
            .icon = toolkit::Icon("delete"),
            .onChosen = std::move(onChosen),
            .tone = toolkit::Tone::Danger};
}

RecordAction RecordAction::edit(const QString& name, std::function<void()> onClick)
{
    return {.kind = Kind::Edit,
            .name = name,
            .toolTip = QStringLiteral("Edit"),
            .icon = toolkit::Icon("edit"),
            .onClick = std::move(onClick)};
}

RecordAction RecordAction::remove(const QString& name, std::function<void()> onClick)
{
    // No tone is set here; the Delete kind alone makes recordActionButton choose the danger tone.
    return {.kind = Kind::Delete,
            .name = name,
            .toolTip = QStringLiteral("Hapus"),
            .icon = toolkit::Icon("delete"),
            .onClick = std::move(onClick)};
}

RecordAction RecordAction::menuOf(const QString& name, const QString& menuName, QList<RecordMenuItem> items,
                                  const QString& toolTip)
{
    // `onClick` stays empty, and recordActionButton would ignore it for this kind anyway.
    return {.kind = Kind::Menu,
            .name = name,
            .toolTip = toolTip,
            .icon = toolkit::Icon("more_vert"),
            .menu = std::move(items),
            .menuName = menuName};
}

// The card is returned without a parent, so the caller has to place it in a layout or otherwise
// own it.
QWidget* makeRecordCard(const RecordCard& described)
{
    auto* card = new toolkit::Card;
    card->setObjectName(described.name);
    for (const auto& [key, value] : described.properties)
        card->setProperty(key, value);
    auto* row = new QHBoxLayout(card);
    row->setContentsMargins(28, 14, 20, 14); // the card's own margin included
    row->setSpacing(14);

    // The first that applies wins: a given widget, then the icon on a tile when the tile colour is
    // valid, then the bare icon. A default QColor is invalid and so means no tile.
    if (described.leading) {
        row->addWidget(described.leading, 0, Qt::AlignVCenter);
    } else if (described.iconTile.isValid()) {
        auto* tile = new TintedBox(described.iconTile, 10);
        tile->setFixedSize(kTileSize, kTileSize);
        auto* tileLayout = new QHBoxLayout(tile);
        tileLayout->setContentsMargins(0, 0, 0, 0);
        tileLayout->addWidget(new IconView(described.icon, kTileIconSize, described.iconColor), 0, Qt::AlignCenter);
        row->addWidget(tile, 0, Qt::AlignVCenter);
    } else {
        row->addWidget(new IconView(described.icon, kLeadingIconSize, described.iconColor), 0, Qt::AlignVCenter);
    }

    auto* texts = new QVBoxLayout;
    texts->setSpacing(2);
    QLabel* title = styledLabel(described.title, toolkit::TextStyle::TitleMedium, described.titleName);
    // Left to itself, QLabel guesses the format, and a title such as "<b>A</b>" would show as bold
    // instead of as typed. The tagline and subtitle are set to plain text for the same reason.
    title->setTextFormat(Qt::PlainText);
    title->setWordWrap(described.wrapTitle);
    texts->addWidget(title);
    if (!described.tagline.isEmpty()) {
        QLabel* tagline = styledLabel(described.tagline, toolkit::TextStyle::LabelSmall, described.taglineName,
                                      described.taglineColor);
        tagline->setTextFormat(Qt::PlainText);
        // Appended because setStyleSheet replaces the whole sheet, and setting the weight alone
        // would drop what the label already had.
        tagline->setStyleSheet(tagline->styleSheet() + QStringLiteral(" font-weight: bold;"));
        texts->addWidget(tagline);
    }
    // A subtitle with a name but no text still gets its label, so it can be found by that name and
    // filled later.
    if (!described.subtitle.isEmpty() || !described.subtitleName.isEmpty()) {
        QLabel* subtitle =
            described.elideSubtitle
                ? styledElidedLabel(described.subtitle, toolkit::TextStyle::BodyMedium, described.subtitleName)
                : styledLabel(described.subtitle, toolkit::TextStyle::BodyMedium, described.subtitleName);
        subtitle->setTextFormat(Qt::PlainText);
        subtitle->setWordWrap(described.wrapSubtitle);
        toolkit::setSecondaryText(subtitle);
        texts->addWidget(subtitle);
    }
    for (QWidget* line : described.lines)
        texts->addWidget(line);
    if (!described.chips.isEmpty()) {
        // Wrapped onto a second row rather than cut off in a narrow card.
        auto* chipRow = new QWidget;
        chipRow->setObjectName(QStringLiteral("recordChips"));
        auto* chips = new toolkit::FlowLayout(chipRow, 6, 4);
        chips->setContentsMargins(0, 2, 0, 0);
        for (QWidget* chip : described.chips)
            chips->addWidget(chip);
        texts->addWidget(chipRow);
    }
    // Adding the column to the card's layout is what gives the labels, lines and chips their
    // parent. The stretch of 1 hands the column the spare width and keeps the buttons at the end.
    row->addLayout(texts, 1);

    for (const RecordAction& action : described.actions)
        row->addWidget(recordActionButton(action), 0, Qt::AlignVCenter);

    // A card without a handler is not made clickable. The card is also the connection's context,
    // so the handler goes when the card does.
    if (described.onTap) {
        card->setClickable(true);
        QObject::connect(card, &toolkit::Card::clicked, card, described.onTap);
    }
    return card;
}

QWidget* recordActionButton(const RecordAction& action)
{
    auto* button = new toolkit::IconButton(action.icon, action.toolTip);
    button->setObjectName(action.name);
    // An explicit tone wins, then the kind decides: Delete with Tone::None becomes Danger, while
    // Edit with Tone::None stays None.
    const toolkit::Tone tone = action.tone != toolkit::Tone::None          ? action.tone
                               : action.kind == RecordAction::Kind::Delete ? toolkit::Tone::Danger
                                                                           : toolkit::Tone::None;
    toolkit::setTone(button, tone);
    if (action.kind == RecordAction::Kind::Menu) {
        QPointer<QWidget> anchor(button);
        const QString menuName = action.menuName;
        // Copied for the lambda, since `action` is a reference that may be gone by the time of the
        // click.
        const QList<RecordMenuItem> items = action.menu;
        QObject::connect(button, &QToolButton::clicked, button, [anchor, menuName, items] {
            // A slot cannot wait for the task, so it is started and left to run; the arguments are
            // copied into it and do not depend on this lambda surviving.
            toolkit::fireAndForget(openRecordMenu(anchor, menuName, items));
        });
    } else if (action.onClick) {
        // An action with no handler still gives a button, one whose click does nothing.
        QObject::connect(button, &QToolButton::clicked, button, action.onClick);
    }
    return button;
}

/*
 * Builds a card-listing screen by handing nearly everything to its ScreenFrame: the constructor
 * gives the frame the list's setup and two callbacks, through which the subclass's _load() and
 * render() are reached. The accessors forward to the frame, and the write flows run a user's
 * action and then ask loads() for a reload. The free functions build texts and pages for lists
 * with nothing to show.
 */
#include "widgets/list_screen.h"

#include "toolkit/material_colors.h"

#include "widgets/icon_view.h"

#include "helpers/failure_text.h"
#include "widgets/card_list.h"
#include "widgets/load_cycle.h"
#include "widgets/screen_frame.h"
#include "widgets/snackbar_helper.h"
#include "widgets/styled_label.h"
#include "widgets/write_flow.h"

#include "toolkit/async.h"

#include <QLabel>
#include <QPointer>
#include <QVBoxLayout>

QWidget* emptyListText(const QString& text)
{
    QLabel* empty = styledLabel(text, toolkit::TextStyle::BodyLarge, QStringLiteral("emptyText"));
    empty->setAlignment(Qt::AlignCenter);
    empty->setWordWrap(true);
    toolkit::setSecondaryText(empty);
    return empty;
}

QWidget* emptyListView(toolkit::Icon icon, const QString& text, const QString& hint)
{
    auto* view = new QWidget;
    auto* column = new QVBoxLayout(view);
    // Equal stretches above and below keep the icon and texts in the vertical middle.
    column->addStretch(1);
    column->addWidget(new IconView(icon, 64, material::kGrey400), 0, Qt::AlignHCenter);
    column->addWidget(
        styledLabel(text, toolkit::TextStyle::BodyMedium, QStringLiteral("emptyText"), material::kGrey600), 0,
        Qt::AlignHCenter);
    if (!hint.isEmpty())
        column->addWidget(
            styledLabel(hint, toolkit::TextStyle::BodySmall, QStringLiteral("emptyHint"), material::kGrey500), 0,
            Qt::AlignHCenter);
    column->addStretch(1);
    return view;
}

QLabel* centredListText(const QString& objectName, bool secondary)
{
    QLabel* label = styledLabel({}, toolkit::TextStyle::BodyLarge, objectName);
    label->setAlignment(Qt::AlignCenter);
    label->setWordWrap(true);
    if (secondary)
        toolkit::setSecondaryText(label);
    return label;
}

ListScreen::ListScreen(const ListScreenSetup& setup, QWidget* parent) : toolkit::Scaffold(parent)
{
    setObjectName(setup.objectName);
    m_frame = std::make_unique<ScreenFrame>(
        this, ScreenFrameSetup{.title = setup.title,
                               .refreshName = setup.refreshAction ? setup.refreshName : QString(),
                               .refreshKey = setup.refreshKey});
    // The callbacks call virtual methods that are pure here, so neither may run until the subclass
    // is constructed; a load started after the first frame comes late enough.
    m_frame->setCards(
        {.listName = setup.listName, .emptyText = setup.emptyText, .emptyView = setup.emptyView},
        [this] { return _load(); }, [this] { render(); });
}

// Defined here, where ScreenFrame is a complete type: the header only declares it, and unique_ptr
// needs the full type to delete it.
ListScreen::~ListScreen() = default;

CardList* ListScreen::cards() const { return m_frame->cards(); }

LoadCycle* ListScreen::loads() const { return m_frame->loads(); }

toolkit::IconButton* ListScreen::refreshAction() const { return m_frame->refreshAction(); }

toolkit::FloatingActionButton* ListScreen::addFloatingAction(toolkit::Icon icon, const QString& toolTip,
                                                             const QString& name, std::function<void()> onClick,
                                                             bool offWhileLoading)
{
    return m_frame->addFloatingAction(icon, toolTip, name, std::move(onClick), offWhileLoading);
}

void ListScreen::setListHeader(QWidget* header) { m_frame->setCardsHeader(header); }

// The arguments are taken by value so that they stay alive in the coroutine's frame while the flow
// is awaited. reload() only starts the load, so a true result does not mean that the new records
// are drawn; during a running load it is queued to follow that one.
QCoro::Task<bool> ListScreen::writeThenReload(std::function<QCoro::Task<>()> write, QString failurePrefix)
{
    co_return co_await writeFlow(
        this, {.failurePrefix = std::move(failurePrefix), .then = [this] { loads()->reload(); }}, std::move(write));
}

QCoro::Task<bool> ListScreen::confirmThenWrite(toolkit::ConfirmOptions question, std::function<QCoro::Task<>()> write,
                                               QString failurePrefix)
{
    co_return co_await writeFlow(this,
                                 {.confirm = std::move(question),
                                  .failurePrefix = std::move(failurePrefix),
                                  .then = [this] { loads()->reload(); }},
                                 std::move(write));
}

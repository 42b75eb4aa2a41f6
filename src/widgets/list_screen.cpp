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
#include "toolkit/first_frame.h"
#include "toolkit/widgets/floating_action_button.h"
#include "toolkit/widgets/icon_button.h"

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
    m_refresh = setUpTitleBar(this, setup.title, setup.refreshAction ? setup.refreshName : QString());

    m_cards = new CardList(setup.emptyView ? setup.emptyView : emptyListText(setup.emptyText), setup.listName);
    m_loads = new LoadCycle(
        this, m_cards, [this] { return _load(); }, [this] { render(); });
    if (m_refresh) {
        m_loads->disableWhileLoading(m_refresh);
        connect(m_refresh, &QToolButton::clicked, m_loads, &LoadCycle::reload);
    } else {
        m_loads->setRetryWhenNothingShown(true);
    }
    if (setup.refreshKey)
        m_cards->setRefreshKey([this] { m_loads->reload(); });
    setScrollTarget(m_cards->scrollArea());

    auto* body = new QWidget;
    auto* column = new QVBoxLayout(body);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    column->addWidget(m_cards, 1);
    // While a screen hides its list (nothing chosen yet), the free room stays below the header
    // instead of spreading the header's parts apart.
    column->addStretch(0);
    m_column = body;
    setBody(body);

    m_cards->showLoading();
    toolkit::afterFirstFrame(this, [this] { m_loads->reload(); });
}

toolkit::FloatingActionButton* ListScreen::addFloatingAction(toolkit::Icon icon, const QString& toolTip,
                                                             const QString& name, std::function<void()> onClick,
                                                             bool offWhileLoading)
{
    auto* button = new toolkit::FloatingActionButton(icon, toolTip);
    button->setObjectName(name);
    connect(button, &QPushButton::clicked, this, std::move(onClick));
    setFloatingActionButton(button);
    if (offWhileLoading)
        m_loads->disableWhileLoading(button);
    return button;
}

void ListScreen::setListHeader(QWidget* header)
{
    static_cast<QVBoxLayout*>(m_column->layout())->insertWidget(0, header);
}

QCoro::Task<bool> ListScreen::writeThenReload(std::function<QCoro::Task<>()> write, QString failurePrefix)
{
    co_return co_await writeFlow(
        this, {.failurePrefix = std::move(failurePrefix), .then = [this] { m_loads->reload(); }}, std::move(write));
}

QCoro::Task<bool> ListScreen::confirmThenWrite(toolkit::ConfirmOptions question, std::function<QCoro::Task<>()> write,
                                               QString failurePrefix)
{
    co_return co_await writeFlow(this,
                                 {.confirm = std::move(question),
                                  .failurePrefix = std::move(failurePrefix),
                                  .then = [this] { m_loads->reload(); }},
                                 std::move(write));
}

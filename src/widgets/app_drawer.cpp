/*
 * Builds the navigation drawer afresh each time it is shown: a header with the user and role, the
 * menu of the effective role, links admitted for the user, and the closing entries. Showing it
 * draws what is known at once, then loads the link directory and logo and draws again after each.
 * A generation counter, raised on show and hide, makes an older load stop before it touches the
 * drawer. Rows paint themselves and hand clicks to callbacks, which end in the drawer's methods
 * for opening routes, opening links and signing out.
 */
#include "widgets/app_drawer.h"

#include "config/drawer_menus.h"
#include "config/roles.h"
#include "config/routes.h"
#include "config/theme.h"
#include "providers/auth_provider.h"
#include "services/update_service.h"
#include "widgets/dashboard_widgets.h"
#include "widgets/packaged_logo.h"
#include "widgets/snackbar_helper.h"
#include "widgets/storage_image.h"

#include "platform/opener.h"
#include "platform/services.h"
#include "toolkit/async.h"
#include "toolkit/material_colors.h"
#include "toolkit/navigator.h"
#include "toolkit/providers.h"
#include "toolkit/widgets/confirm_dialog.h"
#include "toolkit/widgets/icons.h"
#include "toolkit/widgets/scaffold.h"
#include "toolkit/widgets/text_style.h"
#include "widgets/styled_label.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLinearGradient>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QPixmap>
#include <QPointer>
#include <QScrollArea>
#include <QScrollBar>
#include <QTimer>
#include <QUrl>
#include <QVBoxLayout>
#include <functional>

namespace {

// Sizes are in pixels because the rows have fixed pixel heights; a size in points would grow with
// the screen's resolution and leave its row.
QFont pixelFont(const QFont& base, int pixelSize, QFont::Weight weight)
{
    QFont font = base;
    font.setPixelSize(pixelSize);
    font.setWeight(weight);
    return font;
}

// An icon on a rounded square tinted in its colour.
void paintIconTile(QPainter& p, const QRectF& tile, toolkit::Icon icon, const QColor& colour, int tintAlpha,
                   qreal iconSize)
{
    // The painter is left without a pen and with the tint as its brush, so callers must set a pen
    // again before they draw text.
    p.setPen(Qt::NoPen);
    p.setBrush(material::withAlpha(colour, tintAlpha));
    p.drawRoundedRect(tile, 8, 8);
    // Centres the icon: an 18 pixel icon on a 30 pixel tile leaves 6 pixels on each side.
    const QRectF square(tile.center().x() - iconSize / 2, tile.center().y() - iconSize / 2, iconSize, iconSize);
    toolkit::paintIcon(&p, square, icon, colour);
}

// A row that runs an action when clicked; painted by its subclass.
class TappableRow : public QWidget {
public:
    // An empty action makes the row inert: it gets no hand cursor, no hover tint and no click.
    // Subclasses use this to switch a row off.
    explicit TappableRow(std::function<void()> onTap, QWidget* parent = nullptr)
        : QWidget(parent)
        , m_onTap(std::move(onTap))
    {
        setAttribute(Qt::WA_Hover);
        if (m_onTap)
            setCursor(Qt::PointingHandCursor);
    }

protected:
    // The action runs on release of the left button inside the row, so dragging off the row before
    // letting go cancels it.
    void mouseReleaseEvent(QMouseEvent* event) override
    {
        if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint()) && m_onTap) {
            // The action may remove the page this row sits on; run it after the event is done.
            auto action = m_onTap;
            // The copy keeps the action alive even if it deletes this row while it runs. With the
            // row as the timer's context, the call is dropped if the row is deleted before the
            // timer fires.
            QTimer::singleShot(0, this, [action] { action(); });
        }
        QWidget::mouseReleaseEvent(event);
    }
    // The subclasses read hovered() while painting, so entering and leaving must ask for a
    // repaint.
    void enterEvent(QEnterEvent* event) override
    {
        update();
        QWidget::enterEvent(event);
    }
    void leaveEvent(QEvent* event) override
    {
        update();
        QWidget::leaveEvent(event);
    }
    // False for a row without an action, so an item that does nothing doesn't light up under the
    // pointer.
    bool hovered() const { return m_onTap && underMouse(); }
    // `text` cut with "…" to `width` by `metrics`; while it is cut, the row's tooltip holds it whole.
    QString elideWithTip(const QFontMetrics& metrics, const QString& text, int width)
    {
        // elidedText returns the text unchanged when it fits, which leaves the tooltip empty. The
        // metrics must belong to the font the text is drawn with.
        const QString shown = metrics.elidedText(text, Qt::ElideRight, width);
        const QString tip = shown == text ? QString() : text;
        // This runs inside paint events. Setting the tooltip only when it differs avoids a change
        // event on each repaint, and a widened row loses its tooltip again.
        if (toolTip() != tip)
            setToolTip(tip);
        return shown;
    }

private:
    std::function<void()> m_onTap;
};

// One menu item: the icon on a tinted square and the label; the active item is tinted in its
// accent colour with a bold label and a dot at its end. An item whose screen is not available
// yet is dimmed and does nothing.
class MenuItemRow : public TappableRow {
public:
    // An unavailable item passes an empty action to the base, which is what makes it inert;
    // m_available is kept for the dimming.
    MenuItemRow(const DrawerMenuItem& item, const QColor& accent, bool active, bool available,
                std::function<void()> onTap, QWidget* parent = nullptr)
        : TappableRow(available ? std::move(onTap) : std::function<void()>(), parent)
        , m_item(item)
        , m_accent(accent)
        , m_active(active)
        , m_available(available)
    {
        setObjectName(QStringLiteral("drawerItem"));
        // The label is painted, not held in a child widget, so the text and state are also
        // published as properties and as the accessible name.
        setProperty("label", item.label);
        setProperty("route", item.route);
        setProperty("active", active);
        setProperty("available", available);
        setAccessibleName(item.label);
        setFixedHeight(42);
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        const QRectF row = QRectF(rect()).adjusted(8, 2, -8, -2);
        if (m_active || hovered()) {
            p.setPen(Qt::NoPen);
            p.setBrush(material::withAlpha(m_accent, m_active ? 30 : 14));
            p.drawRoundedRect(row, 10, 10);
        }
        const qreal opacity = m_available ? 1.0 : kUnavailableOpacity;
        // Set after the background, so it dims the icon tile and the text of an unavailable item,
        // and the dot if there is one.
        p.setOpacity(opacity);
        const QRectF tile(row.left() + 8, row.center().y() - 15, 30, 30);
        paintIconTile(p, tile, m_item.icon, m_accent, m_active ? 46 : 26, 18);
        const qreal textLeft = tile.right() + 12;
        // The active item keeps 22 pixels free at its end. The dot below is centred 12 pixels from
        // the edge with radius 3, so it covers 9 to 15 and leaves a gap of 7 to the text.
        const qreal textRight = row.right() - (m_active ? 22 : 10);
        const QColor text = m_active ? m_accent : palette().color(QPalette::WindowText);
        p.setFont(pixelFont(font(), 14, m_active ? QFont::Bold : QFont::Medium));
        p.setPen(text);
        const QRectF textRect(textLeft, row.top(), textRight - textLeft, row.height());
        // The font is set on the painter above, so fontMetrics() here measures the same bold or
        // medium face that is drawn.
        p.drawText(textRect, Qt::AlignVCenter | Qt::AlignLeft,
                   elideWithTip(p.fontMetrics(), m_item.label, int(textRect.width())));
        if (m_active) {
            p.setPen(Qt::NoPen);
            p.setBrush(m_accent);
            p.drawEllipse(QPointF(row.right() - 12, row.center().y()), 3, 3);
        }
    }

private:
    DrawerMenuItem m_item;
    QColor m_accent;
    bool m_active;
    bool m_available;
};

// The header of a collapsible group: its icon on a tinted square, the title and a chevron.
class GroupHeader : public TappableRow {
public:
    GroupHeader(const DrawerMenuEntry& entry, bool active, std::function<void()> onTap, QWidget* parent)
        : TappableRow(std::move(onTap), parent)
        , m_entry(entry)
        , m_active(active)
    {
        setObjectName(QStringLiteral("drawerGroupHeader"));
        setAccessibleName(entry.title);
        setFixedHeight(46);
    }
    // Changes just the chevron. MenuGroup owns the real state and calls this whenever it opens or
    // closes.
    void setExpanded(bool expanded)
    {
        m_expanded = expanded;
        update();
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        const QRectF row = QRectF(rect()).adjusted(8, 2, -8, -2);
        if (hovered()) {
            p.setPen(Qt::NoPen);
            p.setBrush(material::withAlpha(m_entry.color, 12));
            p.drawRoundedRect(row, 10, 10);
        }
        const QRectF tile(row.left() + 8, row.center().y() - 16, 32, 32);
        paintIconTile(p, tile, m_entry.icon, m_entry.color, m_active ? 60 : 28, 19);
        const QRectF chevron(row.right() - 30, row.center().y() - 11, 22, 22);
        toolkit::paintIcon(&p, chevron, m_expanded ? toolkit::Icon("expand_less") : toolkit::Icon("expand_more"),
                           m_active ? m_entry.color : AppTheme::secondaryText());
        p.setFont(pixelFont(font(), 14, m_active ? QFont::Bold : QFont::DemiBold));
        p.setPen(m_active ? m_entry.color : palette().color(QPalette::WindowText));
        // The text starts 12 pixels after the tile and ends 4 before the chevron, which together
        // make the 16 taken off the width.
        const QRectF textRect(tile.right() + 12, row.top(), chevron.left() - tile.right() - 16, row.height());
        p.drawText(textRect, Qt::AlignVCenter | Qt::AlignLeft,
                   elideWithTip(p.fontMetrics(), m_entry.title, int(textRect.width())));
    }

private:
    DrawerMenuEntry m_entry;
    bool m_active;
    bool m_expanded = false;
};

// A collapsible group of items. It starts closed; the group that holds the current screen's item
// opens itself after it is shown, and again right after the user closes it.
class MenuGroup : public QWidget {
public:
    // Builds the header and all item rows at once and hides the rows' container; opening the group
    // later only shows it. `available` is asked during construction, while `open` is copied into
    // each row's action.
    MenuGroup(const DrawerMenuEntry& entry, const QString& currentRoute,
              const std::function<bool(const QString&)>& available, const std::function<void(const QString&)>& open,
              QWidget* parent)
        : QWidget(parent)
    {
        setObjectName(QStringLiteral("drawerGroup"));
        setProperty("title", entry.title);
        // An empty current route means the drawer stands in no known page, and then no group
        // counts as active, even if an item had an empty route.
        for (const DrawerMenuItem& item : entry.items)
            if (!currentRoute.isEmpty() && item.route == currentRoute)
                m_hasActiveChild = true;
        setProperty("active", m_hasActiveChild);
        auto* layout = new QVBoxLayout(this);
        layout->setContentsMargins(0, 0, 0, 0);
        layout->setSpacing(0);
        m_header = new GroupHeader(
            entry, m_hasActiveChild, [this] { setExpanded(!m_expanded); }, this);
        layout->addWidget(m_header);
        m_items = new QWidget(this);
        auto* items = new QVBoxLayout(m_items);
        items->setContentsMargins(16, 0, 0, 4);
        items->setSpacing(0);
        for (const DrawerMenuItem& item : entry.items) {
            // Copied so that the row's action holds its own text and doesn't depend on the loop
            // variable or on `entry`.
            const QString route = item.route;
            items->addWidget(new MenuItemRow(
                item, entry.color, item.route == currentRoute, available(route), [open, route] { open(route); },
                m_items));
        }
        layout->addWidget(m_items);
        // A hidden widget takes no room in the layout, so the closed group is just its header
        // high.
        m_items->hide();
        setProperty("expanded", false);
        scheduleOpenWhenActive();
    }

    // The one place that changes the state, so the flag, the property, the chevron and the
    // visibility stay in step. When the user closes the active group, the last call here arranges
    // its reopening.
    void setExpanded(bool expanded)
    {
        m_expanded = expanded;
        setProperty("expanded", expanded);
        m_header->setExpanded(expanded);
        m_items->setVisible(expanded);
        scheduleOpenWhenActive();
    }

private:
    void scheduleOpenWhenActive()
    {
        // Waits for the event loop, so a group is first built or closed completely. It can't go
        // round endlessly: the opening call comes back here with m_expanded true and schedules
        // nothing.
        if (m_hasActiveChild && !m_expanded)
            QTimer::singleShot(0, this, [this] {
                // Checked again because a click may have opened the group before the timer fired.
                if (!m_expanded)
                    setExpanded(true);
            });
    }

    GroupHeader* m_header;
    QWidget* m_items;
    bool m_expanded = false;
    bool m_hasActiveChild = false;
};

// The white surface the drawer's list is drawn on.
class Surface : public QWidget {
public:
    using QWidget::QWidget;

protected:
    void paintEvent(QPaintEvent*) override { QPainter(this).fillRect(rect(), Qt::white); }
};

// The purple band at the top of the drawer.
class HeaderBand : public QWidget {
public:
    using QWidget::QWidget;

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter p(this);
        // Runs from the top left to the bottom right corner and is built in each paint, so it
        // follows the band's size.
        QLinearGradient gradient(rect().topLeft(), rect().bottomRight());
        gradient.setColorAt(0, AppTheme::primary());
        gradient.setColorAt(1, material::kPurple400);
        p.fillRect(rect(), gradient);
    }
};

// The round avatar with the first character of the user's name.
class DrawerAvatar : public QWidget {
public:
    DrawerAvatar(const QString& letter, QWidget* parent) : QWidget(parent), m_letter(letter)
    {
        setObjectName(QStringLiteral("drawerAvatar"));
        setProperty("letter", letter);
        setFixedSize(44, 44);
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(Qt::NoPen);
        p.setBrush(material::withAlpha(Qt::white, 64));
        p.drawEllipse(rect());
        p.setPen(Qt::white);
        p.setFont(pixelFont(font(), 19, QFont::Bold));
        p.drawText(rect(), Qt::AlignCenter, m_letter);
    }

private:
    QString m_letter;
};

// The effective role in a translucent pill; with two or more roles it carries a drop-down arrow
// and opens the role chooser.
class RoleChip : public TappableRow {
public:
    // Without a choice of roles the callback is dropped, and the chip is a plain label that
    // doesn't react to the pointer.
    RoleChip(const QString& label, bool canSwitch, std::function<void()> onTap, QWidget* parent)
        : TappableRow(canSwitch ? std::move(onTap) : std::function<void()>(), parent)
        , m_label(label)
        , m_canSwitch(canSwitch)
    {
        setObjectName(QStringLiteral("roleChip"));
        setProperty("label", label);
        setProperty("canSwitch", canSwitch);
        const QFontMetrics metrics(pixelFont(font(), 12, QFont::DemiBold));
        // Leaves 10 pixels on each side of the text, or 28 on the right with the arrow. A label 60
        // wide then gives a chip of 98: the text ends at 70 and the arrow covers 72 to 92. The
        // font measured here must match the one used in paintEvent, or the text no longer fits.
        setFixedSize(metrics.horizontalAdvance(label) + (canSwitch ? 38 : 20), 24);
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(Qt::NoPen);
        p.setBrush(material::withAlpha(Qt::white, hovered() ? 80 : 56));
        p.drawRoundedRect(QRectF(rect()), height() / 2.0, height() / 2.0);
        p.setPen(Qt::white);
        p.setFont(pixelFont(font(), 12, QFont::DemiBold));
        p.drawText(QRectF(10, 0, width() - 20, height()), Qt::AlignVCenter | Qt::AlignLeft, m_label);
        if (m_canSwitch)
            toolkit::paintIcon(&p, QRectF(width() - 26, 2, 20, 20), toolkit::Icon("arrow_drop_down"), Qt::white);
    }

private:
    QString m_label;
    bool m_canSwitch;
};

// Bold text in `colour`, over the theme's style of the label.
void setBoldDrawerText(QLabel* label, const QColor& colour)
{
    // QColor::name() gives the form #rrggbb, so an alpha in `colour` has no effect.
    label->setStyleSheet(QStringLiteral("font-weight: 700; color: %1;").arg(colour.name()));
}

// One link of the directory: an open-in-new icon on a tinted square and the title.
class LinkRow : public TappableRow {
public:
    // The title is copied out of the model because a row may still be on screen when the list it
    // was made from is replaced.
    LinkRow(const LinkModel& link, std::function<void()> onTap, QWidget* parent)
        : TappableRow(std::move(onTap), parent)
        , m_title(link.title)
    {
        setObjectName(QStringLiteral("drawerLink"));
        setProperty("title", link.title);
        setProperty("url", link.url);
        setAccessibleName(link.title);
        setFixedHeight(36);
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        const QRectF row = QRectF(rect()).adjusted(8, 1, -8, -1);
        const QColor primary = AppTheme::primary();
        if (hovered()) {
            p.setPen(Qt::NoPen);
            p.setBrush(material::withAlpha(primary, 14));
            p.drawRoundedRect(row, 8, 8);
        }
        const QRectF tile(row.left() + 8, row.center().y() - 12, 24, 24);
        paintIconTile(p, tile, toolkit::Icon("open_in_new"), primary, 26, 14);
        p.setPen(palette().color(QPalette::WindowText));
        p.setFont(pixelFont(font(), 13, QFont::Normal));
        // Starts 10 pixels after the tile and ends 8 before the row's edge, hence the 18.
        const QRectF textRect(tile.right() + 10, row.top(), row.right() - tile.right() - 18, row.height());
        p.drawText(textRect, Qt::AlignVCenter | Qt::AlignLeft,
                   elideWithTip(p.fontMetrics(), m_title, int(textRect.width())));
    }

private:
    QString m_title;
};

// The title of a section, after a short vertical accent bar.
class SectionHeader : public QWidget {
public:
    SectionHeader(const QString& title, QWidget* parent) : QWidget(parent), m_title(title)
    {
        setObjectName(QStringLiteral("drawerSectionHeader"));
        setProperty("title", title);
        setFixedHeight(34);
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(Qt::NoPen);
        p.setBrush(AppTheme::primary());
        p.drawRoundedRect(QRectF(18, 10, 4, 16), 2, 2);
        p.setPen(palette().color(QPalette::WindowText));
        p.setFont(pixelFont(font(), 13, QFont::Bold));
        // Begins 8 pixels after the accent bar, which ends at 22, and keeps 10 free on the right;
        // that makes the 40 taken off the width.
        p.drawText(QRectF(30, 0, width() - 40, height()), Qt::AlignVCenter | Qt::AlignLeft, m_title);
    }

private:
    QString m_title;
};

// "Keluar / Ganti User" in red.
class LogoutRow : public TappableRow {
public:
    LogoutRow(std::function<void()> onTap, QWidget* parent) : TappableRow(std::move(onTap), parent)
    {
        setObjectName(QStringLiteral("drawerLogout"));
        setAccessibleName(QStringLiteral("Keluar / Ganti User"));
        setFixedHeight(44);
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        const QRectF row = QRectF(rect()).adjusted(8, 2, -8, -2);
        const QColor red = AppTheme::error();
        if (hovered()) {
            p.setPen(Qt::NoPen);
            p.setBrush(material::withAlpha(red, 16));
            p.drawRoundedRect(row, 10, 10);
        }
        const QRectF tile(row.left() + 8, row.center().y() - 15, 30, 30);
        paintIconTile(p, tile, toolkit::Icon("logout"), red, 26, 18);
        p.setPen(red);
        p.setFont(pixelFont(font(), 14, QFont::DemiBold));
        // The tile and its margins put the text 50 pixels into the row, so a width 60 smaller than
        // the row leaves 10 at the end. The text is fixed and is not elided.
        p.drawText(QRectF(tile.right() + 12, row.top(), row.width() - 60, row.height()),
                   Qt::AlignVCenter | Qt::AlignLeft, QStringLiteral("Keluar / Ganti User"));
    }
};

} // namespace

// Sets up the lasting frame: the scroll area and the version footer below it, which stays in place
// while the list scrolls. The list itself is not built here; the first showEvent does that.
AppDrawer::AppDrawer(QWidget* parent) : QWidget(parent), m_scroll(new QScrollArea(this))
{
    setObjectName(QStringLiteral("appDrawer"));
    setAutoFillBackground(true);
    QPalette background = palette();
    background.setColor(QPalette::Window, Qt::white);
    setPalette(background);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    m_scroll->setObjectName(QStringLiteral("drawerList"));
    m_scroll->setFrameShape(QFrame::NoFrame);
    m_scroll->setWidgetResizable(true);
    m_scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_scroll->viewport()->setAutoFillBackground(true);
    m_scroll->viewport()->setPalette(background);
    layout->addWidget(m_scroll, 1);

    auto* footer = styledLabel(QStringLiteral("Wiramani Mobile v") + UpdateService::currentVersionName(),
                               toolkit::TextStyle::BodySmall, QStringLiteral("drawerFooter"));
    toolkit::setSecondaryText(footer);
    footer->setAlignment(Qt::AlignCenter);
    footer->setContentsMargins(0, 10, 0, 12);
    layout->addWidget(footer);

    // A change of user or role while the drawer is open redraws it at once. A hidden drawer can
    // skip it, since showEvent draws everything again.
    toolkit::watch<AuthProvider>(this, [this] {
        if (isVisible())
            render();
    });
}

// Names the page that contains this drawer, which need not be the topmost one. Empty when the
// drawer is in no navigator or no page, and the callers then mark no menu entry as current.
QString AppDrawer::currentRouteName() const
{
    const toolkit::Navigator* navigator = toolkit::Navigator::of(this);
    if (!navigator)
        return {};
    const QList<QWidget*> pages = navigator->pages();
    const QStringList names = navigator->routeNames();
    // Pages and names are matched by position, so the loop ends with the shorter of the two lists.
    for (qsizetype i = 0; i < pages.size() && i < names.size(); ++i)
        if (pages[i] == this || pages[i]->isAncestorOf(this))
            return names[i];
    return {};
}

void AppDrawer::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    // A fresh drawer for every opening: nothing is kept from the last one.
    const int generation = ++m_generation;
    m_loaded = false;
    m_modules.clear();
    m_homeroomClassIds.clear();
    m_logo.reset();
    // Draws before the load starts, so the header, menu and logout row are there at once, with the
    // packaged logo and without links until the data comes.
    render();
    toolkit::fireAndForget(loadData(generation));
}

void AppDrawer::hideEvent(QHideEvent* event)
{
    // Makes a load still under way stale: it stops at its next check and doesn't emit loaded().
    ++m_generation;
    QWidget::hideEvent(event);
}

// Loads the directory and then the logo; a failure of the first doesn't stop the second. loaded()
// comes after both, even if they failed, but not for a load that was overtaken by a hide or a new
// show.
QCoro::Task<> AppDrawer::loadData(int generation)
{
    // After each await the drawer may have been deleted. `self` has to be tested before
    // m_generation, because reading the member of a deleted drawer would be invalid.
    QPointer<AppDrawer> self(this);
    AuthProvider& auth = toolkit::read<AuthProvider>();
    // Copied before the first await, since the signed-in user may change while the requests run.
    const std::optional<QString> userId = auth.user() ? std::optional<QString>(auth.user()->id) : std::nullopt;
    try {
        QList<AdminService::ModuleWithLinks> modules = co_await m_admin.getModulesWithLinks();
        if (!self || generation != m_generation)
            co_return;
        // A link for the homeroom teachers of some classes needs the classes this user leads.
        bool classAccess = false;
        for (const auto& module : modules)
            for (const LinkModel& link : module.links)
                classAccess = classAccess || link.accessType == QLatin1String("wali_kelas_class");
        // The class list costs a request of its own, so it is fetched only if some link depends on
        // it and somebody is signed in. Otherwise the set stays empty as showEvent left it.
        if (classAccess && userId) {
            QSet<QString> classIds = co_await m_admin.getHomeroomClassIds(*userId);
            if (!self || generation != m_generation)
                co_return;
            m_homeroomClassIds = std::move(classIds);
        }
        // Stored only after the class ids have arrived, so a redraw in between can't judge the
        // links with an incomplete set. If the class request fails, the modules are not stored
        // either.
        m_modules = std::move(modules);
        render();
    } catch (const std::exception&) {
        // Without the directory the links section stays away; nothing is reported.
    }
    // Needed after the catch as well: a failed request may also end after the drawer was closed or
    // deleted, and m_admin is used next.
    if (!self || generation != m_generation)
        co_return;
    try {
        std::optional<QString> logo = co_await m_admin.getLogoUrl();
        if (!self || generation != m_generation)
            co_return;
        m_logo = std::move(logo);
        render();
    } catch (const std::exception&) {
        // The packaged logo stays.
    }
    if (!self || generation != m_generation)
        co_return;
    m_loaded = true;
    emit loaded();
}

// Builds a whole new list and swaps it for the old one, so each part reads the current user,
// modules and logo. Groups the user had opened start closed again, apart from the active one,
// which opens itself.
void AppDrawer::render()
{
    auto* content = new Surface;
    content->setObjectName(QStringLiteral("drawerContent"));
    auto* layout = new QVBoxLayout(content);
    layout->setContentsMargins(0, 0, 0, 8);
    layout->setSpacing(0);
    layout->addWidget(buildHeader());
    layout->addSpacing(8);
    addRoleBlock(layout);
    addLinks(layout);
    addTail(layout);
    layout->addStretch(1);
    // Read before the old list is taken out, because the scroll bar loses its range with it.
    const int scrolled = m_scroll->verticalScrollBar() ? m_scroll->verticalScrollBar()->value() : 0;
    // takeWidget hands ownership back, so the old list must be deleted here; on the first call it
    // returns null, and deleting that does nothing. The rows go too, which is one reason why a
    // click's action is run later and not inside its event.
    delete m_scroll->takeWidget();
    m_scroll->setWidget(content);
    m_scroll->verticalScrollBar()->setValue(scrolled);
}

QWidget* AppDrawer::buildHeader()
{
    AuthProvider& auth = toolkit::read<AuthProvider>();
    auto* band = new HeaderBand;
    band->setObjectName(QStringLiteral("drawerHeader"));
    auto* layout = new QVBoxLayout(band);
    layout->setContentsMargins(18, 22, 18, 18);
    layout->setSpacing(16);

    auto* titleRow = new QHBoxLayout;
    titleRow->setSpacing(12);
    // Until the logo has loaded, or when none is stored, the packaged one is shown, so the header
    // keeps its 40 pixel logo in both cases.
    if (m_logo && !m_logo->isEmpty()) {
        auto* logo = new StorageImage(band);
        logo->setObjectName(QStringLiteral("drawerLogo"));
        logo->setImageSize(40, 40);
        logo->setFixedSize(40, 40);
        logo->setFit(StorageImage::Fit::Contain);
        logo->setReference(m_logo, QStringLiteral("logos"), m_logo, 3600);
        titleRow->addWidget(logo);
    } else {
        auto* packaged = new PackagedLogo(40, 8, band);
        packaged->setObjectName(QStringLiteral("drawerPackagedLogo"));
        titleRow->addWidget(packaged);
    }
    auto* title =
        styledLabel(QStringLiteral("Wiramani Mobile"), toolkit::TextStyle::TitleMedium, QStringLiteral("drawerTitle"));
    setBoldDrawerText(title, Qt::white);
    titleRow->addWidget(title, 1);
    layout->addLayout(titleRow);

    // There may be no user, for instance while the drawer is open during a logout. The name is
    // then empty and the avatar shows a question mark.
    const std::optional<UserModel>& user = auth.user();
    const QString name = user ? user->fullName : QString();
    auto* userRow = new QHBoxLayout;
    userRow->setSpacing(12);
    userRow->addWidget(new DrawerAvatar(name.isEmpty() ? QStringLiteral("?") : name.left(1).toUpper(), band), 0,
                       Qt::AlignLeft | Qt::AlignVCenter);
    auto* column = new QVBoxLayout;
    column->setSpacing(4);
    auto* nameLabel = styledLabel(name, toolkit::TextStyle::TitleMedium, QStringLiteral("drawerUserName"));
    setBoldDrawerText(nameLabel, Qt::white);
    nameLabel->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    column->addWidget(nameLabel);
    // With fewer than two roles there is nothing to choose, and RoleChip then ignores the callback
    // passed to it.
    const bool canSwitch = auth.roles().size() >= 2;
    column->addWidget(new RoleChip(
        Roles::label(auth.effectiveRole()), canSwitch, [this] { openRoleChooser(); }, band));
    userRow->addLayout(column, 1);
    layout->addLayout(userRow);
    return band;
}

void AppDrawer::addRoleBlock(QVBoxLayout* layout)
{
    const QString current = currentRouteName();
    const auto available = [this](const QString& route) { return routeAvailable(this, route); };
    const auto open = [this](const QString& route) { openItem(route); };
    // The menu follows the effective role, the one the user is working in, while addLinks judges
    // by all roles the user has.
    for (const DrawerMenuEntry& entry : drawerMenuFor(toolkit::read<AuthProvider>().effectiveRole())) {
        if (entry.isGroup) {
            layout->addWidget(new MenuGroup(entry, current, available, open, nullptr));
            continue;
        }
        // An entry that is not a group stands for a single item, so its list must not be empty.
        const DrawerMenuItem& item = entry.items.first();
        const QString route = item.route;
        layout->addWidget(new MenuItemRow(item, entry.color, !current.isEmpty() && route == current, available(route),
                                          [open, route] { open(route); }));
    }
}

// Adds the modules that have at least one link for this user. With three modules holding 0, 2 and
// 1 admitted links, the result is one section header, two module names and three rows; with none
// admitted nothing is added, not even the header.
void AppDrawer::addLinks(QVBoxLayout* layout)
{
    const QStringList roles = toolkit::read<AuthProvider>().roles();
    bool headerShown = false;
    for (const AdminService::ModuleWithLinks& module : m_modules) {
        // Pointers into m_modules, good for this call only. The rows copy the title and the url,
        // so they don't depend on the list afterwards.
        QList<const LinkModel*> shown;
        for (const LinkModel& link : module.links)
            if (link.admits(roles, m_homeroomClassIds))
                shown << &link;
        if (shown.isEmpty())
            continue;
        if (!headerShown) {
            layout->addSpacing(8);
            layout->addWidget(new SectionHeader(QStringLiteral("Link Eksternal"), nullptr));
            headerShown = true;
        }
        auto* name =
            styledLabel(module.module.name, toolkit::TextStyle::LabelMedium, QStringLiteral("drawerLinkModule"));
        setBoldDrawerText(name, AppTheme::primary());
        name->setContentsMargins(22, 6, 16, 2);
        layout->addWidget(name);
        for (const LinkModel* link : shown) {
            const QString url = link->url;
            layout->addWidget(new LinkRow(
                *link, [this, url] { openLink(url); }, nullptr));
        }
    }
}

void AppDrawer::addTail(QVBoxLayout* layout)
{
    auto* divider = new QFrame;
    divider->setFrameShape(QFrame::HLine);
    divider->setFixedHeight(1);
    divider->setStyleSheet(QStringLiteral("background: %1; border: none;").arg(material::kGrey300.name()));
    layout->addSpacing(8);
    layout->addWidget(divider);
    layout->addSpacing(8);

    AuthProvider& auth = toolkit::read<AuthProvider>();
    const QString current = currentRouteName();
    // Captures by reference because it is used only within this method; the row's own action takes
    // `route` by value, as it runs long after.
    const auto addItem = [&](const QString& labelText, toolkit::Icon icon, const QString& route) {
        const DrawerMenuItem item{labelText, icon, route};
        layout->addWidget(new MenuItemRow(item, AppTheme::primary(), route == current, routeAvailable(this, route),
                                          [this, route] { openItem(route); }));
    };
    addItem(QStringLiteral("Panduan"), toolkit::Icon("help_outline"), AppRoutes::panduan);
    // The same limit of two roles as on the chip in the header, so both ways to the role chooser
    // appear together.
    if (auth.user() && auth.roles().size() >= 2)
        addItem(QStringLiteral("Ganti Peran"), toolkit::Icon("swap_horiz"), AppRoutes::roleSelection);
    layout->addWidget(new LogoutRow([this] { toolkit::fireAndForget(signOut()); }, nullptr));
}

// Opens a route directly above the dashboard of the effective role: with the dashboard and page A
// on the stack, opening B leaves the dashboard and B. A role without a dashboard route uses the
// login route as the base.
void AppDrawer::openItem(const QString& route)
{
    toolkit::Navigator* navigator = toolkit::Navigator::of(this);
    if (!navigator)
        return;
    // The navigator is looked up first and the drawer closed before navigating, since the
    // navigation may remove the page that holds this drawer.
    if (toolkit::Scaffold* scaffold = toolkit::Scaffold::of(this))
        scaffold->closeDrawer();
    const QString keep = Roles::routeForRole(toolkit::read<AuthProvider>().effectiveRole()).value_or(AppRoutes::login);
    if (route != keep) {
        navigator->pushNamedAndRemoveUntil(route, toolkit::Navigator::withName(keep));
        return;
    }
    // The dashboard itself: the new one takes the old one's place instead of piling on it, so
    // that going home again and again never keeps a stack of hidden dashboards alive.
    navigator->pushNamedAndRemoveUntil(route, [keep, passed = false](const toolkit::RouteSettings& below) mutable {
        // The routes are asked from the top down. Those above the old dashboard and the dashboard
        // itself answer false and are removed; the next one below answers true and stays. With the
        // dashboard at the bottom, the new one ends up alone.
        if (passed)
            return true;
        passed = below.name == keep;
        return false;
    });
}

// Pushes the chooser on top of the current page and leaves the stack as it is, unlike the entry at
// the end of the list, which goes through openItem.
void AppDrawer::openRoleChooser()
{
    if (toolkit::Navigator* navigator = toolkit::Navigator::of(this))
        navigator->pushNamed(AppRoutes::roleSelection);
}

void AppDrawer::openLink(const QString& stored)
{
    QString text = stored.trimmed();
    if (!text.startsWith(QLatin1String("http://")) && !text.startsWith(QLatin1String("https://")))
        text.prepend(QStringLiteral("https://"));
    const QUrl url(text, QUrl::StrictMode);
    if (!url.isValid() || url.isRelative() || url.host().isEmpty()) {
        SnackBarHelper::error(this, QStringLiteral("Link tidak valid"));
        return;
    }
    bool opened = false;
    try {
        // An opener that returns false and one that throws are treated alike, and the user sees
        // one message for both.
        opened = platform::Services::opener().openUrl(url);
    } catch (const std::exception&) {
        opened = false;
    }
    if (!opened)
        SnackBarHelper::error(this, QStringLiteral("Tidak dapat membuka link"));
}

// Asks first, then logs out, then leaves. The order matters: the login page is opened only after
// logout() has succeeded, and a failed logout leaves the user on the current page.
QCoro::Task<> AppDrawer::signOut()
{
    QPointer<AppDrawer> self(this);
    toolkit::ConfirmOptions question;
    question.title = QStringLiteral("Keluar");
    question.message = QStringLiteral("Yakin ingin keluar dan ganti akun?");
    question.confirmText = QStringLiteral("Keluar");
    question.icon = toolkit::Icon("logout");
    question.iconColor = AppTheme::error();
    question.destructive = true;
    const bool yes = co_await toolkit::confirm(this, question);
    // The dialog may stay open for long, and the page with this drawer may be gone when it is
    // answered.
    if (!yes || !self)
        co_return;
    try {
        co_await toolkit::read<AuthProvider>().logout();
    } catch (const std::exception&) {
        co_return;
    }
    if (!self)
        co_return;
    // Looked up only now, because the drawer's place may have changed during the awaits. No
    // earlier route is kept, so going back from the login page can't return to a page of the
    // former user.
    if (QPointer<toolkit::Navigator> navigator = toolkit::Navigator::of(this))
        navigator->pushNamedAndRemoveUntil(AppRoutes::login, toolkit::Navigator::none());
}

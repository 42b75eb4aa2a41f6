/*
 * Builds the cards, recap rows and search row of the permission screens as free functions that
 * return ready widget trees. The records are only read while a card is built, and clicks go back
 * to the caller through the callbacks passed in. studentStats and permissionSummary count a list
 * into a hash, and studentStatsCard and summaryRow draw such hashes, so the string keys are the
 * agreement between each pair. The two list cards share one frame, and both recap rows share one
 * tinted box. Returned widgets have no parent until the caller places them.
 */
#include "screens/shared/widgets/permission_cards.h"

#include "helpers/format_helpers.h"
#include "helpers/timezone_helper.h"
#include "screens/shared/widgets/permission_widgets.h"
#include "widgets/badge.h"
#include "widgets/search_field.h"
#include "widgets/styled_label.h"

#include "toolkit/material_colors.h"
#include "toolkit/widgets/card.h"
#include "toolkit/widgets/icon_button.h"
#include "toolkit/widgets/text_style.h"

#include "config/constants.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLocale>
#include <QPainter>
#include <QSet>
#include <QToolButton>
#include <QVBoxLayout>

namespace permission_ui {

namespace {

// The chip of a suspension: pure red, apart from the material reds of the rest of the card.
const QColor kSuspensionChipRed(0xFF, 0x00, 0x00);

// A card's text line, wrapped when it outgrows the column.
QLabel* wrappedLine(QLabel* label)
{
    label->setWordWrap(true);
    return label;
}

} // namespace

// Qt style sheets write the namespace separator as two hyphens, hence the selector's spelling. The
// call replaces the button's whole style sheet, so any rule set on it earlier is lost. name()
// gives the colour as #rrggbb, without its alpha.
void colourIconButton(toolkit::IconButton* button, const QColor& colour)
{
    button->setStyleSheet(QStringLiteral("toolkit--IconButton { color: %1; }").arg(colour.name()));
}

namespace {

// The compact status chip of a card: the text in its colour on the colour at 10 %, cut with "…"
// beyond the chip's widest.
const BadgeLook kStatusChipLook{.groundAlpha = 26, .radius = 8, .padX = 6, .padY = 4};

// The card's frame: margin, badge, the texts column and the 130-wide trailing part.
struct CardParts {
    // The card owns the other two, which are layouts inside it. The struct is only a handle for
    // filling the card and can be dropped afterwards.
    toolkit::Card* card;
    QVBoxLayout* texts;
    QHBoxLayout* trailing;
};

// Lays out what the two list cards have in common. Callers append further lines to texts, below
// the title, and chips or buttons to trailing.
CardParts cardFrame(const char* name, QWidget* badge, const QString& title)
{
    auto* card = new toolkit::Card;
    card->setObjectName(QString::fromLatin1(name));
    card->setMarginHorizontal(12);
    card->setMarginVertical(4); // 8 between cards
    auto* row = new QHBoxLayout(card);
    // The first term of each sum repeats the card's margin set above and the second is the inner
    // padding, so the two places must change together. The left side comes to 28, the top to 14
    // and the right to 20.
    row->setContentsMargins(12 + 16, 4 + 10, 12 + 8, 4 + 10);
    row->setSpacing(16);
    row->addWidget(badge, 0, Qt::AlignVCenter);
    auto* texts = new QVBoxLayout;
    texts->setSpacing(2);
    texts->addWidget(wrappedLine(styledLabel(title, toolkit::TextStyle::TitleMedium, QStringLiteral("cardTitle"))));
    row->addLayout(texts, 1);
    auto* trailingBox = new QWidget;
    // A fixed width lets the texts column end at the same place on every card, whether or not a
    // button stands beside the chip.
    trailingBox->setFixedWidth(130);
    auto* trailing = new QHBoxLayout(trailingBox);
    trailing->setContentsMargins(0, 0, 0, 0);
    trailing->setSpacing(2);
    // The stretch goes in first, so whatever callers append later is pushed to the right edge.
    trailing->addStretch(1);
    row->addWidget(trailingBox, 0, Qt::AlignVCenter);
    return {card, texts, trailing};
}

// An 18 pixel icon in a 28 pixel button leaves 5 on each side. The 28 also counts in the width
// sums of the trailing part, so a larger button needs narrower chips.
toolkit::IconButton* smallIconButton(toolkit::Icon icon, const QString& toolTip, const QColor& colour, const char* name)
{
    auto* button = new toolkit::IconButton(icon, toolTip);
    button->setObjectName(QString::fromLatin1(name));
    button->setIconSize(QSize(18, 18));
    button->setFixedSize(28, 28);
    colourIconButton(button, colour);
    return button;
}

} // namespace

// Joins the type, the detail and the name in that order with " - ", leaving out what is missing.
// The result is empty when there is no companion type, even if a name is set, and callers then
// leave out the whole line.
QString companionText(const PermissionRequestModel& permission)
{
    if (!permission.companionType)
        return QString();
    QStringList parts{PermissionRequestModel::companionTypeLabel(*permission.companionType)};
    // The detail counts only for the type "orang_tua"; with another type it is ignored even if the
    // record has one.
    if (*permission.companionType == QStringLiteral("orang_tua") && permission.companionDetail)
        parts << PermissionRequestModel::companionDetailLabel(*permission.companionDetail);
    if (permission.companionName && !permission.companionName->isEmpty())
        parts << *permission.companionName;
    return parts.join(QStringLiteral(" - "));
}

// One status colour is used for the badge, the late line and the chip, so they always agree. Both
// callbacks are copied into the click connections and are called without a test, so they must not
// be empty.
QWidget* permissionCard(const PermissionRequestModel& permission, std::function<void()> open,
                        std::function<void()> remove)
{
    const QColor c = permission_ui::statusColor(permission.status);
    // The check mark is the fallback: a status other than the two tested below gets it too.
    toolkit::Icon icon = toolkit::Icon("check_circle");
    if (permission.status == QStringLiteral("terlambat"))
        icon = toolkit::Icon("warning_amber");
    else if (permission.status == QStringLiteral("menunggu"))
        icon = toolkit::Icon("hourglass_empty");
    CardParts parts = cardFrame("permissionCard", iconTile(icon, 22, QStringLiteral("cardBadge"), c),
                                permission_ui::studentNameOf(permission));
    parts.card->setProperty("permissionId", permission.id);
    parts.card->setClickable(true);

    // The departure is moved to WIB before it is formatted, so the card's time does not depend on
    // the zone the value was stored in.
    parts.texts->addWidget(
        wrappedLine(styledLabel(PermissionRequestModel::reasonLabel(permission.reason) + QStringLiteral(" — ")
                                    + formatDateTime(toWib(permission.departureTime), QStringLiteral("dd/MM HH:mm")),
                                toolkit::TextStyle::BodyMedium, QStringLiteral("cardReason"))));
    const QString companion = companionText(permission);
    if (!companion.isEmpty()) {
        parts.texts->addWidget(
            wrappedLine(styledLabel(QStringLiteral("Pergi dengan: ") + companion, toolkit::TextStyle::BodySmall,
                                    QStringLiteral("cardCompanion"), material::kGrey600)));
    }
    // Both tests are needed: a late permission whose duration text is empty would otherwise show
    // the word "Terlambat" with nothing after it.
    if (permission.isLate() && !permission.lateDurationText().isEmpty()) {
        parts.texts->addWidget(wrappedLine(styledLabel(QStringLiteral("Terlambat ") + permission.lateDurationText(),
                                                       toolkit::TextStyle::LabelLarge, QStringLiteral("cardLate"), c)));
    }

    // Without the delete button the chip has the whole trailing width.
    parts.trailing->addWidget(iconBadge({.text = PermissionRequestModel::statusLabel(permission.status),
                                         .objectName = QStringLiteral("statusChip"),
                                         .textName = QStringLiteral("statusChipText"),
                                         .ink = c,
                                         .look = kStatusChipLook,
                                         .maxWidth = permission.isWaiting() ? 130 : 100}),
                              0, Qt::AlignVCenter);
    // A waiting permission cannot be deleted from its card. For the others the chip's limit of
    // 100, the spacing of 2 and the button's 28 fill the trailing 130 exactly.
    if (!permission.isWaiting()) {
        auto* removeButton = smallIconButton(toolkit::Icon("delete_outline"), QStringLiteral("Hapus Izin"),
                                             material::kRed500, "deletePermissionButton");
        // The button is also the connection's context, so the connection and its copy of the
        // callback end with it.
        QObject::connect(removeButton, &QToolButton::clicked, removeButton, [remove] { remove(); });
        parts.trailing->addWidget(removeButton, 0, Qt::AlignVCenter);
    }
    QObject::connect(parts.card, &toolkit::Card::clicked, parts.card, [open] { open(); });
    return parts.card;
}

// Uses the same frame as a permission but is not clickable as a whole; the return button is its
// only action, and back_ is called from there.
QWidget* skorsingCard(const SkorsingModel& skorsing, std::function<void()> back_)
{
    CardParts parts =
        cardFrame("skorsingCard", iconTile(toolkit::Icon("block"), 22, QStringLiteral("cardBadge"), material::kRed500),
                  skorsing.studentName.value_or(QStringLiteral("Siswa")));
    parts.card->setProperty("skorsingId", skorsing.id);
    // The first number that is present and not empty wins, nisn before nis. With an empty nisn and
    // a nis of 1234 the card shows 1234; with neither it shows "-".
    QString number = QStringLiteral("-");
    if (skorsing.nisn && !skorsing.nisn->isEmpty())
        number = *skorsing.nisn;
    else if (skorsing.nis && !skorsing.nis->isEmpty())
        number = *skorsing.nis;
    parts.texts->addWidget(
        wrappedLine(styledLabel(skorsing.className.value_or(QStringLiteral("-")) + QStringLiteral("  •  ") + number,
                                toolkit::TextStyle::BodyMedium, QStringLiteral("cardClass"))));
    // These are whole days, so the dates are used as they stand, without the move to WIB that trip
    // times get.
    parts.texts->addWidget(wrappedLine(
        styledLabel(formatDate(skorsing.tanggalMulai.date(), QStringLiteral("dd/MM/yyyy")) + QStringLiteral(" – ")
                        + formatDate(skorsing.tanggalSelesai.date(), QStringLiteral("dd/MM/yyyy")),
                    toolkit::TextStyle::BodyMedium, QStringLiteral("cardDays"))));
    if (skorsing.alasan && !skorsing.alasan->isEmpty())
        parts.texts->addWidget(wrappedLine(styledLabel(QStringLiteral("Alasan: ") + *skorsing.alasan,
                                                       toolkit::TextStyle::BodyMedium, QStringLiteral("cardAlasan"))));

    // The chip's limit of 96, the spacing of 2 and the return button's 28 make 126, which stays
    // within the trailing 130.
    parts.trailing->addWidget(iconBadge({.text = QStringLiteral("Skorsing"),
                                         .objectName = QStringLiteral("statusChip"),
                                         .textName = QStringLiteral("statusChipText"),
                                         .ink = kSuspensionChipRed,
                                         .look = kStatusChipLook,
                                         .maxWidth = 96}),
                              0, Qt::AlignVCenter);
    // A suspension whose return is already recorded, for a day still ahead, is listed until then
    // without a second return.
    if (skorsing.isAktif()) {
        auto* back = smallIconButton(toolkit::Icon("assignment_return"), QStringLiteral("Kembali"), material::kGreen500,
                                     "skorsingReturnButton");
        // back_ can be moved because nothing after this uses it. For a suspension that is not
        // active it is never connected.
        QObject::connect(back, &QToolButton::clicked, back, [onBack = std::move(back_)] { onBack(); });
        parts.trailing->addWidget(back, 0, Qt::AlignVCenter);
    }
    return parts.card;
}

// ---- The recap's parts ----------------------------------------------------------------------

namespace {

// An equal-width card tinted with its colour: the value above the label.
class StatCardBox : public QWidget {
public:
    // The label and the value are also kept as dynamic properties, so a box can be identified and
    // read without searching its child labels.
    StatCardBox(const QString& labelText, const QString& value, const QColor& color) : m_color(color)
    {
        setObjectName(QStringLiteral("statCard"));
        setProperty("label", labelText);
        setProperty("value", value);
        auto* column = new QVBoxLayout(this);
        column->setContentsMargins(2, 4, 2, 4);
        column->setSpacing(0);
        auto* v = styledLabel(value, toolkit::TextStyle::TitleSmall, {}, color);
        // The weight is appended so that whatever styledLabel wrote in the sheet survives; setting
        // it alone would replace that. The leading space keeps the two rules apart.
        v->setStyleSheet(v->styleSheet() + QStringLiteral(" font-weight: 700;")); // the figure stands out
        v->setAlignment(Qt::AlignCenter);
        column->addWidget(v);
        auto* l = styledLabel(labelText, toolkit::TextStyle::LabelSmall, {}, color);
        l->setAlignment(Qt::AlignCenter);
        column->addWidget(l);
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(Qt::NoPen);
        // An alpha of 26 out of 255 is about 10 %, pale enough for the texts, drawn in the same
        // colour at full strength, to stand out.
        p.setBrush(material::withAlpha(m_color, 26));
        p.drawRoundedRect(QRectF(rect()), 8, 8);
    }

private:
    QColor m_color;
};

// The equal stretch shares the width evenly among the boxes, however many are given. The row
// becomes their parent, so a box cannot be used in two rows.
QWidget* statRow(const QList<StatCardBox*>& cards)
{
    auto* row = new QWidget;
    auto* box = new QHBoxLayout(row);
    box->setContentsMargins(0, 0, 0, 0);
    box->setSpacing(4);
    for (StatCardBox* card : cards)
        box->addWidget(card, 1);
    return row;
}

QString shownTripTime(const QDateTime& time) { return formatDateTime(toWib(time), QStringLiteral("dd/MM HH:mm")); }

} // namespace

// Expects the keys that studentStats fills in. value() gives 0 for an absent key, so a misspelt or
// missing one shows as a zero and not as an error. Hours and minutes arrive already split: 2 and
// 15 are shown as "2j 15m".
QWidget* studentStatsCard(const QString& name, const QHash<QString, int>& stats)
{
    auto* card = new toolkit::Card;
    card->setObjectName(QStringLiteral("studentStatsCard"));
    card->setMarginHorizontal(0);
    auto* column = new QVBoxLayout(card);
    column->setContentsMargins(12, 12, 12, 12);
    column->setSpacing(0);
    column->addWidget(styledLabel(name, toolkit::TextStyle::TitleSmall, QStringLiteral("studentStatsName")));
    column->addSpacing(8);
    column->addWidget(
        statRow({new StatCardBox(QStringLiteral("Total Izin"), QString::number(stats.value(QStringLiteral("total"))),
                                 material::kBlue500),
                 new StatCardBox(QStringLiteral("Tepat Waktu"),
                                 QString::number(stats.value(QStringLiteral("tepat_waktu"))) + QStringLiteral(" kali"),
                                 material::kGreen500),
                 new StatCardBox(QStringLiteral("Terlambat"),
                                 QString::number(stats.value(QStringLiteral("terlambat"))) + QStringLiteral(" kali"),
                                 material::kRed500)}));
    column->addSpacing(6);
    column->addWidget(
        statRow({new StatCardBox(QStringLiteral("Hari Tepat"),
                                 QString::number(stats.value(QStringLiteral("hari_tepat"))), material::kTeal500),
                 new StatCardBox(QStringLiteral("Hari Terlambat"),
                                 QString::number(stats.value(QStringLiteral("hari_terlambat"))), material::kOrange500),
                 new StatCardBox(QStringLiteral("Total Terlambat"),
                                 QStringLiteral("%1j %2m")
                                     .arg(stats.value(QStringLiteral("jam_terlambat")))
                                     .arg(stats.value(QStringLiteral("menit_terlambat"))),
                                 material::kRed700)}));
    return card;
}

// Returns a wrapper around the card, not the card itself. The object name and the permissionId
// property are on the inner card, so code looking for them has to search the wrapper's children.
QWidget* reportItem(const PermissionRequestModel& p)
{
    auto* card = new toolkit::Card;
    card->setObjectName(QStringLiteral("permissionItem"));
    card->setProperty("permissionId", p.id);
    card->setMarginHorizontal(0);
    card->setMarginVertical(0);
    auto* row = new QHBoxLayout(card);
    row->setContentsMargins(12, 8, 12, 8);
    row->setSpacing(8);
    auto* texts = new QVBoxLayout;
    texts->setSpacing(2);
    // The lines wrap, so a long name or companion never widens the recap beyond a narrow window.
    const auto line = [texts](QLabel* label) {
        label->setWordWrap(true);
        texts->addWidget(label);
    };
    line(styledLabel(p.studentName.value_or(QString()) + QStringLiteral(" — ")
                         + PermissionRequestModel::reasonLabel(p.reason),
                     toolkit::TextStyle::BodyMedium, QStringLiteral("permissionTitle")));
    // Without a recorded return the second time is "-", so a trip still under way keeps the same
    // line layout.
    line(styledLabel(shownTripTime(p.departureTime) + QStringLiteral(" s.d. ")
                         + (p.actualReturnTime ? shownTripTime(*p.actualReturnTime) : QStringLiteral("-")),
                     toolkit::TextStyle::BodySmall, QStringLiteral("permissionTimes"), material::kGrey500));
    const QString companion = companionText(p);
    if (!companion.isEmpty()) {
        line(styledLabel(QStringLiteral("Pergi dengan: ") + companion, toolkit::TextStyle::BodySmall,
                         QStringLiteral("permissionCompanion"), material::kGrey500));
    }
    row->addLayout(texts, 1);
    // A status without an entry in the colour table is drawn in grey.
    const QColor color = AppConstants::permissionStatusColors().value(p.status, material::kGrey500);
    auto* chip = styledLabel(PermissionRequestModel::statusLabel(p.status), toolkit::TextStyle::LabelSmall,
                             QStringLiteral("permissionStatus"), color);
    chip->setContentsMargins(4, 2, 4, 2);
    // A label does not paint its palette's window colour by default; without this the tint set
    // below would not show.
    chip->setAutoFillBackground(true);
    QPalette palette = chip->palette();
    palette.setColor(QPalette::Window, material::withAlpha(color, 26));
    chip->setPalette(palette);
    row->addWidget(chip, 0, Qt::AlignVCenter);
    auto* wrap = new QWidget;
    auto* wrapBox = new QVBoxLayout(wrap);
    // The gap of 6 below each item comes from the wrapper, because the card's own margins are set
    // to 0.
    wrapBox->setContentsMargins(0, 0, 0, 6);
    wrapBox->addWidget(card);
    return wrap;
}

// Counts every permission in the list without looking at whose it is, so the caller passes those
// of one student. Statuses other than the two tested add to the total only. Two punctual trips on
// one day and a late one of 75 minutes give total 3, tepat_waktu 2, hari_tepat 1, terlambat 1,
// hari_terlambat 1, jam_terlambat 1 and menit_terlambat 15.
QHash<QString, int> studentStats(const QList<PermissionRequestModel>& permissions)
{
    int onTime = 0, late = 0, lateMinutes = 0;
    // Sets make several trips on one day count as a single day. A day with both a punctual and a
    // late trip is in both sets, so the two day counts can add up to more than the days involved.
    QSet<QDate> onTimeDays, lateDays;
    for (const PermissionRequestModel& p : permissions) {
        if (p.status == QStringLiteral("tepat_waktu")) {
            ++onTime;
            onTimeDays.insert(p.departureTime.toLocalTime().date());
        } else if (p.status == QStringLiteral("terlambat")) {
            ++late;
            lateDays.insert(p.departureTime.toLocalTime().date());
            // A late trip without recorded minutes still counts as late but adds no time.
            lateMinutes += p.lateMinutes.value_or(0);
        }
    }
    // The minutes are split only after they are summed, so parts of hours carry over: two delays
    // of 40 minutes make 80, which is 1 hour and 20 minutes.
    return {{QStringLiteral("total"), int(permissions.size())},
            {QStringLiteral("tepat_waktu"), onTime},
            {QStringLiteral("terlambat"), late},
            {QStringLiteral("hari_tepat"), int(onTimeDays.size())},
            {QStringLiteral("hari_terlambat"), int(lateDays.size())},
            {QStringLiteral("jam_terlambat"), lateMinutes / 60},
            {QStringLiteral("menit_terlambat"), lateMinutes % 60}};
}

QHash<QString, int> permissionSummary(const QList<PermissionRequestModel>& permissions)
{
    // The keys entered here decide which statuses are counted. Starting them at 0 also means that
    // each one is present in the result when no permission has that status.
    QHash<QString, int> summary{{QStringLiteral("total"), int(permissions.size())},
                                {QStringLiteral("menunggu"), 0},
                                {QStringLiteral("tepat_waktu"), 0},
                                {QStringLiteral("terlambat"), 0}};
    // A status without a key is left out, so the three counts can add up to less than the total.
    // The test for "total" keeps a status of that name from raising the list's size.
    for (const PermissionRequestModel& p : permissions)
        if (summary.contains(p.status) && p.status != QStringLiteral("total"))
            ++summary[p.status];
    return summary;
}

QWidget* summaryRow(const QHash<QString, int>& summary)
{
    const auto total = [&](const char* key) { return QString::number(summary.value(QString::fromLatin1(key))); };
    return statRow({new StatCardBox(QStringLiteral("Total"), total("total"), material::kBlue500),
                    new StatCardBox(QStringLiteral("Menunggu"), total("menunggu"), material::kOrange500),
                    new StatCardBox(QStringLiteral("Tepat"), total("tepat_waktu"), material::kGreen500),
                    new StatCardBox(QStringLiteral("Terlambat"), total("terlambat"), material::kRed500)});
}

// Both callbacks are tied to context and stop being called once it is destroyed. The layout is
// returned for the caller to insert, together with the field and the button, so that they can be
// adjusted later. Each text change calls searched at once, without a delay.
SearchRow searchRow(QObject* context, bool dense, std::function<void(const QString&)> searched,
                    std::function<void()> sorted)
{
    auto* bar = new QHBoxLayout;
    bar->setContentsMargins(12, 12, 12, 0);
    bar->setSpacing(4);
    auto* field = new SearchField(QStringLiteral("Ketik nama siswa..."), QStringLiteral("Hapus pencarian"));
    field->setObjectName(QStringLiteral("searchField"));
    field->setLabel(QStringLiteral("Cari Siswa"));
    if (dense)
        field->setContentPaddingVertical(10);
    QObject::connect(field, &toolkit::TextField::textChanged, context, std::move(searched));
    bar->addWidget(field, 1);
    auto* sort = new toolkit::IconButton(toolkit::Icon("sort_by_alpha"), QStringLiteral("Urut A-Z"));
    sort->setObjectName(QStringLiteral("sortButton"));
    QObject::connect(sort, &QToolButton::clicked, context, std::move(sorted));
    bar->addWidget(sort, 0, Qt::AlignVCenter);
    return {bar, field, sort};
}

// Keeps references to search and ascending, so both must live at least as long as context; members
// of the context object satisfy this. The button's look is not updated here, which leaves
// showSortOrder to the caller.
SearchRow studentSearchRow(QObject* context, QString& search, bool& ascending, std::function<void()> changed)
{
    return searchRow(
        context, true,
        [&search, changed](const QString& text) {
            // The new value is stored before changed runs, because changed takes no arguments and
            // has to find the current text in search. The sort handler below keeps the same order.
            search = text;
            changed();
        },
        [&ascending, changed] {
            ascending = !ascending;
            changed();
        });
}

// The tooltip names the order now in force, not the one a click would bring. searchRow creates the
// button with the ascending text and no colour, so a screen that starts in descending order has to
// call this once itself.
void showSortOrder(toolkit::IconButton* sort, bool ascending)
{
    sort->setToolTip(ascending ? QStringLiteral("Urut A-Z") : QStringLiteral("Urut Z-A"));
    // Clearing the sheet returns the button to its default look; blue therefore marks the
    // descending order.
    if (ascending)
        sort->setStyleSheet(QString());
    else
        colourIconButton(sort, material::kBlue500);
}

} // namespace permission_ui

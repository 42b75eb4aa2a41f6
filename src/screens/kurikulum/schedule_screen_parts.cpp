/*
 * Turns subjects and activities into colours, numbers into day names and supplies the default
 * periods, and implements the clickable box from which the week grid is built. Subject colours
 * come from a hash of the id, so they need no stored table, and two subjects may share one. A box
 * holds its action as a function and runs it on a left click or through tap().
 */
#include "screens/kurikulum/schedule_screen_parts.h"

#include "toolkit/material_colors.h"
#include "toolkit/widgets/shadow.h"

#include <QMouseEvent>
#include <QPainter>

namespace schedule_parts {

namespace {

// FNV-1a over the text's UTF-16 units: the same subject keeps the same colour in every run.
quint32 stableHash(const QString& text)
{
    // The unsigned 32-bit product is meant to wrap around. Changing a constant or the order of the
    // two steps would recolour the subjects.
    quint32 hash = 2166136261u;
    for (const QChar c : text) {
        hash ^= c.unicode();
        hash *= 16777619u;
    }
    return hash;
}

int colorIndex(const std::optional<QString>& subjectId)
{
    if (!subjectId)
        return 0;
    // The divisor must equal the length of kFills and kTexts. Both are read with the same index,
    // so a fill and its text colour have to stay at the same position.
    return int(stableHash(*subjectId) % 10u);
}

const QColor kFills[10] = {
    material::kBlue100, material::kGreen100,      material::kOrange100, material::kPurple100,     material::kCyan100,
    material::kRed100,  material::kLightGreen100, material::kYellow100, material::kDeepPurple100, material::kIndigo100};
const QColor kTexts[10] = {
    material::kBlue400, material::kGreen400,      material::kOrange400, material::kPurple400,     material::kCyan400,
    material::kRed400,  material::kLightGreen400, material::kAmber400,  material::kDeepPurple400, material::kIndigo400};
const QColor kActivityColors[7] = {material::kBrown400,  material::kBlueGrey400, material::kCyan400,
                                   material::kPurple400, material::kTeal400,     material::kIndigo400,
                                   material::kPink400};

} // namespace

QColor cellFill(const std::optional<QString>& subjectId) { return kFills[colorIndex(subjectId)]; }

QColor cellText(const std::optional<QString>& subjectId) { return kTexts[colorIndex(subjectId)]; }

QColor activityColor(const QString& activity)
{
    // The position in presetActivities() selects the colour, so that list must not grow past the
    // seven colours; a text that isn't in it gives -1 and takes the first.
    const int index = int(KurikulumScheduleScreen::presetActivities().indexOf(activity));
    return kActivityColors[index < 0 ? 0 : index];
}

QString dayName(int day)
{
    static const QStringList names{QStringLiteral("Senin"), QStringLiteral("Selasa"), QStringLiteral("Rabu"),
                                   QStringLiteral("Kamis"), QStringLiteral("Jumat"),  QStringLiteral("Sabtu")};
    return day >= 1 && day <= 6 ? names.at(day - 1) : QString();
}

QString dayShortName(int day)
{
    static const QStringList names{QStringLiteral("Sen"), QStringLiteral("Sel"), QStringLiteral("Rab"),
                                   QStringLiteral("Kam"), QStringLiteral("Jum"), QStringLiteral("Sab")};
    return day >= 1 && day <= 6 ? names.at(day - 1) : QString();
}

QString fmt(const QString& time) { return time.size() >= 5 ? time.left(5) : time; }

QList<KurikulumScheduleScreen::TimeSlot> builtInSlots()
{
    QList<KurikulumScheduleScreen::TimeSlot> rows;
    int minutes = 7 * 60;
    // The periods follow each other without gaps: 07:00 to 07:45, then 07:45 to 08:30, up to 15:15
    // to 16:00. The breaks of builtInBreaks() are rows of this list, index 3 being 09:15 to 10:00.
    for (int i = 0; i < 12; ++i, minutes += 45) {
        const auto clock = [](int m) {
            return QStringLiteral("%1:%2").arg(m / 60, 2, 10, QLatin1Char('0')).arg(m % 60, 2, 10, QLatin1Char('0'));
        };
        rows.append({clock(minutes), clock(minutes + 45)});
    }
    return rows;
}

QSet<int> builtInBreaks() { return {3, 7}; }

TapBox::TapBox(const QColor& fill, qreal radius, QWidget* parent) : QWidget(parent), m_fill(fill), m_radius(radius)
{
    setAttribute(Qt::WA_Hover);
}

void TapBox::setOnTap(std::function<void()> onTap)
{
    m_onTap = std::move(onTap);
    setCursor(m_onTap ? Qt::PointingHandCursor : Qt::ArrowCursor);
}

void TapBox::tap()
{
    if (m_onTap) {
        // The action may rebuild the grid that holds this box: run it on a copy.
        const std::function<void()> action = m_onTap;
        action();
    }
}

void TapBox::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.fillPath(toolkit::roundedPath(QRectF(rect()), toolkit::CornerRadii::all(m_radius)), m_fill);
}

// A press that is dragged off the box and released outside does nothing. After tap() only the
// event is used, no member, because the action may have removed the box.
void TapBox::mouseReleaseEvent(QMouseEvent* event)
{
    if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint()))
        tap();
    event->accept();
}

} // namespace schedule_parts

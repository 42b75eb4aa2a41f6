/*
 * Reads students, then class assets, folds both into one row per class and draws the result as a
 * banner, two clickable totals and a table. The constructor and reload() both start _load(), which
 * has to store m_summary before endLoad(), because that call redraws through buildLoaded(), which
 * reads it. The static functions work on their arguments alone and share one column order: class,
 * students, total units, then the sorted asset names. buildLoaded() counts on that order for the
 * column widths and on the "TOTAL" row coming last.
 */
#include "widgets/tata_usaha_infographic.h"

#include "config/routes.h"
#include "config/theme.h"
#include "helpers/failure_text.h"
#include "services/reporting_service.h"
#include "widgets/dashboard_widgets.h"
#include "widgets/icon_view.h"
#include "widgets/report_table.h"
#include "widgets/styled_label.h"

#include "supabase/supabase_client.h"
#include "toolkit/async.h"
#include "toolkit/material_colors.h"
#include "toolkit/navigator.h"
#include "toolkit/widgets/card.h"
#include "toolkit/widgets/icons.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLinearGradient>
#include <QPainter>
#include <QPointer>
#include <QSet>
#include <QVBoxLayout>
#include <algorithm>
#include <exception>

namespace {

const QString kNoClass = QStringLiteral("Tanpa Kelas");

// A missing name and an empty one give the same key, so students and assets without a class meet
// in one row.
QString classKey(const std::optional<QString>& name) { return name && !name->isEmpty() ? *name : kNoClass; }

// A total's tile: the icon on a tinted square, the number large and bold in the colour, the label.
QWidget* officeTotalCard(const QString& name, const QString& label, int value, toolkit::Icon icon, const QColor& color,
                         const QString& route, QWidget* context)
{
    auto* card = new toolkit::Card;
    card->setObjectName(name);
    card->setProperty("value", value);
    card->setProperty("route", route);
    card->setMarginHorizontal(0);
    card->setClickable(true);
    QColor tint = color;
    tint.setAlphaF(0.12);
    auto* column = new QVBoxLayout(card);
    column->setContentsMargins(14, 14, 14, 14);
    column->setSpacing(6);
    column->addWidget(dashboardIconTile(icon, 20, 36, 10, color, tint), 0, Qt::AlignLeft);
    QLabel* number =
        styledLabel(QString::number(value), toolkit::TextStyle::HeadlineSmall, name + QStringLiteral("Value"), color);
    // Appended to the sheet that styledLabel wrote, since setting the weight alone would drop the
    // colour.
    number->setStyleSheet(number->styleSheet() + QStringLiteral("font-weight: bold;"));
    column->addWidget(number);
    auto* caption = styledLabel(label, toolkit::TextStyle::BodySmall);
    toolkit::setSecondaryText(caption);
    column->addWidget(caption);
    // The navigator is looked up at the click, not when the card is made, and the context may be
    // gone by then; with no context or no navigator the click does nothing.
    QPointer<QWidget> guard(context);
    QObject::connect(card, &toolkit::Card::clicked, card, [guard, route] {
        if (toolkit::Navigator* navigator = guard ? toolkit::Navigator::of(guard) : nullptr)
            navigator->pushNamed(route);
    });
    followRouteTable(card, route);
    return card;
}

// The teal banner across the width.
class OfficeBanner : public QWidget {
public:
    OfficeBanner()
    {
        setObjectName(QStringLiteral("officeBanner"));
        auto* row = new QHBoxLayout(this);
        row->setContentsMargins(16, 16, 16, 16);
        row->setSpacing(12);
        row->addWidget(new IconView(toolkit::Icon("summarize"), 28, AppTheme::scheme().onPrimary));
        auto* texts = new QVBoxLayout;
        texts->setSpacing(2);
        QLabel* title = styledLabel(QStringLiteral("Ringkasan Tata Usaha"), toolkit::TextStyle::TitleMedium, QString(),
                                    AppTheme::scheme().onPrimary);
        title->setStyleSheet(title->styleSheet() + QStringLiteral("font-weight: bold;"));
        texts->addWidget(title);
        QLabel* subtitle = styledLabel(QStringLiteral("Data master santri & aset kelas"), toolkit::TextStyle::BodySmall,
                                       QString(), material::withAlpha(AppTheme::scheme().onPrimary, 217));
        texts->addWidget(subtitle);
        row->addLayout(texts, 1);
    }

protected:
    // Qt paints a parent before its children, so the icon and texts appear on top of this ground.
    // The gradient runs from corner to corner of the current rectangle and so stretches with the
    // banner.
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        QLinearGradient gradient(rect().topLeft(), rect().bottomRight());
        gradient.setColorAt(0, material::kTeal700);
        gradient.setColorAt(1, material::kTeal400);
        // Without this the default pen would draw a thin outline around the rounded shape.
        painter.setPen(Qt::NoPen);
        painter.setBrush(gradient);
        painter.drawRoundedRect(rect(), 16, 16);
    }
};

} // namespace

TataUsahaInfographic::Summary TataUsahaInfographic::summarize(const QList<StudentModel>& students,
                                                              const QList<ClassAssetModel>& assets)
{
    // operator[] creates a zeroed row on first sight of a class, so a class known only from its
    // students or only from its assets still gets a row. Two students in "7A" with 5 units of one
    // asset and 3 of another give students 2, totalUnits 8 and two entries in unitsByAsset.
    QMap<QString, ClassRow> rows; // QMap keeps plain character order
    for (const StudentModel& s : students) {
        ClassRow& row = rows[classKey(s.className)];
        row.className = classKey(s.className);
        ++row.students;
    }
    Summary summary;
    QSet<QString> names;
    for (const ClassAssetModel& a : assets) {
        ClassRow& row = rows[classKey(a.className)];
        row.className = classKey(a.className);
        row.totalUnits += a.total();
        // The entry is made even when the total is 0, so the asset still has its column. Names
        // differing only in case count as two assets.
        row.unitsByAsset[a.assetName] += a.total();
        names.insert(a.assetName);
    }
    summary.assetNames = QStringList(names.begin(), names.end());
    // A QSet has no fixed order; sorting keeps the columns in the same places from one load to the
    // next.
    std::sort(summary.assetNames.begin(), summary.assetNames.end());
    summary.rows = rows.values();
    summary.totalStudents = int(students.size());
    // The totals are added up from the rows themselves, so the "TOTAL" line agrees with the
    // columns above it. The student total can be the list's size because each student was counted
    // in exactly one row.
    for (const ClassRow& row : summary.rows) {
        summary.totalUnits += row.totalUnits;
        for (auto it = row.unitsByAsset.begin(); it != row.unitsByAsset.end(); ++it)
            summary.unitsByAsset[it.key()] += it.value();
    }
    return summary;
}

QStringList TataUsahaInfographic::tableHeaders(const Summary& summary)
{
    return QStringList{QStringLiteral("Kelas"), QStringLiteral("Santri"), QStringLiteral("Total")} + summary.assetNames;
}

// Each line has 3 + assetNames.size() cells, matching tableHeaders(); an asset that a class lacks
// reads "0" and keeps the later cells under their own headers. With no students and no assets the
// result is the single line "TOTAL", "0", "0".
QList<QStringList> TataUsahaInfographic::tableRows(const Summary& summary)
{
    QList<QStringList> rows;
    for (const ClassRow& row : summary.rows) {
        QStringList cells{row.className, QString::number(row.students), QString::number(row.totalUnits)};
        for (const QString& name : summary.assetNames)
            cells << QString::number(row.unitsByAsset.value(name, 0));
        rows << cells;
    }
    QStringList total{QStringLiteral("TOTAL"), QString::number(summary.totalStudents),
                      QString::number(summary.totalUnits)};
    for (const QString& name : summary.assetNames)
        total << QString::number(summary.unitsByAsset.value(name, 0));
    rows << total;
    return rows;
}

TataUsahaInfographic::TataUsahaInfographic(QWidget* parent)
    : SummaryBlock(QStringLiteral("tataUsahaInfographic"), QStringLiteral("Gagal memuat ringkasan"), parent)
{
    // The coroutine runs up to its first wait at once, so the progress ring is in place before the
    // constructor returns.
    toolkit::fireAndForget(_load());
}

void TataUsahaInfographic::reload() { toolkit::fireAndForget(_load()); }

TataUsahaInfographic::~TataUsahaInfographic() = default;

QCoro::Task<> TataUsahaInfographic::_load()
{
    // The widget can be destroyed during either wait, so self is tested before isCurrent(), which
    // reads a member.
    QPointer<TataUsahaInfographic> self(this);
    const int number = beginLoad();
    ReportingService service(supabase::SupabaseClient::instance());
    try {
        const QList<StudentModel> students = co_await service.getStudents();
        // If a retry started load 2 while load 1 waited, load 1 stops here: it neither asks for
        // the assets nor touches the flags, and the ring stays until load 2 ends.
        if (!self || !isCurrent(number))
            co_return;
        const QList<ClassAssetModel> assets = co_await service.getClassAssets();
        if (!self || !isCurrent(number))
            co_return;
        m_summary = summarize(students, assets);
        endLoad(std::nullopt);
    } catch (const std::exception& e) {
        // An overtaken load's failure is dropped as well, or it would replace the newer load's
        // ring or figures.
        if (self && isCurrent(number))
            endLoad(failureText(e));
    }
}

QWidget* TataUsahaInfographic::buildLoaded()
{
    auto* content = new QWidget;
    content->setObjectName(QStringLiteral("officeSummary"));
    auto* column = new QVBoxLayout(content);
    column->setContentsMargins(16, 0, 16, 0);
    column->setSpacing(12);
    column->addWidget(new OfficeBanner);

    auto* totals = new QHBoxLayout;
    totals->setSpacing(12);
    totals->addWidget(officeTotalCard(QStringLiteral("totalSantri"), QStringLiteral("Total Santri"),
                                      m_summary.totalStudents, toolkit::Icon("people"), material::kIndigo500,
                                      AppRoutes::tataUsahaStudents, this),
                      1);
    totals->addWidget(officeTotalCard(QStringLiteral("totalAset"), QStringLiteral("Total Aset"), m_summary.totalUnits,
                                      toolkit::Icon("inventory"), material::kTeal500, AppRoutes::adminAssets, this),
                      1);
    column->addLayout(totals);

    auto* heading = new QHBoxLayout;
    heading->setSpacing(8);
    heading->addWidget(new IconView(toolkit::Icon("table_chart"), 20, AppTheme::primary()));
    QLabel* title = styledLabel(QStringLiteral("Rekap per Kelas"), toolkit::TextStyle::TitleMedium);
    // This label was made without a colour, so there is no earlier sheet to keep and the weight
    // can be set alone.
    title->setStyleSheet(QStringLiteral("font-weight: bold;"));
    heading->addWidget(title, 1);
    column->addLayout(heading);

    QList<ReportTable::Row> rows;
    const QList<QStringList> texts = tableRows(m_summary);
    for (qsizetype i = 0; i < texts.size(); ++i) {
        ReportTable::Row row;
        // tableRows() ends with "TOTAL" even when there are no classes, so the last index marks
        // it.
        const bool total = i == texts.size() - 1;
        for (const QString& text : texts[i])
            row << (total ? ReportTable::Cell::styled(text, true) : ReportTable::Cell(text));
        rows << row;
    }
    // Column 0, the class name, gets no entry here. Asset columns start at 3, after class,
    // students and total: two asset names add entries 3 and 4.
    QHash<int, ReportTable::ColumnWidth> widths{{1, ReportTable::ColumnWidth::fixed(60)},
                                                {2, ReportTable::ColumnWidth::fixed(55)}};
    for (int c = 0; c < m_summary.assetNames.size(); ++c)
        widths.insert(3 + c, ReportTable::ColumnWidth::fixed(55));
    auto* card = new toolkit::Card;
    card->setMarginHorizontal(0);
    auto* box = new QVBoxLayout(card);
    box->setContentsMargins(8, 8, 8, 8);
    auto* table = new ReportTable(tableHeaders(m_summary), rows, widths, 12);
    table->setObjectName(QStringLiteral("officeTable"));
    // The height grows with the rows, "TOTAL" included, up to a ceiling: 5 rows give 44 + 170 =
    // 214, 11 give 418, and 12 would give 452 but stay at 420.
    table->setMinimumHeight(std::min(420, 44 + 34 * int(rows.size())));
    box->addWidget(table);
    column->addWidget(card);
    return content;
}

#include "widgets/student_demographics_widget.h"

#include "config/theme.h"
#include "helpers/failure_text.h"
#include "widgets/dashboard_widgets.h"
#include "widgets/report_table.h"

#include "toolkit/async.h"
#include "toolkit/material_colors.h"
#include "toolkit/widgets/card.h"
#include "toolkit/widgets/icons.h"
#include "toolkit/widgets/text_style.h"
#include "widgets/styled_label.h"

#include <QHBoxLayout>
#include <QHash>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QPointer>
#include <QResizeEvent>
#include <QVBoxLayout>
#include <algorithm>
#include <exception>

namespace {

// The girls' colour in the counts and the proportion bar (Material pink 500).
const QColor kFemaleColor = material::kPink500;

constexpr double kStatAspect = 2.4;
constexpr int kStatSpacing = 4;
constexpr int kStatSideMargin = 4;

// The five statistic cards in as many columns as the width allows, each 2.4 times as wide as high.
class StatGrid : public QWidget {
public:
    explicit StatGrid(QList<QWidget*> cards) : m_cards(std::move(cards))
    {
        setObjectName(QStringLiteral("demographicsStats"));
        for (QWidget* card : m_cards)
            card->setParent(this);
        QSizePolicy policy(QSizePolicy::Preferred, QSizePolicy::Fixed);
        policy.setHeightForWidth(true);
        setSizePolicy(policy);
    }

    int columns() const { return StudentDemographicsWidget::statColumnsFor(width()); }
    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override
    {
        const int columns = StudentDemographicsWidget::statColumnsFor(width);
        const int rows = (int(m_cards.size()) + columns - 1) / columns;
        return rows * cellHeight(width, columns) + (rows - 1) * kStatSpacing;
    }
    QSize sizeHint() const override { return QSize(600, heightForWidth(600)); }

protected:
    void resizeEvent(QResizeEvent* event) override
    {
        QWidget::resizeEvent(event);
        const int w = event->size().width();
        const int columns = StudentDemographicsWidget::statColumnsFor(w);
        const int cellWidth = this->cellWidth(w, columns);
        const int cellHeight = this->cellHeight(w, columns);
        for (int i = 0; i < m_cards.size(); ++i) {
            const int row = i / columns;
            const int column = i % columns;
            m_cards[i]->setGeometry(kStatSideMargin + column * (cellWidth + kStatSpacing),
                                    row * (cellHeight + kStatSpacing), cellWidth, cellHeight);
        }
        if (height() != heightForWidth(w))
            updateGeometry();
    }

private:
    static int cellWidth(int width, int columns)
    {
        return std::max(1, (width - 2 * kStatSideMargin - (columns - 1) * kStatSpacing) / columns);
    }
    static int cellHeight(int width, int columns) { return int(cellWidth(width, columns) / kStatAspect); }

    QList<QWidget*> m_cards;
};

// A bar 10 high with rounded ends split in proportion to two counts; an empty track when both are 0.
class ProportionTrack : public QWidget {
public:
    ProportionTrack(int first, int second, QColor firstColor, QColor secondColor)
        : m_first(first)
        , m_second(second)
        , m_firstColor(firstColor)
        , m_secondColor(secondColor)
    {
        setFixedHeight(10);
        setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        QPainterPath track;
        track.addRoundedRect(QRectF(rect()), 6, 6);
        p.setClipPath(track);
        const int sum = m_first + m_second;
        if (sum == 0) {
            p.fillRect(rect(), AppTheme::light().colorScheme.surfaceContainerHighest);
            return;
        }
        const qreal split = width() * qreal(m_first) / sum;
        if (m_first > 0)
            p.fillRect(QRectF(0, 0, split, height()), m_firstColor);
        if (m_second > 0)
            p.fillRect(QRectF(split, 0, width() - split, height()), m_secondColor);
    }

private:
    int m_first;
    int m_second;
    QColor m_firstColor;
    QColor m_secondColor;
};

class Dot : public QWidget {
public:
    explicit Dot(QColor color) : m_color(color) { setFixedSize(9, 9); }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(Qt::NoPen);
        p.setBrush(m_color);
        p.drawEllipse(rect());
    }

private:
    QColor m_color;
};

QWidget* legendDot(const QString& text, const QColor& color)
{
    auto* entry = new QWidget;
    auto* row = new QHBoxLayout(entry);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(4);
    row->addWidget(new Dot(color), 0, Qt::AlignVCenter);
    row->addWidget(styledLabel(text, toolkit::TextStyle::BodySmall, QStringLiteral("legendText")));
    return entry;
}

QWidget* proportionBar(const QString& name, const QString& objectName, const QString& firstLabel, int first,
                       const QColor& firstColor, const QString& secondLabel, int second, const QColor& secondColor)
{
    auto* bar = new QWidget;
    bar->setObjectName(objectName);
    auto* column = new QVBoxLayout(bar);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(6);
    auto* line = new QHBoxLayout;
    line->setSpacing(10);
    line->addWidget(styledLabel(name, toolkit::TextStyle::LabelMedium));
    line->addStretch(1);
    line->addWidget(legendDot(firstLabel + QString::number(first) + u')', firstColor));
    line->addWidget(legendDot(secondLabel + QString::number(second) + u')', secondColor));
    column->addLayout(line);
    column->addWidget(new ProportionTrack(first, second, firstColor, secondColor));
    return bar;
}

QWidget* dataTable(const QString& firstHeader, const QString& objectName,
                   const QList<StudentDemographicsWidget::Agg>& lines, int allStudents)
{
    auto* card = new toolkit::Card;
    card->setObjectName(objectName);
    auto* layout = new QVBoxLayout(card);
    if (lines.isEmpty()) {
        layout->setContentsMargins(16, 16, 16, 16);
        auto* empty = new QLabel(QStringLiteral("Belum ada data siswa"));
        empty->setObjectName(QStringLiteral("demographicsEmptyTable"));
        empty->setAlignment(Qt::AlignCenter);
        layout->addWidget(empty);
        return card;
    }
    layout->setContentsMargins(8, 8, 8, 8);
    QList<ReportTable::Row> rows;
    int male = 0;
    int female = 0;
    for (const StudentDemographicsWidget::Agg& line : lines) {
        rows.append({line.name, QString::number(line.male), QString::number(line.female),
                     ReportTable::Cell::styled(QString::number(line.total()), true)});
        male += line.male;
        female += line.female;
    }
    rows.append({ReportTable::Cell::styled(QStringLiteral("TOTAL"), true),
                 ReportTable::Cell::styled(QString::number(male), true),
                 ReportTable::Cell::styled(QString::number(female), true),
                 ReportTable::Cell::styled(QString::number(allStudents), true)});
    auto* table = new ReportTable(
        {firstHeader, QStringLiteral("Laki-laki"), QStringLiteral("Perempuan"), QStringLiteral("Total")}, rows,
        {{0, ReportTable::ColumnWidth::flex(3)},
         {1, ReportTable::ColumnWidth::flex(2)},
         {2, ReportTable::ColumnWidth::flex(2)},
         {3, ReportTable::ColumnWidth::flex(1.4)}},
        12, {{1, Qt::AlignRight}, {2, Qt::AlignRight}, {3, Qt::AlignRight}});
    table->setObjectName(objectName + QStringLiteral("Grid"));
    table->setFillsWidth(true); // 3 : 2 : 2 : 1.4 of the card's width
    // Every line in view (the page scrolls), with room for the zoom buttons beside a short table.
    table->setFixedHeight(std::max(table->table()->sizeHint().height() + 4, 124));
    layout->addWidget(table);
    return card;
}

} // namespace

QString StudentDemographicsWidget::levelOf(const std::optional<int>& grade)
{
    if (grade && *grade >= 7 && *grade <= 9)
        return QStringLiteral("MTs");
    if (grade && *grade >= 10 && *grade <= 12)
        return QStringLiteral("MA");
    return QStringLiteral("Lainnya");
}

StudentDemographicsWidget::Summary StudentDemographicsWidget::aggregate(const QList<StudentModel>& students)
{
    Summary summary;
    QList<Agg> classes;
    QHash<QString, qsizetype> classIndex;
    QHash<QString, Agg> levels;
    for (const StudentModel& student : students) {
        const QString level = levelOf(student.grade);
        const QString key =
            student.className && !student.className->isEmpty() ? *student.className : QStringLiteral("Tanpa Kelas");
        auto it = classIndex.constFind(key);
        if (it == classIndex.constEnd()) {
            it = classIndex.insert(key, classes.size());
            classes.append(Agg{key, student.grade});
        }
        Agg& classLine = classes[*it];
        if (!classLine.grade)
            classLine.grade = student.grade;
        Agg& levelLine = levels[level];
        levelLine.name = level;
        ++classLine.count;
        ++levelLine.count;
        if (student.gender == QStringLiteral("L")) {
            ++classLine.male;
            ++levelLine.male;
            ++summary.male;
        } else if (student.gender == QStringLiteral("P")) {
            ++classLine.female;
            ++levelLine.female;
            ++summary.female;
        }
        if (level == QStringLiteral("MTs"))
            ++summary.mts;
        else if (level == QStringLiteral("MA"))
            ++summary.ma;
    }
    summary.students = int(students.size());
    std::stable_sort(classes.begin(), classes.end(), [](const Agg& a, const Agg& b) {
        const int ga = a.grade.value_or(9999);
        const int gb = b.grade.value_or(9999);
        if (ga != gb)
            return ga < gb;
        return a.name < b.name;
    });
    summary.classes = classes;
    for (const QString& level : {QStringLiteral("MTs"), QStringLiteral("MA"), QStringLiteral("Lainnya")})
        if (levels.contains(level))
            summary.levels.append(levels.value(level));
    return summary;
}

int StudentDemographicsWidget::statColumnsFor(int width)
{
    if (width > 720)
        return 5;
    if (width > 420)
        return 3;
    return 2;
}

StudentDemographicsWidget::StudentDemographicsWidget(Loader loader, const QString& title, QWidget* parent)
    : SummaryBlock(QStringLiteral("studentDemographics"), QStringLiteral("Gagal memuat demografi siswa"), parent)
    , m_loader(std::move(loader))
    , m_title(title)
{
    toolkit::fireAndForget(load());
}

StudentDemographicsWidget::~StudentDemographicsWidget() = default;

void StudentDemographicsWidget::reload() { toolkit::fireAndForget(load()); }

QCoro::Task<> StudentDemographicsWidget::load()
{
    QPointer<StudentDemographicsWidget> self(this);
    const int number = beginLoad();
    try {
        QList<StudentModel> students = co_await m_loader();
        if (!self || !isCurrent(number))
            co_return;
        m_students = std::move(students);
        endLoad(std::nullopt);
    } catch (const std::exception& e) {
        if (self && isCurrent(number))
            endLoad(failureText(e));
    }
}

QWidget* StudentDemographicsWidget::buildLoaded()
{
    const Summary summary = aggregate(m_students);
    auto* content = new QWidget;
    content->setObjectName(QStringLiteral("demographicsContent"));
    auto* column = new QVBoxLayout(content);
    column->setContentsMargins(0, 4, 0, 8);
    column->setSpacing(0);

    const auto stat = [](const QString& title, int value, const QColor& color, toolkit::Icon icon, const char* name) {
        auto* card = new StatCard(title, QString::number(value), icon, color);
        card->setObjectName(QString::fromLatin1(name));
        // The grid spaces the cards itself: no card margin (the sheet would restore it on polish).
        card->setStyleSheet(
            card->styleSheet()
            + QStringLiteral(" StatCard { qproperty-marginHorizontal: 0; qproperty-marginVertical: 0; }"));
        return static_cast<QWidget*>(card);
    };
    column->addWidget(new StatGrid({
        stat(QStringLiteral("Total Siswa"), summary.students, material::kIndigo500, toolkit::Icon("school"),
             "statTotalSiswa"),
        stat(QStringLiteral("MTs"), summary.mts, material::kTeal500, toolkit::Icon("groups"), "statMts"),
        stat(QStringLiteral("MA"), summary.ma, material::kDeepPurple500, toolkit::Icon("groups"), "statMa"),
        stat(QStringLiteral("Laki-laki"), summary.male, material::kBlue500, toolkit::Icon("male"), "statLakiLaki"),
        stat(QStringLiteral("Perempuan"), summary.female, kFemaleColor, toolkit::Icon("female"), "statPerempuan"),
    }));

    column->addSpacing(12);
    auto* composition = new toolkit::Card;
    composition->setObjectName(QStringLiteral("compositionCard"));
    auto* compositionColumn = new QVBoxLayout(composition);
    compositionColumn->setContentsMargins(16, 14, 16, 14);
    compositionColumn->setSpacing(10);
    auto* heading = styledLabel(QStringLiteral("Komposisi Siswa"), toolkit::TextStyle::TitleSmall);
    heading->setStyleSheet(QStringLiteral("font-weight: 700;")); // bold over the theme's style
    compositionColumn->addWidget(heading);
    compositionColumn->addWidget(proportionBar(QStringLiteral("Jenis Kelamin"), QStringLiteral("genderBar"),
                                               QStringLiteral("L ("), summary.male, material::kBlue500,
                                               QStringLiteral("P ("), summary.female, kFemaleColor));
    compositionColumn->addWidget(proportionBar(QStringLiteral("Jenjang"), QStringLiteral("levelBar"),
                                               QStringLiteral("MTs ("), summary.mts, material::kTeal500,
                                               QStringLiteral("MA ("), summary.ma, material::kDeepPurple500));
    column->addWidget(composition);

    column->addSpacing(16);
    auto* titleKelas = new DashboardSectionTitle(QStringLiteral("Jumlah Siswa per Kelas"));
    titleKelas->setContentsMargins(16, 0, 16, 0); // in line with the cards below
    column->addWidget(titleKelas);
    column->addSpacing(8);
    column->addWidget(
        dataTable(QStringLiteral("Kelas"), QStringLiteral("classTable"), summary.classes, summary.students));
    column->addSpacing(16);
    auto* titleJenjang = new DashboardSectionTitle(QStringLiteral("Jumlah Siswa per Jenjang"));
    titleJenjang->setContentsMargins(16, 0, 16, 0); // in line with the cards below
    column->addWidget(titleJenjang);
    column->addSpacing(8);
    column->addWidget(
        dataTable(QStringLiteral("Jenjang"), QStringLiteral("levelTable"), summary.levels, summary.students));
    return content;
}

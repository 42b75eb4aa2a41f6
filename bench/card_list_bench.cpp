// What the list body costs with 100, 2,000 and 20,000 records (a student list's cards: an icon,
// the name, NIS and NISN, edit and delete): the time from handing over the records to the first
// frame of the list drawn, the time of one search keystroke (the filter applied and the list drawn
// again), and the cards alive and the process's memory afterwards, which follow the window of
// cards in view and not the records.
#include "config/theme.h"
#include "widget_bench_main.h"
#include "widgets/card_list.h"
#include "widgets/record_card.h"

#include <QAbstractScrollArea>
#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QLabel>
#include <QScrollBar>
#include <QWidget>
#include <benchmark/benchmark.h>

#include <memory>
#include <vector>

namespace {

struct BenchStudent {
    QString name;
    QString nis;
    QString nisn;
};

std::vector<BenchStudent> makeStudents(int count)
{
    static const QStringList first{"Ahmad", "Siti", "Muhammad", "Nur", "Fatimah", "Rizki", "Aisyah", "Hasan"};
    static const QStringList last{"Hidayat", "Rahma", "Fauzi", "Aulia", "Saputra", "Lestari", "Maulana"};
    std::vector<BenchStudent> students;
    students.reserve(std::size_t(count));
    for (int i = 0; i < count; ++i)
        students.push_back(
            {first[i % first.size()] + QLatin1Char(' ') + last[(i / 8) % last.size()] + QStringLiteral(" %1").arg(i),
             QStringLiteral("%1").arg(20240000 + i), QStringLiteral("00%1").arg(51000000 + i)});
    return students;
}

QWidget* studentCard(const BenchStudent& s)
{
    return makeRecordCard({.name = QStringLiteral("studentCard"),
                           .icon = toolkit::Icon("person"),
                           .iconColor = AppTheme::primary(),
                           .title = s.name,
                           .titleName = QStringLiteral("studentName"),
                           .subtitle = QStringLiteral("NIS: ") + s.nis + QStringLiteral(" • NISN: ") + s.nisn,
                           .subtitleName = QStringLiteral("studentIds"),
                           .actions = {RecordAction::edit(QStringLiteral("editStudentButton"), [] {}),
                                       RecordAction::remove(QStringLiteral("deleteStudentButton"), [] {})}});
}

// The resident set of the process in kilobytes, where the system tells it.
double residentKb()
{
    QFile statm(QStringLiteral("/proc/self/statm"));
    if (!statm.open(QIODevice::ReadOnly))
        return 0;
    const QList<QByteArray> fields = statm.readAll().split(' ');
    return fields.size() > 1 ? fields[1].toDouble() * 4 : 0;
}

struct ListUnderTest {
    QWidget window;
    CardList* list;
    std::vector<BenchStudent> students;
    explicit ListUnderTest(int count) : students(makeStudents(count))
    {
        list = new CardList(new QLabel(QStringLiteral("Belum ada siswa")), QStringLiteral("studentList"), &window);
        window.resize(420, 720);
        list->resize(420, 720);
        window.show();
        QApplication::processEvents();
    }
    void show()
    {
        list->setRecords(int(students.size()), [this](int i) { return studentCard(students[std::size_t(i)]); });
        window.grab(); // the first frame of the list, drawn
    }
};

void BM_CardListFirstFrame(benchmark::State& state)
{
    const double before = residentKb();
    std::unique_ptr<ListUnderTest> list;
    for (auto _ : state) {
        state.PauseTiming();
        list.reset();
        list = std::make_unique<ListUnderTest>(int(state.range(0)));
        state.ResumeTiming();
        list->show();
    }
    state.counters["cards"] = double(list->list->cards().size());
    state.counters["rss_growth_kb"] = residentKb() - before;
}
BENCHMARK(BM_CardListFirstFrame)->Arg(100)->Arg(2000)->Arg(20000)->Unit(benchmark::kMillisecond);

void BM_CardListSearchKeystroke(benchmark::State& state)
{
    ListUnderTest list(int(state.range(0)));
    list.show();
    // Typing "ah", then clearing: each step is one keystroke's filter and the frame after it.
    const QStringList queries{QStringLiteral("a"), QStringLiteral("ah"), QStringLiteral("a"), QString()};
    int step = 0;
    for (auto _ : state) {
        const QString query = queries[step++ % queries.size()];
        list.list->setFilter(query.isEmpty() ? std::function<bool(int)>() : [&list, query](int i) {
            const BenchStudent& s = list.students[std::size_t(i)];
            return s.name.contains(query, Qt::CaseInsensitive) || s.nis.contains(query) || s.nisn.contains(query);
        });
        list.window.grab();
    }
    state.counters["shown"] = double(list.list->shownCount());
    state.counters["cards"] = double(list.list->cards().size());
}
BENCHMARK(BM_CardListSearchKeystroke)->Arg(100)->Arg(2000)->Arg(20000)->Unit(benchmark::kMillisecond);

// Scrolling from the top to the bottom a view at a time: the cards alive stay a window's worth.
void BM_CardListScrollThrough(benchmark::State& state)
{
    ListUnderTest list(int(state.range(0)));
    list.show();
    const double before = residentKb();
    for (auto _ : state) {
        QScrollBar* bar = list.list->scrollArea()->verticalScrollBar();
        for (int y = 0; y <= bar->maximum() && y < 720 * 200; y += 720) {
            bar->setValue(y);
            QApplication::processEvents();
        }
        bar->setValue(0);
    }
    state.counters["cards"] = double(list.list->cards().size());
    state.counters["rss_growth_kb"] = residentKb() - before;
}
BENCHMARK(BM_CardListScrollThrough)->Arg(2000)->Arg(20000)->Unit(benchmark::kMillisecond)->Iterations(2);

} // namespace

int main(int argc, char** argv) { return runWidgetBenchmarks(argc, argv); }

// The two student pickers (the counsellor's, and the card screens' that ticks the students to
// add) over 40, 400 and 1,500 students: the time from making the dialog to its first frame drawn,
// one synchronous stretch of the user interface thread, so the longest the event loop stands still
// while the picker opens; and for the counsellor's picker one search keystroke with the frame after
// it. The students are made here; no backend is read.
#include "models/student_model.h"
#include "screens/shared/card_student_picker.h"
#include "screens/shared/widgets/student_picker.h"
#include "widget_bench_main.h"

#include <QApplication>
#include <QList>
#include <QSet>
#include <QWidget>
#include <benchmark/benchmark.h>

#include <memory>

namespace {

QList<StudentModel> makeStudents(int count)
{
    static const QStringList first{"Ahmad", "Siti", "Muhammad", "Nur", "Fatimah", "Rizki", "Aisyah", "Hasan"};
    static const QStringList last{"Hidayat", "Rahma", "Fauzi", "Aulia", "Saputra", "Lestari", "Maulana"};
    QList<StudentModel> students;
    for (int i = 0; i < count; ++i) {
        StudentModel s;
        s.id = QStringLiteral("s%1").arg(i);
        s.fullName =
            first[i % first.size()] + QLatin1Char(' ') + last[(i / 8) % last.size()] + QStringLiteral(" %1").arg(i);
        s.nis = QStringLiteral("%1").arg(20240000 + i);
        s.nisn = QStringLiteral("00%1").arg(51000000 + i);
        s.className = QStringLiteral("%1%2").arg(7 + i % 3).arg(QChar(u'A' + (i / 3) % 4));
        students << s;
    }
    return students;
}

// The window a picker opens over, as the application's.
struct Window {
    QWidget window;
    Window()
    {
        window.resize(1366, 768);
        window.show();
        QApplication::processEvents();
    }
};

void BM_CounsellingPickerOpens(benchmark::State& state)
{
    Window host;
    const QList<StudentModel> students = makeStudents(int(state.range(0)));
    std::unique_ptr<StudentPickerDialog> picker;
    for (auto _ : state) {
        state.PauseTiming();
        picker.reset();
        state.ResumeTiming();
        picker = std::make_unique<StudentPickerDialog>(students, QSet<QString>(), false, &host.window);
        picker->resize(560, 700);
        picker->show();
        picker->grab(); // its first frame, drawn
    }
}
BENCHMARK(BM_CounsellingPickerOpens)->Arg(40)->Arg(400)->Arg(1500)->Unit(benchmark::kMillisecond);

void BM_CounsellingPickerSearchKeystroke(benchmark::State& state)
{
    Window host;
    StudentPickerDialog picker(makeStudents(int(state.range(0))), {}, false, &host.window);
    picker.resize(560, 700);
    picker.show();
    picker.grab();
    const QStringList queries{QStringLiteral("a"), QStringLiteral("ah"), QStringLiteral("a"), QString()};
    int step = 0;
    for (auto _ : state) {
        picker.setQuery(queries[step++ % queries.size()]);
        picker.grab();
    }
}
BENCHMARK(BM_CounsellingPickerSearchKeystroke)->Arg(40)->Arg(400)->Arg(1500)->Unit(benchmark::kMillisecond);

void BM_CardPickerOpens(benchmark::State& state)
{
    Window host;
    const QList<StudentModel> students = makeStudents(int(state.range(0)));
    std::unique_ptr<CardStudentPicker> picker;
    for (auto _ : state) {
        state.PauseTiming();
        picker.reset();
        state.ResumeTiming();
        picker =
            std::make_unique<CardStudentPicker>(students, StudentPickerSetup{.title = QStringLiteral("Pilih Siswa")});
        picker->setParent(&host.window, Qt::Dialog);
        picker->resize(560, 700);
        picker->show();
        picker->grab();
    }
}
BENCHMARK(BM_CardPickerOpens)->Arg(40)->Arg(400)->Arg(1500)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv) { return runWidgetBenchmarks(argc, argv); }

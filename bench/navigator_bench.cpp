// Cost of opening a screen by route name and closing it again, with the page's deferred deletion.
#include "toolkit/navigator.h"

#include <QApplication>
#include <QLabel>
#include <QVBoxLayout>
#include <benchmark/benchmark.h>

namespace {

// Each timed round pushes the twenty-label students page over the home screen, pops it and has Qt
// carry out the deferred deletion, so the cost of destroying a page lands in the round that built
// it.
void BM_NavigatorPushPop(benchmark::State& state)
{
    toolkit::Navigator navigator;
    navigator.resize(1280, 800);
    navigator.addRoute(QStringLiteral("/home"), [](const QVariant&) { return new QLabel(QStringLiteral("home")); });
    navigator.addRoute(QStringLiteral("/admin/students"), [](const QVariant& args) {
        auto* page = new QWidget;
        auto* layout = new QVBoxLayout(page);
        for (int i = 0; i < 20; ++i)
            layout->addWidget(new QLabel(args.toString() + QString::number(i)));
        return page;
    });
    navigator.pushNamed(QStringLiteral("/home"));
    navigator.show();
    for (auto _ : state) {
        navigator.pushNamed(QStringLiteral("/admin/students"), QStringLiteral("Siswa "));
        navigator.pop();
        QCoreApplication::processEvents();
        // processEvents() leaves DeferredDelete events posted at this loop level waiting, so they
        // are sent explicitly; otherwise popped pages would pile up.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
}
BENCHMARK(BM_NavigatorPushPop)->Unit(benchmark::kMicrosecond);

} // namespace

int main(int argc, char** argv)
{
    // QApplication picks its platform plugin while it is constructed, so this default has to be
    // set first.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}

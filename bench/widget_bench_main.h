#pragma once
// The main of a benchmark over widgets: offscreen unless a platform is given, the bundled fonts and
// the application's theme, then the benchmarks asked for.
#include "config/theme.h"

#include "toolkit/fonts.h"

#include <QApplication>
#include <benchmark/benchmark.h>

inline int runWidgetBenchmarks(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    toolkit::registerBundledFonts();
    AppTheme::light().applyTo(&app);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}

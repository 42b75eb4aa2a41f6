#pragma once
// Every test here runs with the application's theme applied, as the application runs.
#include "config/theme.h"
#include "toolkit/fonts.h"

#include <QApplication>
#include <QImage>
#include <QWidget>
#include <gtest/gtest.h>

struct ThemedTest : ::testing::Test {
    static void SetUpTestSuite()
    {
        toolkit::registerBundledFonts();
        AppTheme::light().applyTo(qApp);
    }
};

// Colour distance per channel, for comparing grabbed pixels with theme colours.
inline int colourDistance(const QColor& a, const QColor& b)
{
    return std::max({std::abs(a.red() - b.red()), std::abs(a.green() - b.green()), std::abs(a.blue() - b.blue())});
}

inline QImage grabImage(QWidget* widget) { return widget->grab().toImage().convertToFormat(QImage::Format_RGB32); }

// Test entry point: a QApplication on the offscreen platform, then every GoogleTest case.
#include <QApplication>
#include <gtest/gtest.h>

int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    ::testing::InitGoogleTest(&argc, argv);
    QApplication app(argc, argv);
    QApplication::setOrganizationName(QStringLiteral("wiramani-tests"));
    QApplication::setApplicationName(QStringLiteral("wiramani-tests"));
    return RUN_ALL_TESTS();
}

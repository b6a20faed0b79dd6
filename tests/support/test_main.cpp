#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <QApplication>
#include <cstdlib>

#include "app/version.h"

// Every test executable runs headless with a real QApplication, named as the program names itself.
int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Liravon"));
    QApplication::setOrganizationName(QStringLiteral("Tessmark"));
    QApplication::setApplicationVersion(QStringLiteral(LIRAVON_VERSION));
    ::testing::InitGoogleMock(&argc, argv);
    return RUN_ALL_TESTS();
}

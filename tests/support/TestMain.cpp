#include <QApplication>
#include <gtest/gtest.h>

#include "FbLibrary.h"

int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    QApplication::setLayoutDirection(Qt::RightToLeft);
    FbLibrary::load();
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}

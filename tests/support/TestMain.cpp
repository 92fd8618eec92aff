#include <gtest/gtest.h>

#include "FbLibrary.h"
#include "TerminationSignals.h"
#include "TfmErrorDlg.h"
#include "ZelkafApplication.h"

int main(int argc, char** argv)
{
    // As the program does before any thread exists: SIGTERM and SIGINT are
    // taken by a thread of their own (tests send them with kill()).
    TerminationSignals::blockInAllThreads();
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    ZelkafApplication app(argc, argv);
    QApplication::setLayoutDirection(Qt::RightToLeft);
    FbLibrary::load();
    // The error dialog returns at once; tests read and press its controls.
    TfmErrorDlg::Mode = TfmErrorDlg::ShowMode::Open;
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}

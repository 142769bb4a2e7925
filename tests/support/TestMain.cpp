// One main for every test binary: a QApplication exists (offscreen unless a display is set on
// purpose) so that fonts, documents and widgets work. Tests of the layers without widgets get a
// QGuiApplication instead, so they link no Qt Widgets.
#include <gtest/gtest.h>

#if defined(HOARDWELL_TESTS_WITHOUT_WIDGETS)
#include <QGuiApplication>
using TTestApplication = QGuiApplication;
#else
#include <QApplication>
using TTestApplication = QApplication;
#endif

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) {
        qputenv("QT_QPA_PLATFORM", "offscreen");
    }
    TTestApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}

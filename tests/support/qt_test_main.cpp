// The main of the Qt widget tests: one QApplication for all of a program's tests,
// made before GoogleTest reads its options, so that Qt takes its own (-platform)
// out of the command line first. What a test program needs once the application
// is there, or before it goes (widgets must go first), it does in a
// ::testing::Environment of its own.
#include <gtest/gtest.h>

#include <QApplication>

int main(int argc, char** argv) {
    // Test discovery runs the program too, without the tests' environment.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}

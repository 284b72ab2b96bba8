// One QApplication for the whole window test program, made before the first test runs.
#include <QApplication>

#include <gtest/gtest.h>

#include <clocale>
#include <cstdlib>
#include <memory>

namespace {

class QtEnvironment : public ::testing::Environment {
public:
    // The platform is set before QApplication reads it, and the 0 keeps a value already in the
    // environment. The numeric locale comes last, because QApplication sets the locale from the
    // environment on Unix.
    void SetUp() override {
        ::setenv("QT_QPA_PLATFORM", "offscreen", 0);
        m_application = std::make_unique<QApplication>(m_argc, m_argv);
        QApplication::setQuitOnLastWindowClosed(false);
        std::setlocale(LC_NUMERIC, "C");
    }
    void TearDown() override { m_application.reset(); }

private:
    // QApplication keeps references to these, so they must live as long as it does.
    int m_argc = 1;
    char m_name[8] = "test_ui";
    char* m_argv[2] = {m_name, nullptr};
    std::unique_ptr<QApplication> m_application;
};

// GoogleTest takes ownership and deletes the object.
[[maybe_unused]] ::testing::Environment* const g_qtEnvironment =
    ::testing::AddGlobalTestEnvironment(new QtEnvironment);

} // namespace

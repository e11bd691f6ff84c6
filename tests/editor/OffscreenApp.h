#pragma once
// The one QApplication of a Qt test binary, made on first use on the
// offscreen platform (no display needed), and a way to let the events the
// last action queued run before looking at the result.

#include <QApplication>
#include <QCoreApplication>

namespace ptx::test {

inline QApplication& offscreenApp()
{
    static int argc = 1;
    static char name[] = "plektora_qt_tests";
    static char* argv[] = {name, nullptr};
    static QApplication* instance = [] {
        qputenv("QT_QPA_PLATFORM", "offscreen");
        return new QApplication(argc, argv);
    }();
    return *instance;
}

inline void settle()
{
    for (int i = 0; i < 5; ++i)
        QCoreApplication::processEvents();
}

} // namespace ptx::test

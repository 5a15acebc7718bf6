#pragma once
// What the window tests share: the application object on the offscreen platform, and answering the
// next modal window from inside its event loop.

#include "application.h"

#include <QApplication>
#include <QTimer>
#include <QWidget>
#include <functional>
#include <gtest/gtest.h>
#include <memory>

namespace ruvo::test {

class GuiEnvironment : public ::testing::Environment {
public:
    void SetUp() override {
        if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
            qputenv("QT_QPA_PLATFORM", "offscreen");
        static int argc = 1;
        static char name[] = "ruvo-gui-test";
        static char* argv[] = {name, nullptr};
        app_ = std::make_unique<TApplication>(argc, argv);
    }
    void TearDown() override { app_.reset(); }

private:
    std::unique_ptr<TApplication> app_;
};

inline TApplication* App() { return static_cast<TApplication*>(QCoreApplication::instance()); }

// Runs `answer` on the next modal window once it shows (checked every 10 ms, for at most 5 s).
inline void AnswerNextModal(std::function<void(QWidget*)> answer) {
    auto* timer = new QTimer;
    timer->setInterval(10);
    auto tries = std::make_shared<int>(0);
    QObject::connect(timer, &QTimer::timeout, [timer, answer, tries] {
        QWidget* w = QApplication::activeModalWidget();
        const bool found = w && w->isVisible();
        if (found || ++*tries > 500) {
            timer->stop();
            timer->deleteLater();
        }
        if (found) {
            const auto run = answer;
            run(w);
        }
    });
    timer->start();
}

} // namespace ruvo::test

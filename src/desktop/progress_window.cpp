/*
 * Keeps one progress window for the whole program and drives it through free functions.
 * ShowProgress creates or reuses it, the title and step functions change it, and HideProgress
 * destroys it. Long operations block the event loop, so these calls process pending events
 * themselves to keep the window painted and its timer running.
 */
#include "progress_window.h"

#include <QCoreApplication>
#include <algorithm>
#include <QLabel>
#include <QProgressBar>
#include <QTimer>
#include <QVBoxLayout>

namespace ruvo {
namespace {

QPointer<QWidget> g_owner;
// The QPointer turns null when the window is deleted, whether by HideProgress or along with its
// owner, so the functions below can test it.
QPointer<TfrmProgress> g_window;

// User input is held back and delivered later, so a click cannot start another action in the
// middle of the running one.
void LetMessagesRun() { QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents); }

} // namespace

TfrmProgress::TfrmProgress(QWidget* owner) : QWidget(owner, Qt::Tool | Qt::FramelessWindowHint) {
    setObjectName(QStringLiteral("frmProgress"));
    setAttribute(Qt::WA_DeleteOnClose, false);
    lblTitle = new QLabel(this);
    lblTitle->setObjectName(QStringLiteral("lblTitle"));
    auto* wait = new QLabel(QStringLiteral("请稍候...."), this);
    wait->setObjectName(QStringLiteral("lblWait"));
    bar = new QProgressBar(this);
    bar->setObjectName(QStringLiteral("bar"));
    bar->setTextVisible(false);
    bar->setRange(0, 100);
    bar->setValue(0);
    timer = new QTimer(this);
    timer->setInterval(500);
    connect(timer, &QTimer::timeout, this, [this] { Step(5); });
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(lblTitle);
    layout->addWidget(wait);
    layout->addWidget(bar);
    setStyleSheet(QStringLiteral("TfrmProgress { border: 1px solid #6b8fb5; background: #f4f8fc; }"));
    setAttribute(Qt::WA_StyledBackground, true);
    resize(360, 110);
}

void TfrmProgress::SetTitle(const QString& title) { lblTitle->setText(title); }

// A range of 0 to 0 would switch QProgressBar to its endless busy display, so a maximum of zero or
// less becomes 1.
void TfrmProgress::SetMaximum(int max) { bar->setRange(0, max > 0 ? max : 1); }

void TfrmProgress::Step(int n) {
    const int next = bar->value() + n;
    // The bar stops at the maximum before it wraps: with maximum 100, a step of 10 from 95 shows
    // 100 and the next step shows 0.
    bar->setValue(bar->value() >= bar->maximum() ? 0 : std::min(next, bar->maximum()));
}

void TfrmProgress::Start() {
    if (QWidget* owner = parentWidget())
        move(owner->mapToGlobal(owner->rect().center()) - rect().center());
    show();
    raise();
    timer->start();
}

void SetProgressOwner(QWidget* owner) { g_owner = owner; }

void ShowProgress(const QString& title, int max) {
    if (!g_window)
        g_window = new TfrmProgress(g_owner);
    g_window->SetTitle(title);
    g_window->SetMaximum(max);
    g_window->Start();
    LetMessagesRun();
}

void SetProgressTitle(const QString& text) {
    if (!g_window)
        return;
    g_window->SetTitle(text);
    g_window->repaint();
    LetMessagesRun();
}

void StepProgress(int n) {
    if (!g_window)
        return;
    g_window->Step(n);
    g_window->repaint();
    LetMessagesRun();
}

void HideProgress() {
    if (!g_window)
        return;
    // Stopping and hiding come before the delete, which also resets g_window to null.
    g_window->timer->stop();
    g_window->hide();
    delete g_window.data();
}

TfrmProgress* ProgressWindow() { return g_window.data(); }

} // namespace ruvo

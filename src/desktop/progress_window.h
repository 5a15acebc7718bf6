#pragma once
// The shared progress window of long operations: a title, "请稍候....", a bar that moves on by
// itself every half second, and functions that do nothing while no window exists.

#include <QPointer>
#include <QWidget>

class QLabel;
class QProgressBar;
class QTimer;

namespace ruvo {

class TfrmProgress : public QWidget {
    Q_OBJECT
public:
    explicit TfrmProgress(QWidget* owner);
    void SetTitle(const QString& title);
    void SetMaximum(int max);
    // Advances the bar by `n`, back to 0 once it has reached the maximum.
    void Step(int n);
    void Start();
    QLabel* lblTitle = nullptr;
    QProgressBar* bar = nullptr;
    QTimer* timer = nullptr;
};

// The window the next ShowProgress centres on.
void SetProgressOwner(QWidget* owner);
void ShowProgress(const QString& title, int max);
void SetProgressTitle(const QString& text);
void StepProgress(int n);
void HideProgress();
// The window while it exists, else null.
TfrmProgress* ProgressWindow();

} // namespace ruvo

#pragma once
// The packing window: packs a tender or bid file on a worker thread while it waits modally and shows
// the worker's progress.

#include <QDialog>
#include <QPointer>
#include <QStringList>

class QProgressBar;
class QThread;

namespace ruvo {

class TFrmFile : public QDialog {
    Q_OBJECT
public:
    TFrmFile(QStringList files, QString target, QString password, QWidget* parent = nullptr);
    ~TFrmFile() override;
    // The failure text of the worker ("压缩失败！失败原因：…"); empty after success.
    const QString& FailureText() const { return failure_; }
    QProgressBar* bar = nullptr;

protected:
    void showEvent(QShowEvent* event) override;
    void reject() override;

private:
    void Start();
    QStringList files_;
    QString target_;
    QString password_;
    QString failure_;
    bool started_ = false;
    bool running_ = false;
    QPointer<QThread> thread_;
};

// Packs `files` into `target` with the window over `parent`; true when it closed with OK.
bool PackFiles(const QStringList& files, const QString& target, const QString& password, QWidget* parent,
               QString* failure = nullptr);

} // namespace ruvo

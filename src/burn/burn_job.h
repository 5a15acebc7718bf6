#pragma once
// A burn or a disc inspection on a worker thread, for a window that must stay responsive: log lines,
// progress and the end arrive as queued signals on the thread that owns the job. The run can be
// cancelled until its write starts; a write that started runs to its end.

#include "cd_burner.h"

#include <QObject>
#include <QThread>
#include <atomic>
#include <memory>

namespace ruvo {

class TBurnJob : public QObject {
    Q_OBJECT
public:
    explicit TBurnJob(QObject* parent = nullptr);
    ~TBurnJob() override; // waits for a running worker

    bool Running() const;
    // Starts a burn; false while another run is going.
    bool StartBurn(const TBurnRequest& request);
    // Starts looking at the disc in a drive; false while another run is going.
    bool StartInspect(const QString& address, int readyTimeoutMs = 5000);
    // Asks the burn to stop before it writes; true when the write has not started yet.
    bool Cancel();
    bool Writing() const { return writing_; }
    const TBurnResult& Result() const { return result_; }

Q_SIGNALS:
    void Log(const QString& line);
    void Progress(qint64 position, qint64 maximum);
    void WriteStarted();
    void Finished(const ruvo::TBurnResult& result);
    void Inspected(const ruvo::TDiscInfo& info);

private:
    bool Launch(std::function<void()> work);

    std::unique_ptr<QThread> thread_;
    std::atomic<bool> cancel_{false};
    std::atomic<bool> writing_{false};
    TBurnResult result_;
};

} // namespace ruvo

Q_DECLARE_METATYPE(ruvo::TBurnResult)
Q_DECLARE_METATYPE(ruvo::TDiscInfo)

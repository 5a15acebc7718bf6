#pragma once
// Packing and unpacking on a worker thread: the job reports progress, completion and failure as
// signals, which reach the window through queued connections. The job never shows a message itself.

#include "packages.h"

#include <QObject>
#include <QString>
#include <QStringList>
#include <functional>
#include <memory>

class QThread;

namespace ruvo {

inline constexpr int kCompressMode = 1;
inline constexpr int kDecompressMode = 2;

// One zip job with the callbacks of its outcome.
struct TCompressData {
    QStringList Files;   // compress: the files, each stored under its file name alone
    QString ArchiveName; // the tender or bid file, or the archive to unpack
    QString Password;
    QString DestFolder;  // decompress: where the entries go (relative paths, folders recreated)
    QString LastError;

    std::function<void(const QString& message)> OnFailure;
    std::function<void(int percent)> OnFilePercentDone;
    std::function<void()> OnZipComplete;
    std::function<void()> OnUnzipComplete;

    // Packs Files into ArchiveName (see PackFiles: an existing file is kept until the new one is whole).
    bool Compress();
    // Unpacks ArchiveName into DestFolder, overwriting.
    bool Decompress();
};

// "压缩失败！失败原因：…" / "解压失败！失败原因：…", with the trailing blank the window shows.
QString CompressFailureText(int mode, const QString& message);

class TCompressJob : public QObject {
    Q_OBJECT
public:
    TCompressJob(TCompressData data, int mode, QObject* parent = nullptr);
    int Mode() const { return mode_; }
    const TCompressData& Data() const { return data_; }

public Q_SLOTS:
    void Run();

Q_SIGNALS:
    void progress(int mode, int percent);
    void finished(int mode);
    void failed(int mode, const QString& message);

private:
    TCompressData data_;
    int mode_;
};

// Runs the job on a thread of its own; the job and the thread are deleted when it has run. Connect to
// the job's signals before calling this.
QThread* StartCompressThread(std::unique_ptr<TCompressJob> job);

} // namespace ruvo

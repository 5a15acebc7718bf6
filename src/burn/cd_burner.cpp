#include "cd_burner.h"

#include "burn_drives.h"
#include "burn_layout.h"
#include "burn_library.h"
#include "disc_image.h"
#include "disc_libraries.h"

#include <QDeadlineTimer>
#include <QFile>
#include <QFileInfo>
#include <cstdlib>
#include <thread>

namespace ruvo {
namespace {

// A pseudo-drive's file (like a rewritable disc) carries its sessions the way growisofs lays them out:
// the first 64 KiB hold only the volume descriptors of the newest session, which are rewritten after
// each session; the sessions themselves start at block 32 and on 32-block boundaries.
constexpr int kAreaBlocks = 32;
constexpr qint64 kBlock = 2048;
// libburn's "A drive operation is still going on": the worker thread of a write that ended a moment ago
// has not gone yet.
constexpr int kDriveStillBusy = 0x00020102;
// libburn's "Burn run failed", the last word of a failed write's worker, half a second after the drive
// went idle; only then is the drive free for another write.
constexpr int kBurnRunFailed = 0x0002010b;

void Pause() { std::this_thread::sleep_for(std::chrono::milliseconds(50)); }

// Drive roles of libburn: 1 a recorder, 2 a random-access file, 3 a write-only stream, 4 a read-only file.
enum { kRecorder = 1, kFile = 2, kStream = 3, kReadOnly = 4 };

// Reads a disc's blocks through the grabbed drive, for taking over the tree of its last session.
IsoDataSource* NewDriveSource(burn::burn_drive* drive) {
    auto* src = static_cast<IsoDataSource*>(std::calloc(1, sizeof(IsoDataSource))); // libisofs frees it
    if (!src)
        return nullptr;
    src->refcount = 1;
    src->open = [](IsoDataSource*) { return 1; };
    src->close = [](IsoDataSource*) { return 1; };
    src->read_block = [](IsoDataSource* s, uint32_t lba, uint8_t* buffer) {
        off_t count = 0;
        const int rc = burn::burn_read_data(static_cast<burn::burn_drive*>(s->data), static_cast<off_t>(lba) * kBlock,
                                            reinterpret_cast<char*>(buffer), kBlock, &count, 2);
        return rc > 0 && count == kBlock ? 1 : static_cast<int>(ISO_DATA_SOURCE_FAILURE);
    };
    src->free_data = [](IsoDataSource*) {};
    src->data = drive;
    return src;
}

// What a pseudo-drive file holds: nothing, sessions laid out as above, or something else.
struct TFileDisc {
    TDiscState state = TDiscState::Undetermined;
    int nextSession = kAreaBlocks;
};

TFileDisc InspectFileDisc(const QString& path) {
    TFileDisc disc;
    QFile file(path);
    if (!file.exists() || file.size() == 0) {
        disc.state = TDiscState::Empty;
        return disc;
    }
    if (!file.open(QIODevice::ReadOnly))
        return disc;
    const QByteArray head = file.read(17 * kBlock);
    const qint64 blocks = IsoVolumeBlocks(head);
    const qint64 root = IsoRootBlock(head);
    // An image written from block 0 by another program keeps its own tree inside the first 64 KiB, which
    // a further session would overwrite: it cannot take one.
    if (blocks <= 0 || root < kAreaBlocks)
        return disc;
    const qint64 used = std::max(blocks, (file.size() + kBlock - 1) / kBlock);
    const qint64 next = (used + kAreaBlocks - 1) / kAreaBlocks * kAreaBlocks;
    if (next > 0x7fffffff / kBlock)
        return disc;
    disc.state = TDiscState::Incomplete;
    disc.nextSession = static_cast<int>(next);
    return disc;
}

// A drive grabbed for one run; released (and ejected when asked) at the end.
class TGrabbedDrive {
public:
    ~TGrabbedDrive() {
        if (drive_)
            burn::burn_drive_release(drive_, eject_ ? 1 : 0);
        if (infos_)
            burn::burn_drive_info_free(infos_);
    }

    bool Grab(const QString& address, QString* error) {
        const QString problem = DriveAddressProblem(address);
        if (!problem.isEmpty()) {
            *error = problem;
            return false;
        }
        address_ = address;
        QByteArray adr = QFile::encodeName(address);
        if (burn::burn_drive_scan_and_grab(&infos_, adr.data(), 1) != 1 || !infos_) {
            infos_ = nullptr;
            *error = QStringLiteral("无法打开刻录机“%1”").arg(address);
            return false;
        }
        drive_ = infos_[0].drive;
        role_ = burn::burn_drive_get_drive_role(drive_);
        return true;
    }

    burn::burn_drive* Drive() const { return drive_; }
    int Role() const { return role_; }
    void EjectOnRelease(bool eject) { eject_ = eject; }

    // Waits up to `timeoutMs` for the drive to tell what is in it; false when no disc is there.
    bool TestUnitReady(int timeoutMs) {
        QDeadlineTimer deadline(timeoutMs);
        burn::burn_disc_status s = burn::burn_disc_get_status(drive_);
        while (s == burn::BURN_DISC_UNREADY && !deadline.hasExpired()) {
            Pause();
            s = burn::burn_disc_get_status(drive_);
        }
        status_ = s;
        return s != burn::BURN_DISC_UNREADY && s != burn::BURN_DISC_EMPTY;
    }

    // The state after TestUnitReady, with where a new session goes.
    TDiscState State(int* startBlock, int* lastSession) {
        *startBlock = 0;
        *lastSession = 0;
        if (role_ == kFile) {
            const TFileDisc disc = InspectFileDisc(address_.mid(6));
            *startBlock = disc.nextSession;
            return disc.state;
        }
        switch (status_) {
        case burn::BURN_DISC_BLANK:
            return TDiscState::Empty;
        case burn::BURN_DISC_APPENDABLE: {
            burn::burn_write_opts* opts = burn::burn_write_opts_new(drive_);
            int lba = 0, nwa = 0;
            const bool known = burn::burn_disc_track_lba_nwa(drive_, opts, 0, &lba, &nwa) > 0 &&
                               burn::burn_disc_get_msc1(drive_, lastSession) > 0;
            burn::burn_write_opts_free(opts);
            *startBlock = nwa;
            return known ? TDiscState::Incomplete : TDiscState::Undetermined;
        }
        case burn::BURN_DISC_FULL:
            return TDiscState::Complete;
        default:
            return TDiscState::Undetermined;
        }
    }

    QString Medium() const {
        int profile = 0;
        char name[80] = {};
        if (burn::burn_disc_get_profile(drive_, &profile, name) <= 0)
            return {};
        return QString::fromLatin1(name).trimmed();
    }

private:
    burn::burn_drive_info* infos_ = nullptr;
    burn::burn_drive* drive_ = nullptr;
    QString address_;
    int role_ = 0;
    bool eject_ = false;
    burn::burn_disc_status status_ = burn::BURN_DISC_UNREADY;
};

// One disc of one session of one data track, freed with the run.
class TBurnDiscLayout {
public:
    explicit TBurnDiscLayout(burn::burn_source* source) {
        disc_ = burn::burn_disc_create();
        session_ = burn::burn_session_create();
        burn::burn_disc_add_session(disc_, session_, BURN_POS_END);
        track_ = burn::burn_track_create();
        burn::burn_track_define_data(track_, 0, 0, 1, BURN_MODE1);
        burn::burn_track_set_source(track_, source);
        burn::burn_session_add_track(session_, track_, BURN_POS_END);
    }
    ~TBurnDiscLayout() {
        burn::burn_track_free(track_);
        burn::burn_session_free(session_);
        burn::burn_disc_free(disc_);
    }
    burn::burn_disc* Disc() const { return disc_; }

private:
    burn::burn_disc* disc_ = nullptr;
    burn::burn_session* session_ = nullptr;
    burn::burn_track* track_ = nullptr;
};

struct TWriteOpts {
    explicit TWriteOpts(burn::burn_drive* d) : opts(burn::burn_write_opts_new(d)) {}
    ~TWriteOpts() { burn::burn_write_opts_free(opts); }
    burn::burn_write_opts* opts;
};

struct TSourceHolder {
    burn::burn_source* source = nullptr;
    ~TSourceHolder() {
        if (source)
            burn::burn_source_free(source);
    }
};

class TRun {
public:
    TRun(const TBurnRequest& request, const TBurnCallbacks& callbacks) : req_(request), cb_(callbacks) {}

    TBurnResult Go();

private:
    void Log(const QString& line) const {
        if (cb_.log)
            cb_.log(line);
    }
    void Debug(const QString& text) const { Log(BurnDebugLine(text)); }
    void Progress(qint64 position, qint64 maximum) const {
        if (cb_.progress)
            cb_.progress(position, maximum);
    }
    // Passes the libraries' messages on to the log; the errors among them are also kept for the result.
    // True when libburn refused to start a write because the worker of an earlier one is still ending.
    bool Drain() {
        bool busy = false;
        for (const TBurnLibraryMessage& m : TakeBurnMessages()) {
            if (m.code == kDriveStillBusy) {
                busy = true;
                continue;
            }
            if (m.code == kBurnRunFailed)
                runFailedSeen_ = true;
            Debug(m.text);
            if (m.IsError())
                errors_ << m.text;
        }
        return busy;
    }
    TBurnResult Fail(TBurnOutcome outcome, const QString& message) {
        Drain();
        TBurnResult r;
        r.outcome = outcome;
        r.message = message;
        return r;
    }

    const TBurnRequest& req_;
    const TBurnCallbacks& cb_;
    QStringList errors_;
    bool runFailedSeen_ = false;
};

TBurnResult TRun::Go() {
    const TBurnSettings& s = req_.settings;
    QString error;
    if (!StartBurnLibrary(&error))
        return Fail(TBurnOutcome::NoDrive, QStringLiteral("刻录机初始化失败！") + error);
    auto lock = LockBurnLibrary();
    TakeBurnMessages(); // what earlier runs left behind
    if (req_.drive.trimmed().isEmpty()) {
        Debug(QStringLiteral(">>> 请选择刻录机！"));
        return Fail(TBurnOutcome::NoDrive, QStringLiteral("请选择刻录机！"));
    }
    TGrabbedDrive drive;
    if (!drive.Grab(req_.drive, &error))
        return Fail(TBurnOutcome::NoDrive, error);
    if (!drive.TestUnitReady(s.readyTimeoutMs)) {
        Debug(QStringLiteral(">>> 请插入光盘！"));
        return Fail(TBurnOutcome::NoDisc, QStringLiteral("请插入光盘！"));
    }
    int startBlock = 0;
    int lastSession = 0;
    TDiscState state = TDiscState::Empty;
    if (!drive.TestUnitReady(s.readyTimeoutMs))
        Debug(QStringLiteral("获取光盘信息错误！")); // taken as an empty disc
    else
        state = drive.State(&startBlock, &lastSession);
    if (state == TDiscState::Undetermined || state == TDiscState::Complete)
        return Fail(TBurnOutcome::CannotAppend, QStringLiteral("刻录不成功：光盘不能追加文件"));

    Progress(0, 100);
    Log(QStringLiteral("开始刻录....."));
    Log(QStringLiteral("正在进行刻录基本设置....."));
    Log(QStringLiteral("设定写入速度为：%1").arg(s.writeSpeed));
    Log(QStringLiteral("写入光盘名称:") + req_.label);
    Log(QStringLiteral("正在添加文件....."));
    TBurnLayout layout;
    if (!req_.sourceFolder.isEmpty())
        layout.AddFolder(QStringLiteral("/"), req_.sourceFolder, QStringLiteral("*.*"));
    for (const QString& f : req_.files) {
        if (!layout.AddFile(QStringLiteral("/"), f))
            return Fail(TBurnOutcome::FileProblem, QStringLiteral("刻录文件“%1”不存在或无法读取，刻录未开始").arg(f));
    }
    Progress(25, 100);
    Debug(QStringLiteral("添加文件！"));
    if (layout.FolderCount() == 0 && layout.FileCount() == 0) {
        Debug(QStringLiteral("未发现刻录文件"));
        return Fail(TBurnOutcome::NoFiles, QStringLiteral("未发现刻录文件"));
    }
    if (cb_.stage)
        cb_.stage(TBurnStage::LayoutReady);

    // The image: the earlier sessions' tree when the disc has one, then the new files.
    TDiscImage image;
    const bool append = state == TDiscState::Incomplete;
    if (append) {
        IsoDataSource* source = NewDriveSource(drive.Drive());
        if (!source || !image.ImportSession(source, lastSession, &error))
            return Fail(TBurnOutcome::CannotAppend, QStringLiteral("刻录不成功：光盘不能追加文件（%1）").arg(error));
    } else if (drive.Role() != kFile) {
        startBlock = 0;
    }
    if (!image.AddLayout(layout, &error))
        return Fail(TBurnOutcome::FileProblem, error);
    QByteArray area;
    const bool ownArea = drive.Role() == kFile;
    TSourceHolder stream;
    stream.source = ToBurnSource(image.CreateStream(req_.label, startBlock, ownArea ? &area : nullptr, &error));
    if (!stream.source)
        return Fail(TBurnOutcome::FileProblem, error);
    const qint64 bytes = stream.source->get_size(stream.source);
    TBurnResult result;
    result.sectors = (bytes + kBlock - 1) / kBlock;
    result.startBlock = startBlock;
    Progress(30, 100);

    TWriteOpts opts(drive.Drive());
    burn::burn_write_opts_set_perform_opc(opts.opts, s.performOPC ? 1 : 0);
    burn::burn_write_opts_set_underrun_proof(opts.opts, s.underrunProtection ? 1 : 0);
    burn::burn_write_opts_set_simulate(opts.opts, s.testWrite ? 1 : 0);
    // Only a recorder's disc carries sessions of its own; a file keeps them as laid out above.
    burn::burn_write_opts_set_multi(opts.opts, drive.Role() == kRecorder && !s.finalizeDisc ? 1 : 0);
    if (drive.Role() == kFile)
        burn::burn_write_opts_set_start_byte(opts.opts, static_cast<off_t>(startBlock) * kBlock);
    burn::burn_drive_set_speed(drive.Drive(), 0, s.writeSpeed);
    TBurnDiscLayout disc(stream.source);
    char reasons[BURN_REASONS_LEN] = {};
    if (burn::burn_write_opts_auto_write_type(opts.opts, disc.Disc(), reasons, 0) == burn::BURN_WRITE_NONE)
        return Fail(TBurnOutcome::CannotAppend,
                    QStringLiteral("刻录不成功：光盘不能追加文件（%1）").arg(QString::fromLocal8Bit(reasons).trimmed()));
    const off_t room = burn::burn_disc_available_space(drive.Drive(), opts.opts);
    if (room > 0 && bytes > room)
        return Fail(TBurnOutcome::NoSpace, QStringLiteral("刻录不成功：光盘空间不足（需要 %1 KB，可用 %2 KB）")
                                               .arg((bytes + 1023) / 1024)
                                               .arg(static_cast<qint64>(room) / 1024));
    if (cb_.cancelled && cb_.cancelled())
        return Fail(TBurnOutcome::Cancelled, QStringLiteral("刻录已取消，光盘未写入"));
    // The files are read while the image streams out: one gone since the layout was made would leave a
    // hole in the image.
    for (const TBurnEntry& e : layout.Entries()) {
        if (!e.isFolder && !QFileInfo(e.sourcePath).isFile())
            return Fail(TBurnOutcome::FileProblem, QStringLiteral("刻录文件“%1”已不存在，刻录未开始").arg(e.sourcePath));
    }

    if (cb_.stage)
        cb_.stage(TBurnStage::Writing);
    Drain();
    errors_.clear();
    bool finalizing = false;
    // A write refused because an earlier write's worker is still ending starts again once it is gone.
    for (QDeadlineTimer settle(10000);;) {
        burn::burn_disc_write(opts.opts, disc.Disc());
        bool busy = false;
        for (;;) {
            burn::burn_progress p {};
            const burn::burn_drive_status status = burn::burn_drive_get_status(drive.Drive(), &p);
            if (status == burn::BURN_DRIVE_IDLE)
                break;
            if (status == burn::BURN_DRIVE_WRITING && p.sectors > 0)
                Progress(p.sector, p.sectors);
            if (!finalizing &&
                (status == burn::BURN_DRIVE_CLOSING_TRACK || status == burn::BURN_DRIVE_CLOSING_SESSION)) {
                finalizing = true;
                Debug(QStringLiteral("寻找磁道！"));
            }
            busy = Drain() || busy;
            Pause();
        }
        busy = Drain() || busy;
        if (!busy || settle.hasExpired())
            break;
        Pause();
    }
    const bool wroteWell = burn::burn_drive_wrote_well(drive.Drive()) > 0;
    if (!wroteWell) {
        // Wait for the failed write's worker to end, so that the drive can be written again at once.
        for (QDeadlineTimer end(5000); !runFailedSeen_ && !end.hasExpired(); Pause())
            Drain();
    }
    bool ok = wroteWell && errors_.isEmpty();
    if (ok && ownArea) {
        // Only now does the file point at the new session: a session that failed leaves the earlier ones
        // as they were.
        ok = burn::burn_random_access_write(drive.Drive(), 0, area.data(), area.size(), 1) > 0;
        Drain();
    }
    if (!ok) {
        result.outcome = TBurnOutcome::WriteFailed;
        result.message = QStringLiteral("无法写入文件！");
        if (!errors_.isEmpty())
            result.message += QLatin1Char('\n') + errors_.join(QLatin1Char('\n'));
        return result;
    }
    Progress(result.sectors, result.sectors);
    drive.EjectOnRelease(s.ejectAfterWrite);
    result.outcome = TBurnOutcome::Written;
    return result;
}

} // namespace

QString BurnDebugLine(const QString& text) { return QStringLiteral("刻录进度>>>") + text; }

TBurnResult BurnDisc(const TBurnRequest& request, const TBurnCallbacks& callbacks) {
    TRun run(request, callbacks);
    return run.Go();
}

TDiscInfo InspectDisc(const QString& address, int readyTimeoutMs) {
    TDiscInfo info;
    QString error;
    if (!StartBurnLibrary(&error)) {
        info.message = QStringLiteral("刻录机初始化失败！") + error;
        return info;
    }
    auto lock = LockBurnLibrary();
    TGrabbedDrive drive;
    if (!drive.Grab(address, &error)) {
        info.message = error;
        TakeBurnMessages();
        return info;
    }
    info.driveOpened = true;
    info.ready = drive.TestUnitReady(readyTimeoutMs);
    if (info.ready) {
        int startBlock = 0, lastSession = 0;
        info.state = drive.State(&startBlock, &lastSession);
        info.medium = drive.Medium();
        TWriteOpts opts(drive.Drive());
        if (info.state == TDiscState::Empty || info.state == TDiscState::Incomplete)
            info.freeBytes = burn::burn_disc_available_space(drive.Drive(), opts.opts);
    }
    TakeBurnMessages();
    return info;
}

bool EjectDisc(const QString& address, QString* error) {
    QString why;
    if (!StartBurnLibrary(&why)) {
        if (error)
            *error = QStringLiteral("刻录机初始化失败！") + why;
        return false;
    }
    auto lock = LockBurnLibrary();
    TGrabbedDrive drive;
    const bool opened = drive.Grab(address, &why);
    if (opened)
        drive.EjectOnRelease(true);
    else if (error)
        *error = why;
    TakeBurnMessages();
    return opened;
}

QString DiscStateCaption(const TDiscInfo& info) {
    if (!info.driveOpened)
        return info.message.isEmpty() ? QStringLiteral("无法打开刻录机") : info.message;
    if (!info.ready)
        return QStringLiteral("没有光盘");
    switch (info.state) {
    case TDiscState::Empty:
        return QStringLiteral("空白光盘");
    case TDiscState::Incomplete:
        return QStringLiteral("可追加的光盘");
    case TDiscState::Complete:
        return QStringLiteral("已关闭或已满的光盘");
    case TDiscState::Other:
        return QStringLiteral("其他光盘");
    case TDiscState::Undetermined:
        break;
    }
    return QStringLiteral("无法判断光盘状态");
}

} // namespace ruvo

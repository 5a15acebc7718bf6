// The project file reader on arbitrary bytes: the basic information, the other-specialty items and
// the single-project list. What loads must save and read back unchanged.

#include "sprj_data.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <cstdlib>
#include <cstring>

using namespace ruvo;

namespace {

struct Host : ISPrjHost {
    QString folder;
    QString ProjectDisplayName() override { return QStringLiteral("工程"); }
    QString WorkingFolder() override { return folder; }
};

bool SameRows(const TDataList& a, const TDataList& b) {
    if (a.Count() != b.Count())
        return false;
    for (int i = 0; i < a.Count(); ++i)
        if (std::memcmp(a.Items(i)->Data(), b.Items(i)->Data(), a.Type().size) != 0)
            return false;
    return true;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static QTemporaryDir dir;
    Host host;
    host.folder = dir.path() + QStringLiteral("/");
    const QString path = dir.filePath(QStringLiteral("ATemp.xml"));
    {
        QFile f(path);
        if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate))
            return 0;
        f.write(reinterpret_cast<const char*>(data), static_cast<qint64>(size));
    }
    try {
        TRVXmlDataBase db(path);
        db.LoadXml();
        // Single projects: only a few, so that a crafted list cannot fill the disk.
        TSPrjList list = ReadSingleProjects(path, &host);
        for (const auto& p : list)
            if (!p->FilePath().startsWith(host.folder) || p->FilePath().mid(host.folder.size()).contains(u'/'))
                std::abort();
        db.SaveAll();
        TRVXmlDataBase back(path);
        back.LoadXml();
        if (!SameRows(db.JBXX(), back.JBXX()) || !SameRows(db.QTZYXM(), back.QTZYXM()))
            std::abort();
    } catch (const std::exception&) {
        // Refused input: a message, never a crash.
    }
    for (const QString& f : QDir(dir.path()).entryList(QDir::Files))
        QFile::remove(dir.filePath(f));
    return 0;
}

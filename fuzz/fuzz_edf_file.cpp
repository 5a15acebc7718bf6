// EDF tender files on arbitrary bytes: open, read the parameters, write the streams and read the
// summary back as the intake does.

#include "edf_file.h"
#include "program_folder.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <cstdlib>

using namespace ruvo;

// Saves the input as a tender file in a temporary directory that lasts for the whole process, then
// opens it and pulls out its parameters and streams. An input that does not open ends the run
// normally; only an unexpected extraction result aborts.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static QTemporaryDir root;
    SetProgramFolderForTests(root.path());
    const QString path = root.filePath(QStringLiteral("t.招标文件"));
    {
        // The block closes the file, so all bytes are flushed before Open reads the path.
        QFile f(path);
        if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate))
            return 0;
        f.write(reinterpret_cast<const char*>(data), static_cast<qint64>(size));
    }
    const QString folder = ProjectsFolder() + QStringLiteral("投标文件/");
    {
        // Scoped so that edf is destroyed before the folder is removed.
        TBaseZbFile edf;
        if (edf.Open(path)) {
            edf.DocumentIdentifier();
            edf.DocumentVersion();
            edf.DocumentAdditionalVersion();
            const QString summary = folder + QStringLiteral("项目信息.xml");
            const QString written = edf.ExtractStream(QStringLiteral("summary"), summary);
            // Extraction must return the requested path or the failure text; any other string is a
            // finding.
            if (written != summary && written != QStringLiteral("读取失败"))
                std::abort();
            edf.ExtractStream(QStringLiteral("BUSINESS_RD"), folder + QStringLiteral("t.RD"));
            edf.ProjectNameFromSummary();
        }
    }
    // The directory outlives this call, so extracted files would otherwise carry over into the
    // next input.
    QDir(folder).removeRecursively();
    return 0;
}

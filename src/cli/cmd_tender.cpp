// make-edf and make-packed-tender: received tender files as tendering platforms deliver them.

#include "scratch_files.h"
#include "cli.h"
#include "edf_file.h"
#include "error.h"
#include "packed_tender.h"
#include "tender_descriptors.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

namespace ruvo::cli {

namespace {

// "Token=Value" of a repeated option.
QPair<QString, QString> Pair(const QString& option, const QString& text) {
    // Splits at the first equals sign, so "Name=a=b" gives Name and "a=b". A missing sign or an
    // empty name is refused; an empty value is allowed, and neither part is trimmed.
    const qsizetype eq = text.indexOf(u'=');
    if (eq <= 0)
        throw UsageError{QStringLiteral("选项 --%1 的参数应为 名称=值：%2").arg(option, text)};
    return {text.left(eq), text.mid(eq + 1)};
}

// An option given with an empty value counts as missing.
QString Required(const Args& a, const QString& name) {
    const QString v = a.Option(name);
    if (v.isEmpty())
        throw UsageError{QStringLiteral("缺少选项 --%1").arg(name)};
    return v;
}

// Collects two maps for MakeEdf, parameters by token and streams by name, where a stream's value
// is the file's path and not its content.
int MakeEdfCommand(const QStringList& argv) {
    const Args a = ParseArgs(argv, {QStringLiteral("o"), QStringLiteral("summary"), QStringLiteral("rd"),
                                    QStringLiteral("param"), QStringLiteral("stream")},
                             {});
    if (!a.positional.isEmpty())
        throw UsageError{QStringLiteral("多余的参数 %1").arg(a.positional.front())};
    const QString out = Required(a, QStringLiteral("o"));
    QMap<QString, QString> params;
    for (const QString& p : a.Options(QStringLiteral("param"))) {
        const auto [token, value] = Pair(QStringLiteral("param"), p);
        // Inserting replaces an earlier entry, so a repeated token keeps its last value. The same
        // holds for stream names below.
        params.insert(token, value);
    }
    QMap<QString, QString> streams;
    for (const QString& s : a.Options(QStringLiteral("stream"))) {
        const auto [name, file] = Pair(QStringLiteral("stream"), s);
        streams.insert(name, file);
    }
    // --summary and --rd are short forms for two fixed stream names. They are inserted after the
    // --stream entries and so override one of the same name.
    if (a.options.contains(QStringLiteral("summary")))
        streams.insert(QStringLiteral("summary"), a.Option(QStringLiteral("summary")));
    if (a.options.contains(QStringLiteral("rd")))
        streams.insert(QStringLiteral("BUSINESS_RD"), a.Option(QStringLiteral("rd")));
    MakeEdf(out, params, streams);
    return Ok;
}

// Takes a ready archive with --body, or zips a folder with --body-dir and optionally adds a
// description of the tender. Both ways end in the same MakePackedTender call.
int MakePackedTenderCommand(const QStringList& argv) {
    // This list serves twice: it extends the accepted options, and it tells whether a description
    // was asked for. A new descriptive option has to be added here and also be copied into the
    // configuration below.
    const QStringList described = {QStringLiteral("project-name"), QStringLiteral("project-code"),
                                   QStringLiteral("tenderer"),     QStringLiteral("id"),
                                   QStringLiteral("version-text"), QStringLiteral("rd")};
    const Args a = ParseArgs(argv,
                             QStringList{QStringLiteral("o"), QStringLiteral("body"), QStringLiteral("body-dir"),
                                         QStringLiteral("version"), QStringLiteral("text2"), QStringLiteral("text3")} +
                                 described,
                             {});
    if (!a.positional.isEmpty())
        throw UsageError{QStringLiteral("多余的参数 %1").arg(a.positional.front())};
    const QString out = Required(a, QStringLiteral("o"));
    const int version = a.IntOption(QStringLiteral("version"), 2);
    // The upper limit is what fits in 16 bits, 65535.
    if (version > 0xFFFF)
        throw UsageError{QStringLiteral("选项 --version 应在 0 到 65535 之间")};
    const bool body = a.options.contains(QStringLiteral("body"));
    const bool bodyDir = a.options.contains(QStringLiteral("body-dir"));
    // Equal means both or neither was given; exactly one is needed.
    if (body == bodyDir)
        throw UsageError{QStringLiteral("需要 --body 或 --body-dir 之一")};
    // Presence counts, not content: even an option with an empty value asks for a description.
    const bool describe = std::any_of(described.begin(), described.end(),
                                      [&](const QString& o) { return a.options.contains(o); });
    // A ready archive is passed on as it is, so these options would have no effect on it and are
    // refused instead of ignored.
    if (body && describe)
        throw UsageError{QStringLiteral("招标信息选项只能与 --body-dir 一起使用")};

    // Empty in the --body-dir case until the zipped folder's path replaces it below.
    QString archive = a.Option(QStringLiteral("body"));
    // Lives to the end of the function because MakePackedTender still reads the zip from it. Its
    // validity matters only when a folder is to be zipped, so it is tested there.
    QTemporaryDir scratch;
    const TScratchGuard listed(scratch.path());
    if (bodyDir) {
        if (!scratch.isValid())
            throw Error(QStringLiteral("无法创建临时文件夹"));
        QList<QPair<QString, QByteArray>> extra;
        // Without descriptive options the folder is zipped with no extra entries, and no
        // Configuration.xml is made for it.
        if (describe) {
            TTenderConfiguration c;
            c.projectName = a.Option(QStringLiteral("project-name"));
            c.projectCode = a.Option(QStringLiteral("project-code"));
            c.tenderer = a.Option(QStringLiteral("tenderer"));
            c.identifier = a.Option(QStringLiteral("id"));
            c.versionText = a.Option(QStringLiteral("version-text"));
            // The tender's project package travels in the body under its own file name.
            if (a.options.contains(QStringLiteral("rd"))) {
                const QString rd = a.Option(QStringLiteral("rd"));
                QFile f(rd);
                if (!f.open(QIODevice::ReadOnly))
                    throw Error(QStringLiteral("无法读取“%1”：%2").arg(rd, f.errorString()));
                // The configuration and the zip entry take the same bare name: --rd data/P1.RD
                // gives P1.RD in both. The name has to be set before MakeTenderConfiguration is
                // called below.
                c.packageName = QFileInfo(rd).fileName();
                extra.append({c.packageName, f.readAll()});
            }
            extra.append({QStringLiteral("Configuration.xml"), MakeTenderConfiguration(c)});
        }
        // The zip is written to the scratch folder rather than into the folder being packed, where
        // it could become part of its own input.
        archive = scratch.filePath(QStringLiteral("body.zip"));
        ZipFolder(a.Option(QStringLiteral("body-dir")), archive, extra);
    }
    MakePackedTender(archive, out, version, a.Option(QStringLiteral("text2")), a.Option(QStringLiteral("text3")));
    return Ok;
}

} // namespace

void AddTenderCommands(QList<Command>& commands) {
    commands.append({"make-edf", "make-edf -o FILE [--summary 项目信息.xml] [--rd PACKAGE.RD] [--param Token=Value ...] "
                                 "[--stream NAME=FILE ...]",
                     MakeEdfCommand});
    commands.append({"make-packed-tender",
                     "make-packed-tender -o FILE (--body ARCHIVE | --body-dir DIR [--project-name N] "
                     "[--project-code C] [--tenderer T] [--id ID] [--version-text V.A] [--rd PACKAGE.RD]) "
                     "[--version 1|2|N] [--text2 T] [--text3 T]",
                     MakePackedTenderCommand});
}

} // namespace ruvo::cli

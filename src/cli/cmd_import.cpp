// import, export-xml and encrypt: standard interface data in and out of a project.

#include "cli.h"
#include "cli_session.h"
#include "data_provider.h"
#include "error.h"
#include "import_xml.h"
#include "interface_crypto.h"
#include "interface_library.h"
#include "json_dump.h"
#include "program_folder.h"

#include <QFile>
#include <QFileInfo>
#include <QSaveFile>

namespace ruvo::cli {
namespace {

// The absolute path is returned, while the message shows the path as the user typed it. A folder
// is refused as well.
QString ExistingFile(const QString& path) {
    const QString full = QFileInfo(path).absoluteFilePath();
    if (!QFileInfo(full).isFile())
        throw Error(QStringLiteral("文件“%1”不存在").arg(path));
    return full;
}

int Import(const QStringList& argv) {
    const Args a = ParseArgs(
        argv, {QStringLiteral("o"), QStringLiteral("sprj"), QStringLiteral("role"), QStringLiteral("password")},
        {QStringLiteral("json")});
    if (a.positional.size() != 2)
        throw UsageError{QStringLiteral("需要工程文件和接口文件")};
    const QString out = a.Option(QStringLiteral("o"));
    if (out.isEmpty())
        throw UsageError{QStringLiteral("需要 -o 输出文件")};
    const QString project = ExistingFile(a.positional[0]);
    const QString file = ExistingFile(a.positional[1]);
    if (!QFileInfo::exists(TInterfaceLibrary::LibraryPath(ProgramFolder())))
        throw Error(QStringLiteral("程序目录中没有接口库 %1").arg(TInterfaceLibrary::LibraryPath(ProgramFolder())));

    CliInteraction ui;
    const auto session = OpenSingleProject(a, ui, project);
    // Success is said only once the result is saved.
    const bool imported = session->ImportInterfaceFile(file, false);
    const bool saved = imported && session->SaveAs(QFileInfo(out).absoluteFilePath());
    const bool isTender = session->Context().isTender;
    session->Close(false);
    if (!saved) {
        if (imported)
            Err(QStringLiteral("导入的结果未能保存，“%1”没有写出").arg(QFileInfo(out).absoluteFilePath()));
        return Refused;
    }
    ui.ShowInfo(QStringLiteral("导入成功!"), QStringLiteral("提示"));
    if (a.Flag(QStringLiteral("json")))
        Out(QStringLiteral("{\"file\": %1, \"role\": \"%2\", \"importMode\": %3}\n")
                .arg(QString::fromUtf8(JsonWriter::Quote(QFileInfo(out).absoluteFilePath())),
                     isTender ? QStringLiteral("tender") : QStringLiteral("bid"),
                     QString::fromUtf8(JsonWriter::Quote(TImportXML::ImportMode()))));
    else
        Out(QStringLiteral("已导入“%1”：%2\n").arg(QFileInfo(file).fileName(), QFileInfo(out).absoluteFilePath()));
    return Ok;
}

int ExportXml(const QStringList& argv) {
    const Args a = ParseArgs(
        argv, {QStringLiteral("o"), QStringLiteral("sprj"), QStringLiteral("role"), QStringLiteral("password")}, {});
    if (a.positional.size() != 1)
        throw UsageError{QStringLiteral("需要一个工程文件")};
    const QString out = a.Option(QStringLiteral("o"));
    if (out.isEmpty())
        throw UsageError{QStringLiteral("需要 -o 输出文件")};
    const QString project = ExistingFile(a.positional[0]);

    TInterfaceLibrary library(ProgramFolder());
    if (!library.Load())
        throw Error(QStringLiteral("无法加载接口库 %1").arg(TInterfaceLibrary::LibraryPath(ProgramFolder())));
    const TExportLFunc exportL = library.ExportL();
    if (!exportL)
        throw Error(QStringLiteral("接口库中没有 ExportL"));

    CliInteraction ui;
    const auto session = OpenSingleProject(a, ui, project);
    session->CommitEdits(true);
    TBoundaryError error;
    {
        auto* push = new TDataPush(session->Current().DataBase(), session->Attributes());
        push->AddRef();
        exportL(push, QFileInfo(out).absoluteFilePath(), &error);
        push->Release();
    }
    session->Close(false);
    RaiseBoundaryError(error);
    if (!QFileInfo::exists(out))
        throw Error(QStringLiteral("接口文件“%1”没有写出").arg(out));
    Out(QStringLiteral("已导出：%1\n").arg(QFileInfo(out).absoluteFilePath()));
    return Ok;
}

// Works on the file alone, without a project or session; only the key depends on the program
// folder.
int Encrypt(const QStringList& argv) {
    const Args a = ParseArgs(argv, {QStringLiteral("o")}, {});
    if (a.positional.size() != 1)
        throw UsageError{QStringLiteral("需要一个接口文件")};
    const QString out = a.Option(QStringLiteral("o"));
    if (out.isEmpty())
        throw UsageError{QStringLiteral("需要 -o 输出文件")};
    QFile in(ExistingFile(a.positional[0]));
    if (!in.open(QIODevice::ReadOnly))
        throw Error(QStringLiteral("无法读取文件“%1”").arg(in.fileName()));
    const QByteArray plain = in.readAll();
    // Data that is already encrypted is refused, so it does not get a second layer.
    if (IsEncryptedInterfaceData(plain))
        throw Error(QStringLiteral("文件“%1”已经加密").arg(in.fileName()));
    const QByteArray sealed = EncryptInterfaceData(plain, InterfaceKey(ProgramFolder()));
    // QSaveFile writes to a temporary file and replaces the target on commit, so a failed or short
    // write leaves an existing file as it was.
    QSaveFile file(out);
    // The tests run left to right, so commit is reached only when every byte was written.
    if (!file.open(QIODevice::WriteOnly) || file.write(sealed) != sealed.size() || !file.commit())
        throw Error(QStringLiteral("无法写入文件“%1”").arg(out));
    Out(QStringLiteral("已加密：%1\n").arg(QFileInfo(out).absoluteFilePath()));
    return Ok;
}

} // namespace

void AddImportCommands(QList<Command>& commands) {
    commands.push_back(
        {"import", "import P.RD 接口文件 [--sprj N] -o OUT.RD [--role tender|bid] [--password 密码] [--json]", Import});
    commands.push_back(
        {"export-xml", "export-xml P.RD [--sprj N] -o 接口文件 [--role tender|bid] [--password 密码]", ExportXml});
    commands.push_back({"encrypt", "encrypt 接口文件 -o 加密文件", Encrypt});
}

} // namespace ruvo::cli

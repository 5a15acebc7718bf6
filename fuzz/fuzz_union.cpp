// A whole import run on arbitrary bytes: the file read, then converted into a staging file in a
// scratch folder with identities from a small project. It converts or refuses with an error, never
// crashes, and every row it writes can be read back.

#include "data_base_file.h"
#include "data_provider.h"
#include "error.h"
#include "interface_xml_reader.h"
#include "program_folder.h"
#include "xml_union_data.h"

#include <QTemporaryDir>

#include <cstdint>
#include <cstdlib>
#include <memory>

using namespace ruvo;

namespace {

// The scratch folder (program folder of the run) and a project whose rows carry keys the seeds use.
struct Fixture {
    QTemporaryDir dir;
    std::unique_ptr<TRVDataBase> db;
    TPrjAttri attrs;
    IDataProvider* provider = nullptr;

    Fixture() {
        if (!dir.isValid())
            std::abort();
        SetProgramFolderForTests(dir.path());
        db = std::make_unique<TRVDataBase>(dir.filePath(QStringLiteral("project.dat")));
        auto add = [&](TableId t, const char* caption, const char* value) {
            TDataItem* row = db->List(t)->Items(db->List(t)->Add());
            row->SetText(row->FieldNamed(caption), QString::fromUtf8(value));
        };
        add(TableId::JBXX, "引用号", "JBXX_TB_TBR");
        add(TableId::JBXX, "引用号", "YSST_GCHZ_HJ");
        add(TableId::JZGC, "变量", "V1");
        add(TableId::QTXM, "项目名称", "暂列金额");
        add(TableId::ZYCL, "编码", "C001");
        attrs.ProjectGuid = QStringLiteral("{6F9619FF-8B86-D011-B42D-00C04FC964FF}");
        // One provider for every run: making one saves the project.
        auto* push = new TDataPush(*db, attrs);
        push->AddRef();
        if (!push->GetProvider(&provider))
            std::abort();
        push->Release();
    }
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static Fixture fixture;
    InterfaceDocument doc;
    try {
        doc = ParseInterfaceXml(QByteArrayView(reinterpret_cast<const char*>(data), qsizetype(size)));
    } catch (const Error&) {
        return 0;
    }
    const QString path = StagingFilePath();
    DeleteStagingFile(path);
    long long written = 0;
    {
        TDataBaseFile db(path);
        db.CreateTables();
        // Both roles: the tendering role skips the checks that would stop most inputs early.
        TXMLUnionData run(db, fixture.provider, std::move(doc), QStringLiteral("2018"), fixture.attrs.ProjectGuid,
                          size % 2 == 0);
        try {
            run.Union();
        } catch (const Error&) {
            // a rejection or a missing section, logged by the run
        }
        written = db.NewHandle() - 1;
    }
    TDataBaseFile back(path);
    long long read = 0;
    for (const StagingTable& t : StagingTables()) {
        auto q = back.OpenQuery(t.name);
        while (q.Next()) {
            const int handle = q.Value(0).toInt();
            if (handle < 1 || handle > written)
                std::abort();
            ++read;
        }
    }
    // Rows the store refused are missing, never more rows than numbers handed out.
    if (read > written)
        std::abort();
    return 0;
}

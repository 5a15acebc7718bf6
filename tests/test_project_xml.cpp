// "ATemp.xml": the project-wide tables and the single-project list.

#include "error.h"
#include "gbk_codec.h"
#include "sprj_data.h"
#include "support.h"
#include "xml_document.h"

#include <QDir>
#include <gtest/gtest.h>

using namespace ruvo;
using ruvo::test::ReadBytes;
using ruvo::test::ScratchDir;
using ruvo::test::WriteBytes;

namespace {

// Captions belong to a record type, so the type is passed along. The pointer is dereferenced
// unchecked and the caption must exist in it.
const FieldDef& F(const RecordType& t, const char* caption) { return *t.Field(std::string_view(caption)); }

// Supplies the two things single projects ask of their host, a display name and a working folder.
// They hold a plain pointer to it, so the tests declare the host before the list and it is
// destroyed after it.
struct Host : ISPrjHost {
    QString name = QStringLiteral("某水库除险加固工程");
    QString folder;
    QString ProjectDisplayName() override { return name; }
    QString WorkingFolder() override { return folder; }
};

QByteArray Project(const QByteArray& body) {
    return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<bus prjversion=\"1\" prjtype=\"sl\">" + body + "</bus>";
}

// Braces and upper-case digits matter, because the text is compared directly with what
// GuidToString returns.
const char kGuidA[] = "{0A1B2C3D-4E5F-6071-8293-A4B5C6D7E8F9}";

} // namespace

TEST(ProjectXml, NewProjectFile) {
    ScratchDir dir;
    const QString path = dir.file(QStringLiteral("Temp/ATemp.xml"));
    // The constructor alone creates the file, here in a Temp folder that the test did not make.
    TRVXmlDataBase db(path);
    pugi::xml_document doc;
    ASSERT_TRUE(LoadXmlDocument(path, doc));
    EXPECT_STREQ(doc.document_element().name(), "bus");
    EXPECT_STREQ(doc.document_element().attribute("prjtype").value(), "sl");
    EXPECT_STREQ(doc.document_element().attribute("version").value(), "1.0.0.1");
    // A fresh file has no basic information to read, so loading reports false although the XML
    // itself is well formed.
    EXPECT_FALSE(db.LoadXml());
    EXPECT_EQ(db.GetBasicInfo(), &db.JBXX());
}

TEST(ProjectXml, BasicInformationRoundTrip) {
    ScratchDir dir;
    const QString path = dir.file(QStringLiteral("ATemp.xml"));
    // The file already holds a single-project list and an element unknown to the program. Saving
    // the tables must keep both.
    WriteBytes(path, Project("<sprjs><sprj sprjguid=\"g\"/></sprjs><other keep=\"1\"/>"));
    TRVXmlDataBase db(path);
    TDataItem* row = db.JBXX().Items(db.JBXX().Add());
    row->SetText(F(records::JBXX, "序号"), QStringLiteral("1.1"));
    // The ampersand, quotes and angle brackets have to be escaped on writing and restored on
    // reading.
    row->SetText(F(records::JBXX, "项目名称"), QStringLiteral("招标人 & \"单位\" <名称>"));
    row->SetText(F(records::JBXX, "内容"), QStringLiteral("水利局"));
    row->SetText(F(records::JBXX, "引用号"), QStringLiteral("ZBR"));
    row->SetText(F(records::JBXX, "必填项"), QStringLiteral("是"));
    row->SetFlagLock(6);
    TDataItem* qt = db.QTZYXM().Items(db.QTZYXM().Add());
    qt->SetText(F(records::QTZYXM, "名称"), QStringLiteral("水土保持"));
    qt->SetText(F(records::QTZYXM, "文件名"), QStringLiteral("水保.pdf"));
    qt->SetFlagLock(11);
    db.SaveAll();
    db.SaveAll(); // twice: still one element of each, as the root's last children

    pugi::xml_document doc;
    ASSERT_TRUE(LoadXmlDocument(path, doc));
    int jbxxs = 0;
    // Counting the elements by name is needed because child("jbxxs") returns the first match and
    // would hide a duplicate from the second save.
    for (pugi::xml_node n : doc.document_element().children())
        jbxxs += QByteArray(n.name()) == "jbxxs";
    EXPECT_EQ(jbxxs, 1);
    EXPECT_STREQ(doc.document_element().last_child().name(), "qtzyxms");
    EXPECT_TRUE(doc.document_element().child("sprjs"));
    EXPECT_TRUE(doc.document_element().child("other"));
    const pugi::xml_node e = doc.document_element().child("jbxxs").first_child();
    // The order of the attributes is fixed, and they are written even when empty: the unit and the
    // remark were not set above but must still appear in their places.
    const char* order[] = {"ordcode", "sname", "sunit", "content", "remark", "referencenum", "required", "flaglock", "uid"};
    pugi::xml_attribute a = e.first_attribute();
    for (const char* name : order) {
        ASSERT_TRUE(a) << name;
        EXPECT_STREQ(a.name(), name);
        a = a.next_attribute();
    }
    EXPECT_EQ(QString::fromUtf8(e.attribute("uid").value()), GuidToString(row->Guid()));

    TRVXmlDataBase back(path);
    EXPECT_TRUE(back.LoadXml());
    ASSERT_EQ(back.JBXX().Count(), 1);
    // Comparing raw record bytes also covers what no getter is called for here, including stray
    // bytes that might remain after a text.
    EXPECT_EQ(std::memcmp(back.JBXX().Items(0)->Data(), row->Data(), 1120), 0);
    ASSERT_EQ(back.QTZYXM().Count(), 1);
    EXPECT_EQ(std::memcmp(back.QTZYXM().Items(0)->Data(), qt->Data(), 772), 0);
}

TEST(ProjectXml, RowsThatDoNotConvertAreSkipped) {
    ScratchDir dir;
    const QString path = dir.file(QStringLiteral("ATemp.xml"));
    // Two of the five rows are kept. A missing lock flag, the flag "7x" and the unreadable
    // identifier each drop only their own row; "7" and the hexadecimal "$10" are accepted. In the
    // second table a row needs the flag but no uid.
    const QByteArray rows = QByteArray("<jbxxs>") + "<jbxx sname=\"无锁\" uid=\"" + kGuidA + "\"/>" +
                            "<jbxx sname=\"好\" flaglock=\"7\" uid=\"" + kGuidA + "\"/>" +
                            "<jbxx sname=\"坏锁\" flaglock=\"7x\" uid=\"" + kGuidA + "\"/>" +
                            "<jbxx sname=\"坏标识\" flaglock=\"1\" uid=\"{XYZ}\"/>" +
                            "<jbxx sname=\"十六进制\" flaglock=\"$10\" uid=\"" + kGuidA + "\"/>" +
                            "</jbxxs><qtzyxms><qtzyxm sname=\"a\"/><qtzyxm sname=\"b\" flaglock=\"-5\"/></qtzyxms>";
    WriteBytes(path, Project(rows));
    TRVXmlDataBase db(path);
    EXPECT_TRUE(db.LoadXml());
    ASSERT_EQ(db.JBXX().Count(), 2);
    EXPECT_EQ(db.JBXX().Items(0)->Text(F(records::JBXX, "项目名称")), QStringLiteral("好"));
    EXPECT_EQ(db.JBXX().Items(0)->FlagLock(), 7);
    EXPECT_EQ(GuidToString(db.JBXX().Items(0)->Guid()), QString::fromLatin1(kGuidA));
    // A leading dollar sign means hexadecimal, so "$10" is 1 × 16 + 0 = 16. The row in between was
    // skipped, which makes this item 1.
    EXPECT_EQ(db.JBXX().Items(1)->FlagLock(), 16);
    ASSERT_EQ(db.QTZYXM().Count(), 1);
    EXPECT_EQ(db.QTZYXM().Items(0)->FlagLock(), -5);
}

TEST(ProjectXml, UnreadableFilesLeaveTheListsAlone) {
    ScratchDir dir;
    struct Case {
        const char* what;
        QByteArray bytes;
    };
    // The cut at 60 bytes falls inside the root tag: the XML declaration and its line break take
    // 39, and the other 21 end in the middle of the prjtype attribute.
    const Case cases[] = {
        {"not xml", "这不是XML"},
        {"truncated", Project("<jbxxs><jbxx flaglock=\"1\"").left(60)},
        {"no jbxxs", Project("<sprjs/>")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const QString path = dir.file(QString::fromLatin1(c.what) + QStringLiteral(".xml"));
        WriteBytes(path, c.bytes);
        TRVXmlDataBase db(path);
        // A row is added beforehand, so a loader that clears the list before it has read the file
        // would show a count of 0.
        db.JBXX().Add();
        EXPECT_FALSE(db.JBXX().LoadFromXml(path));
        EXPECT_EQ(db.JBXX().Count(), 1);
        // The file without jbxxs is well formed and can be saved into, so the refusal is expected
        // only for the other two.
        if (QByteArray(c.what) != "no jbxxs") {
            // Saving into a file that cannot be read is refused and changes nothing.
            EXPECT_THROW(db.SaveAll(), Error);
            EXPECT_EQ(ReadBytes(path), c.bytes);
        }
    }
}

TEST(ProjectXml, GbkDeclaredFilesAreRead) {
    ScratchDir dir;
    const QString path = dir.file(QStringLiteral("ATemp.xml"));
    const QString text = QStringLiteral("<?xml version=\"1.0\" encoding=\"GB2312\"?><bus><jbxxs>"
                                        "<jbxx sname=\"工程名称\" content=\"大坝\" flaglock=\"1\" uid=\"%1\"/>"
                                        "</jbxxs></bus>")
                             .arg(QString::fromLatin1(kGuidA));
    // The declaration says GB2312 and the bytes are GBK, so the text comes out right only if the
    // reader converts by the declared encoding.
    WriteBytes(path, gbk::Encode(text));
    TRVXmlDataBase db(path);
    ASSERT_TRUE(db.LoadXml());
    EXPECT_EQ(db.JBXX().Items(0)->Text(F(records::JBXX, "内容")), QStringLiteral("大坝"));
}

TEST(ProjectXml, SaveAllReportsBothTables) {
    ScratchDir dir;
    TRVXmlDataBase db(dir.file(QStringLiteral("ATemp.xml")));
    QStringList calls;
    // Both tables report step 1 of 23, so the step number does not advance between them and only
    // the message tells them apart.
    db.SaveAll([&](int i, int n, const QString& m) { calls << QStringLiteral("%1/%2 %3").arg(i).arg(n).arg(m); });
    EXPECT_EQ(calls, (QStringList{QStringLiteral("1/23 正在保存基本信息数据..."),
                                  QStringLiteral("1/23 正在保存其他专业项目数据...")}));
}

TEST(ProjectXml, SingleProjectList) {
    ScratchDir dir;
    Host host;
    host.folder = dir.path() + QLatin1Char('/');
    const QString xml = dir.file(QStringLiteral("ATemp.xml"));
    TSPrjList list;
    // The name is left empty, so Name falls back to the host's display name. The last argument is
    // the identifier, and the data file is named after it: A1 gives A1.dat.
    list.push_back(std::make_unique<TSPrjData>(&host, true, 0, QString(), QString(), QString(), QStringLiteral("A1")));
    list.push_back(std::make_unique<TSPrjData>(&host, true, 1, QString(), QStringLiteral("泵站"),
                                               QStringLiteral("Q2"), QStringLiteral("B2")));
    EXPECT_EQ(list[0]->Name(), host.name);
    EXPECT_EQ(list[0]->FilePath(), host.folder + QStringLiteral("A1.dat"));
    EXPECT_TRUE(QFileInfo::exists(list[0]->FilePath()));
    list[1]->DataBase().List(TableId::JZGC)->Add();
    // The row must be on disk before the list is read back, because the objects read below open
    // the data files anew.
    list[1]->DataBase().SaveAll();
    WriteSingleProjects(xml, list);
    // Written twice to show that the list is replaced and not appended to; two entries are
    // expected afterwards, not four.
    WriteSingleProjects(xml, list);
    // Changes one entry in the file by its index, so it has to come after the list is written. The
    // object in memory is not touched.
    SetSingleProjectBoqId(xml, 0, QStringLiteral("QD-A"));

    TSPrjList back = ReadSingleProjects(xml, &host);
    ASSERT_EQ(back.size(), 2u);
    EXPECT_EQ(back[0]->QDGuid(), QStringLiteral("QD-A"));
    EXPECT_EQ(back[1]->Name(), QStringLiteral("泵站"));
    EXPECT_EQ(back[1]->SPrjGuid(), QStringLiteral("B2"));
    EXPECT_EQ(back[1]->Index(), 1);
    EXPECT_TRUE(back[1]->Bound());
    EXPECT_EQ(back[1]->FilePath(), host.folder + QStringLiteral("B2.dat"));
    EXPECT_EQ(back[1]->DataBase().List(TableId::JZGC)->Count(), 1);
}

TEST(ProjectXml, SingleProjectFilesStayInTheWorkingFolder) {
    ScratchDir dir;
    Host host;
    host.folder = dir.file(QStringLiteral("Temp/"));
    QDir().mkpath(host.folder);
    const QString xml = host.folder + QStringLiteral("ATemp.xml");
    // Only the last part of a stored name is used: "../../evil.dat" becomes evil.dat. An empty
    // file name falls back to the identifier, treated the same way, so "../y" gives y.dat.
    WriteBytes(xml, Project("<sprjs><sprj sprjguid=\"x\" sprjfilename=\"../../evil.dat\"/>"
                            "<sprj sprjguid=\"../y\" sprjfilename=\"\"/></sprjs>"));
    TSPrjList list = ReadSingleProjects(xml, &host);
    ASSERT_EQ(list.size(), 2u);
    EXPECT_EQ(list[0]->FilePath(), host.folder + QStringLiteral("evil.dat"));
    EXPECT_EQ(list[1]->FilePath(), host.folder + QStringLiteral("y.dat"));
    EXPECT_FALSE(QFileInfo::exists(dir.file(QStringLiteral("evil.dat"))));
}

TEST(ProjectXml, ProjectsFromBeforeSingleProjectsAreMigrated) {
    ScratchDir dir;
    Host host;
    host.folder = dir.path() + QLatin1Char('/');
    // The old project: its tables in "ATemp.dat", no single projects and no basic information in the XML.
    {
        // The inner block closes the old database before its file is copied and compared below.
        TRVDataBase old(host.folder + QStringLiteral("ATemp.dat"));
        TDataItem* row = old.List(TableId::JBXX)->Items(old.List(TableId::JBXX)->Add());
        row->SetText(F(records::JBXX, "项目名称"), QStringLiteral("招标人"));
        old.List(TableId::FDJ)->Add();
        old.SaveAll();
    }
    const QString xml = host.folder + QStringLiteral("ATemp.xml");
    TRVXmlDataBase project(xml);
    // The result is kept because MigrateBasicInfo needs to know whether the XML held any basic
    // information.
    const bool read = project.LoadXml();
    TSPrjList list = LoadSingleProjects(xml, &host);
    // With no list in the XML, one single project is made. It takes the host's name and a new
    // identifier, and its data file is a byte-for-byte copy of ATemp.dat.
    ASSERT_EQ(list.size(), 1u);
    EXPECT_EQ(list[0]->Name(), host.name);
    EXPECT_TRUE(GuidFromString(list[0]->SPrjGuid()).has_value());
    EXPECT_EQ(list[0]->FilePath(), host.folder + list[0]->SPrjGuid() + QStringLiteral(".dat"));
    EXPECT_EQ(ReadBytes(list[0]->FilePath()), ReadBytes(host.folder + QStringLiteral("ATemp.dat")));
    EXPECT_EQ(list[0]->DataBase().List(TableId::FDJ)->Count(), 1);

    // Nothing was read from the XML, so the rows come from the single project's own table, which
    // arrived with the copied file.
    MigrateBasicInfo(project, read, list);
    ASSERT_EQ(project.JBXX().Count(), 1);
    EXPECT_EQ(project.JBXX().Items(0)->Text(F(records::JBXX, "项目名称")), QStringLiteral("招标人"));
    // Basic information that was read stays as it is.
    project.JBXX().Clear();
    // The flag decides, not the row count: the list is empty, but it counts as read and is not
    // filled again.
    MigrateBasicInfo(project, true, list);
    EXPECT_EQ(project.JBXX().Count(), 0);
}

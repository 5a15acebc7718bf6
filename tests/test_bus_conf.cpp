/*
 * Checks the small XML descriptors written for a project, byte for byte and through an XML parser.
 * The fixture first points the program folder at a scratch directory, because both the reading of
 * Config.ini and the writing of BusConf.xml go there. The price standard travels from the
 * GBK-encoded ini through attribute escaping into the file and back out through pugixml. Escaping
 * is also tested by itself, without the fixture.
 */
#include "bus_conf.h"
#include "gbk_codec.h"
#include "program_folder.h"
#include "support.h"

#include <gtest/gtest.h>
#include <pugixml.hpp>
#include <stdexcept>

using namespace Qt::StringLiterals;

namespace {

class BusConf : public ::testing::Test {
protected:
    void SetUp() override { ruvo::SetProgramFolderForTests(dir_.path()); }
    // The folder setting outlives the fixture, so it is reset before other tests run.
    void TearDown() override { ruvo::SetProgramFolderForTests({}); }
    ruvo::test::ScratchDir dir_;
};

const QByteArray Declaration = R"(<?xml version="1.0" encoding="UTF-8"?>)";

} // namespace

TEST_F(BusConf, TemplateWithoutPriceStandard) {
    EXPECT_EQ(ruvo::ReadPriceStandard(), QString());
    ruvo::WriteBusConf();
    EXPECT_EQ(ruvo::test::ReadBytes(dir_.file(u"BusConf.xml"_s)),
              Declaration +
                  R"(<bus prjversion="1" prjname="" companyname="" prjid="" version="1.0.0.1" prjlawer="" prjzjy="" )"
                  R"(prjjjgf=""> <files count="2"> <file name="" location="" type=".RD" description=""/> )"
                  R"(<file name="" location="" type=".pdf" description=""/> </files> </bus>)");
}

TEST_F(BusConf, PriceStandardIsEscapedAndParsesBack) {
    const QString standard = u"《水利工程工程量清单计价规范》<2023> & \"新\" 'x'"_s;
    ruvo::test::WriteBytes(dir_.file(u"Config.ini"_s),
                           ruvo::gbk::Encode(QString(u"[Other]\r\nprjjjgf="_s + standard + u"\r\n"_s)));
    EXPECT_EQ(ruvo::ReadPriceStandard(), standard);
    ruvo::WriteBusConf();
    const QByteArray bytes = ruvo::test::ReadBytes(dir_.file(u"BusConf.xml"_s));
    ASSERT_TRUE(bytes.startsWith(Declaration));
    pugi::xml_document doc;
    ASSERT_TRUE(doc.load_buffer(bytes.constData(), bytes.size()));
    const pugi::xml_node bus = doc.child("bus");
    EXPECT_EQ(QString::fromUtf8(bus.attribute("prjjjgf").value()), standard);
    EXPECT_STREQ(bus.attribute("version").value(), "1.0.0.1");
    EXPECT_EQ(bus.child("files").attribute("count").as_int(), 2);
    int n = 0;
    // n numbers the entries as they are compared, so .RD must come first and .pdf second. The
    // count checked afterwards catches a loop that never ran.
    for (const pugi::xml_node f : bus.child("files").children("file"))
        EXPECT_STREQ(f.attribute("type").value(), n++ == 0 ? ".RD" : ".pdf");
    EXPECT_EQ(n, 2);
}

TEST_F(BusConf, WaterConservancyDescriptorCreatesItsFolder) {
    const QString path = dir_.file(u"我的工程/Temp/sub/BusConf.xml"_s);
    ruvo::WriteBusConfSl(path);
    const QByteArray bytes = ruvo::test::ReadBytes(path);
    EXPECT_EQ(bytes, Declaration + R"(<bus prjversion="1" prjname="" companyname="" prjid="" version="1.0.0.1" )"
                                   R"(prjlawer="" prjzjy="" prjtype="sl"> </bus>)");
    pugi::xml_document doc;
    ASSERT_TRUE(doc.load_buffer(bytes.constData(), bytes.size()));
    EXPECT_STREQ(doc.child("bus").attribute("prjtype").value(), "sl");
}

TEST_F(BusConf, WriteFailuresThrow) {
    // A plain file takes the place of the parent folder, so that folder cannot be created.
    ruvo::test::WriteBytes(dir_.file(u"file"_s), "x");
    EXPECT_THROW(ruvo::WriteBusConfSl(dir_.file(u"file/BusConf.xml"_s)), std::runtime_error);
    ruvo::SetProgramFolderForTests(dir_.file(u"missing"_s));
    EXPECT_THROW(ruvo::WriteBusConf(), std::runtime_error);
}

TEST(XmlEscape, AttributeText) {
    // U+0001 is dropped because XML 1.0 does not allow it even as a reference. The tab is written
    // as &#9; since a parser would turn a literal one into a blank. 𠀀 is a surrogate pair and
    // stays whole, unlike the lone half below.
    EXPECT_EQ(ruvo::XmlEscapeAttribute(u"a&b<c>d\"e'f\tg\u0001h𠀀"_s),
              u"a&amp;b&lt;c&gt;d&quot;e&apos;f&#9;gh𠀀"_s);
    EXPECT_EQ(ruvo::XmlEscapeAttribute(QString(QChar(0xD800)) + u"x"_s), u"x"_s);
}

// The explanation texts of a project reach the forms "表2-2 填表说明" (the bid explanation) and
// "表2-3 总说明" (the tender explanation) when ruvo-cli renders one form and when it generates the
// tender file, read back with poppler.

#include "gbk_codec.h"
#include "support.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <gtest/gtest.h>

using ruvo::test::CopyShippedProgramFolder;
using ruvo::test::PageTexts;
using ruvo::test::RunCli;
using ruvo::test::ScratchDir;
using ruvo::test::WriteBytes;

namespace {

using Result = ruvo::test::CliRun;

// Strips every kind of blank, line breaks included, because text taken from a PDF may be broken or
// spaced anywhere: "总 说 明" becomes "总说明". The texts searched for in the result must be free of
// blanks themselves.
QString Packed(QString text) {
    static const QRegularExpression blanks(QStringLiteral("\\s+"));
    return text.remove(blanks);
}

// Each test gets its own scratch folder and copy of the program folder, runs ruvo-cli against that
// copy, and builds its input with ProjectWithExplanations before it renders or generates.
class ExplanationReports : public ::testing::Test {
protected:
    void SetUp() override { CopyShippedProgramFolder(home); }

    Result Cli(const QStringList& args) { return RunCli(home, args); }

    // A tender project whose package carries the two explanation texts as the editors save them:
    // the tender one in GBK bytes, the bid one as \uN.
    QString ProjectWithExplanations() {
        // The package is made by the new command, unpacked, has three files written into its
        // folder, and is packed again under another name; the tests go on with the repacked one.
        const QString rd = dir.file(QStringLiteral("plain.RD"));
        Result r = Cli({QStringLiteral("new"), QStringLiteral("--role"), QStringLiteral("tender"), QStringLiteral("-o"),
                        rd, QStringLiteral("--name"), QStringLiteral("青山水库"), QStringLiteral("--unit"),
                        QStringLiteral("青山县水利局"), QStringLiteral("--password"), QStringLiteral("pw")});
        // EXPECT rather than ASSERT, since ASSERT needs a function returning void; a failed step
        // is reported and the following ones still run.
        EXPECT_EQ(r.code, 0) << r.err.toStdString();
        const QString unpacked = dir.file(QStringLiteral("unpacked"));
        r = Cli({QStringLiteral("unpack"), rd, QStringLiteral("-o"), unpacked});
        EXPECT_EQ(r.code, 0) << r.err.toStdString();
        QByteArray hex;
        // 本 is B1 BE in GBK and becomes \'b1\'be. Without the cast, a signed char would give a
        // negative number. No padding is needed, as the bytes of these characters are all above
        // 0x0F and take two digits.
        for (const char c : ruvo::gbk::Encode(QStringLiteral("本次除险加固包括大坝防渗")))
            hex += "\\'" + QByteArray::number(static_cast<unsigned char>(c), 16);
        WriteBytes(unpacked + QStringLiteral("/ATemp.zb"),
                   "{\\rtf1\\ansi\\ansicpg936\\deff0{\\fonttbl{\\f0\\fnil\\fcharset134 SimSun;}}"
                   "{\\*\\generator Riched20;}\\pard\\b\\fs24 " + hex + "\\b0\\par}");
        WriteBytes(unpacked + QStringLiteral("/ATemp.tb"),
                   "{\\rtf1\\ansi\\uc1\\pard \\u24037?\\u31243?\\u37327?\\u28165?\\u21333?\\u20026?\\u20272?"
                   "\\u31639?\\u37327?\\par}"); // 工程量清单为估算量
        // The tender file carries the interface data.
        WriteBytes(unpacked + QStringLiteral("/ZB.xml"), "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<root/>\n");
        const QString withTexts = dir.file(QStringLiteral("说明.RD"));
        r = Cli({QStringLiteral("pack"), unpacked, QStringLiteral("-o"), withTexts, QStringLiteral("--kind"),
                 QStringLiteral("rd")});
        EXPECT_EQ(r.code, 0) << r.err.toStdString();
        return withTexts;
    }

    ScratchDir dir;
    // Must be declared after dir, as its initialiser uses it and members are built in order of
    // declaration.
    QString home = dir.file(QStringLiteral("home"));
};

} // namespace

TEST_F(ExplanationReports, FormsPrintTheExplanationTexts) {
    const QString project = ProjectWithExplanations();
    const struct {
        const char* form;
        const char* text;
        const char* other;
    } cases[] = {
        {"表2-3 总说明", "本次除险加固包括大坝防渗", "工程量清单为估算量"},
        {"表2-2 填表说明", "工程量清单为估算量", "本次除险加固包括大坝防渗"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.form);
        const QString pdf = dir.file(QString::fromUtf8(c.form) + QStringLiteral(".pdf"));
        const Result r = Cli({QStringLiteral("report"), project, QStringLiteral("--name"), QString::fromUtf8(c.form),
                              QStringLiteral("-o"), pdf, QStringLiteral("--role"), QStringLiteral("tender"),
                              QStringLiteral("--password"), QStringLiteral("pw")});
        ASSERT_EQ(r.code, 0) << r.err.toStdString();
        // Pages are joined first, so a text running over a page break is still found.
        const QString text = Packed(PageTexts(pdf).join(QString()));
        EXPECT_TRUE(text.contains(QString::fromUtf8(c.text))) << text.toStdString();
        // Each form its own text, and no RTF markup in it.
        EXPECT_FALSE(text.contains(QString::fromUtf8(c.other))) << text.toStdString();
        EXPECT_FALSE(text.contains(QStringLiteral("rtf"))) << text.toStdString();
    }
}

TEST_F(ExplanationReports, TenderFileDocumentCarriesTheTexts) {
    const QString project = ProjectWithExplanations();
    const QString target = dir.file(QStringLiteral("out/青山水库.zbs"));
    Result r = Cli({QStringLiteral("generate"), project, QStringLiteral("-o"), target, QStringLiteral("--role"),
                    QStringLiteral("tender"), QStringLiteral("--password"), QStringLiteral("pw"),
                    QStringLiteral("--ignore-findings")});
    ASSERT_EQ(r.code, 0) << r.err.toStdString();
    const QString unpacked = dir.file(QStringLiteral("zbs"));
    // The generated file is unpacked with a different password from the one that opens the
    // project.
    r = Cli({QStringLiteral("unpack"), target, QStringLiteral("-o"), unpacked, QStringLiteral("--password"),
             QStringLiteral("qz7391")});
    ASSERT_EQ(r.code, 0) << r.err.toStdString();
    const QStringList pages = PageTexts(unpacked + QStringLiteral("/青山水库.pdf"));
    // Each text on the page of its own form.
    auto pageOf = [&pages](const QString& text) {
        for (int i = 0; i < pages.size(); ++i)
            if (Packed(pages[i]).contains(text))
                return i;
        return -1;
    };
    const int general = pageOf(QStringLiteral("本次除险加固包括大坝防渗"));
    const int fill = pageOf(QStringLiteral("工程量清单为估算量"));
    // Must be ASSERT: pageOf gives -1 for a text it cannot find, and that would index outside
    // pages.
    ASSERT_GE(general, 0);
    ASSERT_GE(fill, 0);
    // Neither heading contains the other, so one form's page cannot pass for the other's.
    EXPECT_TRUE(Packed(pages[general]).contains(QStringLiteral("总说明")));
    EXPECT_TRUE(Packed(pages[fill]).contains(QStringLiteral("填表说明")));
}

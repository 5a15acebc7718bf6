/*
 * Checks TIniFile from three sides: text parsed from memory, files opened by path, and the exact
 * bytes that come out after a change. Lookups fold letter case, keep blanks in names and take the
 * first match, and the reading tests pin that with defaults that differ from the stored values.
 * The writing tests compare whole byte strings, because a change may touch only its own line while
 * the output is still GBK with CRLF. An object opened by path saves on every setter call, except
 * in Buffered mode, where the disk changes only at UpdateFile.
 */
#include "gbk_codec.h"
#include "ini_file.h"
#include "support.h"

#include <QDir>
#include <QFileInfo>
#include <climits>
#include <gtest/gtest.h>
#include <stdexcept>

using namespace Qt::StringLiterals;
using ruvo::TIniFile;
namespace gbk = ruvo::gbk;

namespace {

// Going through GBK sends the text through the same decoding as a file's content. The object has
// no path, so setters called on it change memory only.
TIniFile Parse(const QString& text) { return TIniFile::FromBytes(gbk::Encode(text)); }

} // namespace

TEST(IniFile, NamesIgnoreLetterCaseButKeepTheirBlanks) {
    // The two keys differ only in a leading blank and hold opposite values, so a lookup that
    // trimmed names would return the wrong one.
    const TIniFile ini = Parse(u"[Set]\r\n FLSZ_ZY=1\r\nFLSZ_ZY=0\r\n[Ärger]\r\nKey=v\r\n"_s);
    // Each default is the opposite of the stored value, so a key that is not found fails the check
    // instead of passing by luck.
    EXPECT_TRUE(ini.ReadBool(u"set"_s, u" flsz_zy"_s, false));
    EXPECT_FALSE(ini.ReadBool(u"SET"_s, u"FLSZ_ZY"_s, true));
    EXPECT_FALSE(ini.ValueExists(u"Set"_s, u"  FLSZ_ZY"_s));
    EXPECT_FALSE(ini.SectionExists(u" Set"_s));
    // Case folding has to reach beyond ASCII: Ä in the file is found as ä.
    EXPECT_EQ(ini.ReadString(u"äRGER"_s, u"KEY"_s, u"none"_s), u"v"_s);
    EXPECT_EQ(ini.ReadSection(u"set"_s), (QStringList{u" FLSZ_ZY"_s, u"FLSZ_ZY"_s}));
}

TEST(IniFile, ValueIsTrimmedAndUnquotedNameIsExact) {
    struct Case {
        QString line;
        QString key;
        QString expected; // "<default>" when the key must not be found
    };
    // The line splits at the first "=", so "k=a=b" gives the value "a=b". Quotes go only as a
    // pair: "  v " keeps its inner blanks, while a lone opening quote is content. A name is
    // compared with all its blanks, and a line whose first visible character is ";" or "#" holds
    // no key.
    const Case cases[] = {
        {u"k=  v  "_s, u"k"_s, u"v"_s},
        {u"k=\tv\t"_s, u"k"_s, u"v"_s},
        {u"k=\"  v \""_s, u"k"_s, u"  v "_s},
        {u"k=\"a"_s, u"k"_s, u"\"a"_s},
        {u"k=\"\""_s, u"k"_s, u""_s},
        {u"k=a=b"_s, u"k"_s, u"a=b"_s},
        {u"k="_s, u"k"_s, u""_s},
        {u"k =v"_s, u"k "_s, u"v"_s},
        {u"k =v"_s, u"k"_s, u"<default>"_s},
        {u"  k=v"_s, u"k"_s, u"<default>"_s},
        {u"名称=值　"_s, u"名称"_s, u"值　"_s}, // the ideographic space is content
        {u";k=v"_s, u";k"_s, u"<default>"_s},
        {u"  # k=v"_s, u"  # k"_s, u"<default>"_s},
        {u"k"_s, u"k"_s, u"<default>"_s},
    };
    for (const Case& c : cases) {
        const TIniFile ini = Parse(u"[S]\r\n"_s + c.line + u"\r\n"_s);
        EXPECT_EQ(ini.ReadString(u"S"_s, c.key, u"<default>"_s), c.expected) << c.line.toStdString();
    }
}

TEST(IniFile, FirstOfDuplicatesWins) {
    // Four lines could answer A/k or be mistaken for it: one before any section, two in [A] that
    // differ in case, and one in the repeated [a]. Only the first line inside [A] counts.
    const TIniFile ini = Parse(u"k=outside\n[A]\nk=1\nK=2\n[B]\nx=1\n[a]\nk=3\nonly=4\n"_s);
    EXPECT_EQ(ini.ReadString(u"A"_s, u"k"_s, {}), u"1"_s);
    // Keys of a repeated section are not seen, as with private-profile files.
    EXPECT_FALSE(ini.ValueExists(u"A"_s, u"only"_s));
    // The repeated section is listed once, in the spelling that came first.
    EXPECT_EQ(ini.ReadSections(), (QStringList{u"A"_s, u"B"_s}));
    EXPECT_EQ(ini.ReadSection(u"a"_s), QStringList{u"k"_s});
}

TEST(IniFile, ReadIntegerAcceptsDecimalAndHexOnly) {
    struct Case {
        const char* value;
        int expected;
    };
    // 99 is the default and marks refused text. Hex is read as a 32-bit pattern, so $FFFFFFFF
    // gives -1 and $100000000 is too long, while decimal must fit a signed int: 2147483648 is
    // refused. A sign may stand before the "$", which makes -$10 equal to -16.
    const Case cases[] = {
        {"12", 12},           {"-7", -7},          {"+5", 5},          {" 7 ", 7},
        {"$1F", 31},          {"0x1f", 31},        {"0X10", 16},       {"$FFFFFFFF", -1},
        {"-$10", -16},        {"2147483647", INT_MAX}, {"-2147483648", INT_MIN},
        {"2147483648", 99},   {"$100000000", 99},  {"1.5", 99},        {"abc", 99},
        {"", 99},             {"12abc", 99},       {"0x", 99},         {"$", 99},
        {"-", 99},            {"1 2", 99},         {"x10", 99},        {"99999999999999999999", 99},
    };
    for (const Case& c : cases) {
        const TIniFile ini = Parse(u"[S]\nk="_s + QString::fromLatin1(c.value) + u"\n"_s);
        EXPECT_EQ(ini.ReadInteger(u"S"_s, u"k"_s, 99), c.expected) << c.value;
    }
    // A missing key gives the default just as an unreadable value does.
    EXPECT_EQ(Parse(u"[S]\n"_s).ReadInteger(u"S"_s, u"k"_s, -3), -3);
}

TEST(IniFile, ReadBoolTakesIntegersAndTrueFalse) {
    struct Case {
        const char* value;
        int expected; // -1: the default
    };
    // Any integer other than 0 is true, in the hex notation too, and the words true and false
    // count in any case. Everything else, the empty value included, leaves the default.
    const Case cases[] = {{"1", 1},     {"0", 0},     {"2", 1},  {"-1", 1}, {"$0", 0},  {"TRUE", 1},
                          {"False", 0}, {"true", 1},  {"yes", -1}, {"", -1}, {"on", -1}, {"1x", -1}};
    for (const Case& c : cases) {
        const TIniFile ini = Parse(u"[S]\nk="_s + QString::fromLatin1(c.value) + u"\n"_s);
        // Both defaults are tried because with one alone a returned default could not be told from
        // a value that was read.
        for (bool def : {false, true}) {
            const bool expected = c.expected < 0 ? def : c.expected == 1;
            EXPECT_EQ(ini.ReadBool(u"S"_s, u"k"_s, def), expected) << c.value << " default " << def;
        }
    }
}

TEST(IniFile, ReadsGbkAndUtf8) {
    ruvo::test::ScratchDir dir;
    const QString text = u"[SoftVersion]\r\nZBTitle=水利工程招标系统\r\n"_s;
    struct Case {
        const char* name;
        QByteArray bytes;
    };
    // The same text in three encodings must read alike, so the encoding has to be found from the
    // bytes; nothing tells the reader which one it gets.
    const Case cases[] = {
        {"gbk", gbk::Encode(text)},
        {"utf8", text.toUtf8()},
        {"utf8-bom", QByteArray("\xEF\xBB\xBF") + text.toUtf8()},
    };
    for (const Case& c : cases) {
        const QString path = dir.file(QString::fromLatin1(c.name) + u".ini"_s);
        ruvo::test::WriteBytes(path, c.bytes);
        const TIniFile ini(path);
        EXPECT_EQ(ini.ReadString(u"softversion"_s, u"zbtitle"_s, {}), u"水利工程招标系统"_s) << c.name;
    }
    // A UTF-8 file with a Greek letter among the Chinese.
    EXPECT_EQ(TIniFile::FromBytes(u"[S]\nk=Φ12 钢筋\n"_s.toUtf8()).ReadString(u"S"_s, u"k"_s, {}), u"Φ12 钢筋"_s);
    // A BOM before ASCII-only text must not become part of the first section name.
    const TIniFile bom = TIniFile::FromBytes("\xEF\xBB\xBF[A]\r\nk=1\r\n");
    EXPECT_TRUE(bom.SectionExists(u"A"_s));
}

TEST(IniFile, WritingKeepsEverythingElseAndWritesGbkCrLf) {
    ruvo::test::ScratchDir dir;
    const QString path = dir.file(u"Config.ini"_s);
    // LF line ends, a comment, a blank separator, an unknown section, a key before any section.
    ruvo::test::WriteBytes(path, gbk::Encode(u"orphan=1\n; 说明\n[MoBan]\nType=1\n\n[未知]\n# x\nA=甲\n"_s));
    // In the default mode each of the three writes below saves the file at once, so no UpdateFile
    // is needed before the bytes are compared.
    TIniFile ini(path);
    ini.WriteString(u"moban"_s, u"TYPE"_s, u"模板2"_s); // existing key: the file's spelling stays
    ini.WriteString(u"MoBan"_s, u"New"_s, u"x"_s);      // new key: after the last entry, above the blank
    ini.WriteInteger(u"Other"_s, u"TimeOut"_s, 20);     // new section at the end
    // All line ends become CRLF, even on lines that were not changed. A section added to a file
    // with content gets a blank line above it.
    EXPECT_EQ(ruvo::test::ReadBytes(path),
              gbk::Encode(u"orphan=1\r\n; 说明\r\n[MoBan]\r\nType=模板2\r\nNew=x\r\n\r\n[未知]\r\n# x\r\nA=甲\r\n"
                          u"\r\n[Other]\r\nTimeOut=20\r\n"_s));
    // A second object reads from the disk, so these values cannot come from the first one's
    // memory.
    const TIniFile back(path);
    EXPECT_EQ(back.ReadString(u"MoBan"_s, u"Type"_s, {}), u"模板2"_s);
    EXPECT_EQ(back.ReadInteger(u"other"_s, u"timeout"_s, 0), 20);
}

TEST(IniFile, UntouchedLinesKeepTheirBytes) {
    // An invalid GBK byte in a comment must not be replaced when another line is written.
    const QByteArray original = QByteArray("; \xFF\x81 odd\r\n[S]\r\nk=1\r\n") + gbk::Encode(u"名=值\r\n"_s);
    TIniFile ini = TIniFile::FromBytes(original);
    ini.WriteString(u"S"_s, u"k"_s, u"2"_s);
    // Decoding and encoding the comment again would lose the FF byte, so the check compares bytes
    // and not text.
    EXPECT_EQ(ini.ToBytes(), QByteArray("; \xFF\x81 odd\r\n[S]\r\nk=2\r\n") + gbk::Encode(u"名=值\r\n"_s));
}

TEST(IniFile, ReadFileAsUtf8IsWrittenAsGbk) {
    // Lines read as UTF-8 cannot keep their bytes here: the untouched 中文 has to be encoded again,
    // or the output would mix two encodings.
    TIniFile ini = TIniFile::FromBytes(u"[S]\nk=中文\n"_s.toUtf8());
    ini.WriteBool(u"S"_s, u"b"_s, true);
    EXPECT_EQ(ini.ToBytes(), gbk::Encode(u"[S]\r\nk=中文\r\nb=1\r\n"_s));
}

TEST(IniFile, WrittenValuesReadBackAsWritten) {
    // 值 (D6 B5), 是 (CA C7) and 录 (C2 BC) are also valid UTF-8 in GBK: they must still read back.
    const QString values[] = {u"值"_s, u"是"_s, u"录"_s, u"水利"_s, u" lead"_s, u"trail "_s, u"\"quoted\""_s, u"\""_s, u"a=b;c"_s, u""_s, u"€𠀀"_s};
    TIniFile ini = TIniFile::FromBytes({});
    for (const QString& v : values) {
        ini.WriteString(u"S"_s, u"k"_s, v);
        const TIniFile back = TIniFile::FromBytes(ini.ToBytes());
        EXPECT_EQ(back.ReadString(u"S"_s, u"k"_s, u"<none>"_s), v) << v.toStdString();
    }
}

TEST(IniFile, ValueCannotInjectLines) {
    TIniFile ini = TIniFile::FromBytes({});
    ini.WriteString(u"S"_s, u"k"_s, u"x\r\n[Other]\ny=1"_s);
    const TIniFile back = TIniFile::FromBytes(ini.ToBytes());
    EXPECT_FALSE(back.SectionExists(u"Other"_s));
    // Each CR and each LF turns into one blank, so "\r\n" leaves two blanks before "[Other]" and
    // the single "\n" leaves one after it.
    EXPECT_EQ(back.ReadString(u"S"_s, u"k"_s, {}), u"x  [Other] y=1"_s);
}

TEST(IniFile, NamesThatCannotBeStoredAreRefused) {
    TIniFile ini = TIniFile::FromBytes({});
    // Each name would read back as something else: "a=b" splits into key a, ";c" is a comment,
    // "[x" opens a header, "]" ends the section name early, and a line break cuts the line in two.
    const std::pair<QString, QString> bad[] = {
        {u"S"_s, u""_s},    {u"S"_s, u"a=b"_s},  {u"S"_s, u"a\nb"_s}, {u"S"_s, u";c"_s},
        {u"S"_s, u" [x"_s}, {u"a]b"_s, u"k"_s},  {u"a\rb"_s, u"k"_s},
    };
    for (const auto& [section, key] : bad)
        EXPECT_THROW(ini.WriteString(section, key, u"v"_s), std::invalid_argument) << key.toStdString();
    // The refusal comes before any change, so not even the header [S] is left behind.
    EXPECT_TRUE(ini.ToBytes().isEmpty());
}

TEST(IniFile, EraseSectionAndDeleteKeyRemoveEveryOccurrence) {
    TIniFile ini = Parse(u"[A]\nk=1\nK=2\nj=3\n[B]\nx=1\n[a]\nk=4\n"_s);
    ini.DeleteKey(u"a"_s, u"K"_s);
    EXPECT_FALSE(ini.ValueExists(u"A"_s, u"k"_s));
    EXPECT_EQ(ini.ReadSection(u"A"_s), QStringList{u"j"_s});
    ini.EraseSection(u"A"_s);
    EXPECT_FALSE(ini.SectionExists(u"a"_s));
    // Reading sees only the first [A], so the bytes are what shows that the later [a] went as
    // well.
    EXPECT_EQ(ini.ToBytes(), QByteArray("[B]\r\nx=1\r\n"));
    // Deleting what is not there does nothing and does not throw.
    ini.DeleteKey(u"missing"_s, u"k"_s);
    ini.EraseSection(u"missing"_s);
    EXPECT_EQ(ini.ReadSections(), QStringList{u"B"_s});
}

TEST(IniFile, MissingFileReadsEmptyAndIsCreatedOnWrite) {
    ruvo::test::ScratchDir dir;
    const QString path = dir.file(u"Setting.ini"_s);
    TIniFile ini(path);
    EXPECT_TRUE(ini.ReadSections().isEmpty());
    EXPECT_EQ(ini.ReadString(u"Set"_s, u"BZSM"_s, u"d"_s), u"d"_s);
    ini.WriteBool(u"Set"_s, u"BZSM"_s, true);
    // The first section of an empty file gets no blank line above it.
    EXPECT_EQ(ruvo::test::ReadBytes(path), QByteArray("[Set]\r\nBZSM=1\r\n"));
}

TEST(IniFile, BufferedChangesReachTheDiskOnlyOnUpdateFile) {
    ruvo::test::ScratchDir dir;
    const QString path = dir.file(u"GridColumns.ini"_s);
    ruvo::test::WriteBytes(path, "[G]\r\nw=1\r\n");
    TIniFile ini(path, TIniFile::Mode::Buffered);
    ini.WriteInteger(u"G"_s, u"w"_s, 2);
    ini.DeleteKey(u"G"_s, u"none"_s);
    // The setter has changed the value in memory only, and the file still holds the old one.
    EXPECT_EQ(ruvo::test::ReadBytes(path), QByteArray("[G]\r\nw=1\r\n"));
    ini.UpdateFile();
    EXPECT_EQ(ruvo::test::ReadBytes(path), QByteArray("[G]\r\nw=2\r\n"));
}

TEST(IniFile, WriteFailuresThrowAndNeverClobber) {
    ruvo::test::ScratchDir dir;
    // No folder to write into.
    TIniFile lost(dir.file(u"no/such/folder/a.ini"_s));
    EXPECT_THROW(lost.WriteString(u"S"_s, u"k"_s, u"v"_s), std::runtime_error);
    // Something that exists but cannot be read as a file must not be replaced by a one-key file.
    const QString odd = dir.file(u"odd.ini"_s);
    // A folder with the file's name exists yet cannot be read as a file. Opening it does not
    // throw; the object reads as empty and the error comes with the first write.
    ASSERT_TRUE(QDir().mkdir(odd));
    TIniFile unreadable(odd);
    EXPECT_FALSE(unreadable.SectionExists(u"S"_s));
    EXPECT_THROW(unreadable.WriteString(u"S"_s, u"k"_s, u"v"_s), std::runtime_error);
    EXPECT_TRUE(QFileInfo(odd).isDir());
    // Data without a file has nowhere to go.
    TIniFile memory = TIniFile::FromBytes({});
    // This is a misuse by the caller and not a disk failure, hence logic_error where the cases
    // above give runtime_error.
    EXPECT_THROW(memory.UpdateFile(), std::logic_error);
}

TEST(IniFile, OddInputParsesWithoutFailing) {
    // Inputs with zero bytes need an explicit length, since a plain literal would end at the first
    // zero. The two long ones put tens of thousands of characters into a single line.
    const QByteArray inputs[] = {
        QByteArray("\0\0[\0]\0=\0\n", 10),
        "[", "[]\n=\n", "]\n[[x]]\nk=v", "\r\r\r\n\r", "=\n==\n[S]\n=v\n", "\xFF\xFE\xFD[\x81]\n\x81=\x81",
        "\xEF\xBB\xBF", "[S]k=v", QByteArray(100000, '['), QByteArray(70000, '=') + "\n[x]\n" + QByteArray(70000, 'a'),
    };
    for (const QByteArray& in : inputs) {
        const TIniFile ini = TIniFile::FromBytes(in);
        // Whatever was made of the input, a listed name must be found again by the lookup.
        for (const QString& s : ini.ReadSections())
            for (const QString& k : ini.ReadSection(s))
                EXPECT_TRUE(ini.ValueExists(s, k));
        (void)ini.ToBytes();
    }
    const TIniFile empty = TIniFile::FromBytes("[]\n=v\n");
    // Reading accepts empty names for section and key, although writing refuses an empty key.
    EXPECT_EQ(empty.ReadString(u""_s, u""_s, u"d"_s), u"v"_s);
    // The section name runs from the first "[" to the first "]", so [[x]] is named "[x". The last
    // line counts without a line end.
    EXPECT_EQ(TIniFile::FromBytes("]\n[[x]]\nk=v").ReadString(u"[x"_s, u"k"_s, {}), u"v"_s);
}

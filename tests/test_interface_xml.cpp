// The standard interface XML format: reading its rules (attribute case and duplicates, entities, GBK
// whatever the declaration, section lookup), refusing broken files with a located message, writing it
// byte for byte, and the round trip through writer and reader.

#include "error.h"
#include "gbk_codec.h"
#include "interface_fields.h"
#include "interface_xml_reader.h"
#include "interface_xml_writer.h"
#include "support.h"

#include <QFile>
#include <optional>
#include <gtest/gtest.h>

using namespace ruvo;
using namespace Qt::StringLiterals;

namespace {

// A GBK file with the usual declaration around `body` (UTF-8 in the source).
QByteArray Gbk(const QString& body, const QString& encoding = u"GB2312"_s) {
    return gbk::Encode(QString(u"<?xml version=\"1.0\" encoding=\""_s + encoding + u"\"?>\r\n"_s + body));
}

// For bodies that must be readable. An Error thrown here is not caught, so a refused body fails
// the calling test instead of giving an empty document.
InterfaceDocument Parse(const QString& body) { return ParseInterfaceXml(Gbk(body), u"t.xml"_s); }

// Turns a refusal into its message. Only Error is caught, so another kind of exception still fails
// the test. The file name passed here is the one the broken-file test expects at the start of each
// message, and "(no error)" cannot match that start, so a file wrongly accepted is noticed.
QString ParseError(const QByteArray& bytes) {
    try {
        ParseInterfaceXml(bytes, u"坏.xml"_s);
    } catch (const Error& e) {
        return e.Message();
    }
    return u"(no error)"_s;
}

} // namespace

TEST(InterfaceXml, AttributeNamesIgnoreCaseAndTheFirstOfTwoCounts) {
    // The row with an empty first value shows that presence decides, not content: `Variable=""
    // vARIABLE="B"` gives an empty string, not B. The rows with `Name` and `Variables` show that
    // neither another attribute nor a longer name that begins alike is taken for `Variable`.
    struct Case {
        const char* attributes;
        QString variable;
    } cases[] = {
        {R"(Variable="A")", u"A"_s},
        {R"(variable="A")", u"A"_s},
        {R"(VARIABLE="A" Variable="B")", u"A"_s},
        {R"(Variable="" vARIABLE="B")", u""_s},
        {R"(Name="x")", u""_s},
        {R"(Variables="x")", u""_s},
        // Out of the usual order, and the same name again after others.
        {R"(Remark="r" Variable="A" OrdCode="1" Name="n" variable="B" Unit="u")", u"A"_s},
    };
    for (const Case& c : cases) {
        const auto doc = Parse(u"<Project><BasicInforTable><BasicInforItem "_s + QString::fromUtf8(c.attributes) +
                               u"/></BasicInforTable></Project>"_s);
        // The size is asserted, not just expected, because the next line indexes element 0; a
        // failed ASSERT leaves the test function before that happens.
        ASSERT_EQ(doc.basicInfor.size(), 1u) << c.attributes;
        EXPECT_EQ(doc.basicInfor[0].Variable, c.variable) << c.attributes;
    }
    {
        const auto doc = Parse(uR"(<Project><BasicInforTable><BasicInforItem Unit="u" Name="n" Remark="r" OrdCode="1" Content="c"/></BasicInforTable></Project>)"_s);
        ASSERT_EQ(doc.basicInfor.size(), 1u);
        const BasicInforItem& b = doc.basicInfor[0];
        // Joining the fields checks all five at once: the file gives them in the order u, n, r, 1,
        // c, and each must land in its own member for the sum to read "1nucr".
        EXPECT_EQ(b.OrdCode + b.Name + b.Unit + b.Content + b.Remark, u"1nucr"_s);
    }
    // The reader finds an attribute wherever its search starts: no table names one attribute twice.
    auto unique = [](auto fields) {
        QStringList names;
        for (const auto& f : fields)
            names << QString::fromLatin1(f.name).toLower();
        // Names are lowered first because attribute matching ignores case, so "Code" and "CODE" in
        // one table would count as a duplicate. removeDuplicates returns how many entries it took
        // out, and zero means that all names differ.
        return names.removeDuplicates() == 0;
    };
    using namespace interface_fields;
    EXPECT_TRUE(unique(PricedItemFields()) && unique(PricedTitleFields()) && unique(AttributeFields()) &&
                unique(CompositionResourceFields()) && unique(CompositionRateFields()) &&
                unique(ResourceSumFields()) && unique(MachineryListFields()) && unique(ConcreteListFields()) &&
                unique(CostFields()) && unique(OtherProjectFields()) && unique(LaborFields()));
    // The project GUID written as "Guid" is the reader's GUID.
    const auto doc = Parse(uR"(<Project><AttributeTable><Anything Guid="{G}" AREA="32"/><Second Guid="x"/></AttributeTable></Project>)"_s);
    // The attributes come from the first element inside AttributeTable, whatever it is called:
    // `Anything` is read here, and the Guid "x" of `Second` must not replace "{G}".
    ASSERT_TRUE(doc.attributes);
    EXPECT_EQ(doc.attributes->GUID, u"{G}"_s);
    EXPECT_EQ(doc.attributes->Area, u"32"_s);
    EXPECT_FALSE(doc.attributes->SerialNumber); // missing, not empty
}

TEST(InterfaceXml, EntitiesFollowTheFormatsOwnRules) {
    // Text from an "&" to the next ";" is handled as one piece. In "a & b; &amp;" the piece "& b;"
    // is unknown and is copied, then "&amp;" becomes "&". In "&x &amp;" the piece starts at the
    // first "&" and swallows the real entity, so nothing changes. `raw` is put between double
    // quotes, so it must not contain one itself.
    struct Case {
        const char* raw; // as it stands between the quotes
        QString value;
    } cases[] = {
        {"a&amp;b", u"a&b"_s},
        {"&lt;&gt;&apos;&quot;", u"<>'\""_s},
        {"&amp;amp;", u"&amp;"_s}, // undone once
        {"&#65;&#x42;", u"AB"_s},
        {"&#254;", u"\u00FE"_s},
        {"&#255;", u"&#255;"_s},       // not below 255
        {"&#x4E2D;", u"&#x4E2D;"_s},   // other numeric references stay
        {"&#99999999999999999999;", u"&#99999999999999999999;"_s},
        {"&#;&#x;&#xZ1;&#1a;", u"&#;&#x;&#xZ1;&#1a;"_s},
        {"&nbsp;&AMP;", u"&nbsp;&AMP;"_s},
        {"R&D", u"R&D"_s},             // no ";" after it
        {"a & b; &amp;", u"a & b; &"_s}, // "& b;" is other text up to the next ";"
        {"&x &amp;", u"&x &amp;"_s},   // from "&" to the next ";" passes as one piece
        {"m&apos;", u"m'"_s},
    };
    // Each value is checked through the whole reader and through DecodeInterfaceEntities alone.
    // Both must agree, which would break if the reader undid entities once more by ordinary XML
    // rules: "&amp;amp;" would then end as "&", and "&#x4E2D;" as a Chinese character.
    for (const Case& c : cases) {
        const auto doc = Parse(u"<Project><BasicInforTable><BasicInforItem Name=\""_s + QString::fromUtf8(c.raw) +
                               u"\"/></BasicInforTable></Project>"_s);
        ASSERT_EQ(doc.basicInfor.size(), 1u) << c.raw;
        EXPECT_EQ(doc.basicInfor[0].Name, c.value) << c.raw;
        EXPECT_EQ(DecodeInterfaceEntities(QString::fromUtf8(c.raw)), c.value) << c.raw;
    }
}

TEST(InterfaceXml, TheBodyIsGbkWhateverTheDeclarationSays) {
    const QString body = uR"(<Project><BasicInforTable><BasicInforItem Name="土方开挖（含运输）" Unit="m³"/></BasicInforTable></Project>)"_s;
    // The bytes of the body are the same in each round and only the declared name differs, so a
    // changed result could come only from the reader obeying the declaration. That includes
    // "utf-16", which an ordinary XML parser would take as a reason to read two bytes at a time.
    for (const QString& encoding : {u"GB2312"_s, u"UTF-8"_s, u"ISO-8859-1"_s, u"utf-16"_s, u"gbk"_s}) {
        const auto doc = ParseInterfaceXml(Gbk(body, encoding));
        ASSERT_EQ(doc.basicInfor.size(), 1u) << encoding.toStdString();
        EXPECT_EQ(doc.basicInfor[0].Name, u"土方开挖（含运输）"_s) << encoding.toStdString();
        EXPECT_EQ(doc.basicInfor[0].Unit, u"m³"_s) << encoding.toStdString();
    }
    const auto bare = ParseInterfaceXml(gbk::Encode(body)); // no declaration at all
    EXPECT_EQ(bare.basicInfor.at(0).Name, u"土方开挖（含运输）"_s);
    // UTF-8 bytes are not taken for UTF-8 because the declaration says so: they read as GBK.
    const QByteArray utf8 = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>" + body.toUtf8();
    const auto misread = ParseInterfaceXml(utf8);
    // One item is still found although its text is misread. The name is 27 UTF-8 bytes, all of
    // them 0x80 or above, and a GBK trail byte is at least 0x40, so the closing quote (0x22)
    // cannot be drawn into a pair and still ends the value.
    ASSERT_EQ(misread.basicInfor.size(), 1u);
    EXPECT_NE(misread.basicInfor[0].Name, u"土方开挖（含运输）"_s);
    // Pins the misreading exactly: the result is what plain GBK decoding makes of those UTF-8
    // bytes, with no guessing of the encoding and no repair on the way.
    EXPECT_EQ(misread.basicInfor[0].Name, gbk::Decode(u"土方开挖（含运输）"_s.toUtf8()));
}

TEST(InterfaceXml, SectionsAreFoundByTheLookupRules) {
    // The body holds near misses beside the sections that count: repeated tables, a ConstrucTable
    // in the wrong place, unknown element names, and levels deeper than a section reads. Most
    // values are named after what should happen to them, such as "first", "earlier", "old" and
    // "ignored".
    const auto doc = Parse(uR"(
<Project>
  <BasicInforTable><A Variable="first"/></BasicInforTable>
  <BasicInforTable><A Variable="second"/></BasicInforTable>
  <ConstructionTable>
    <ConstrucTable><ConstrucTitle Name="earlier"/></ConstrucTable>
    <ConstrucTable>
      <ConstrucTitle Name="根" Type="9">
        <ConstrucTitle Name="部">
          <ConstrucTitle Name="分部三级"/>
          <ConstructList Type="7" Name="清" Variable="Q1">
            <ConstructNorm Type="8" DEID="12"/>
          </ConstructList>
          <ElectromechanicalTitle Type="7" Name="别的名字"/>
        </ConstrucTitle>
      </ConstrucTitle>
    </ConstrucTable>
    <MetalTable/>
  </ConstructionTable>
  <ConstrucTable><ConstrucTitle Name="not under ConstructionTable"/></ConstrucTable>
  <MeasureProjectTable><MeasureProjectTitle/><MeasureProjectNorm/><ConstructNorm/></MeasureProjectTable>
  <MeasureProjectTable><MeasureProjectTitle/></MeasureProjectTable>
  <CostTable>
    <CostItem Name="一" Level="0"><Whatever Name="一.1"><Deeper Name="一.1.1" Level="7"/></Whatever></CostItem>
    <Other Name="二"/>
  </CostTable>
  <ResourceTable>
    <ConcreteTable><ConcreteList><Item Code="old"/></ConcreteList></ConcreteTable>
    <ConcreteTable>
      <ConcreteList><Item Code="C1"/></ConcreteList>
      <ConcreteList><Item Code="C2"/><Item Code="C3"/></ConcreteList>
      <ConcreteMaterial><M Code="M1" Unit="t" LimitedPrice="250" MaterialsBC="1"/></ConcreteMaterial>
    </ConcreteTable>
    <EWWBBTable><WindPriceTable><W Code="F" Formulas="a+b" Fomulas="c"/></WindPriceTable></EWWBBTable>
    <LaborTable>
      <R dq="华东" OrdCode="1"><S OrdCode="1.1"><T OrdCode="ignored"/></S></R>
      <R OrdCode="2"/>
    </LaborTable>
  </ResourceTable>
  <NormTable>
    <Norm DEID="12"><NormResourceItem Code="R1" Quantity="2"/><Junk/><NormRateItem Name="费" FeeID="3"/>
      <ListResourceItem Code="R2" LimitedPrice=""/></Norm>
  </NormTable>
</Project>)"_s);

    // The flags tell whether a section element stands in the file, apart from what it holds.
    // AttributeTable is left out of this body, so both its flag and the optional attributes must
    // be unset.
    EXPECT_TRUE(doc.hasBasicInforTable && doc.hasConstructionTable && doc.hasResourceTable);
    EXPECT_FALSE(doc.hasAttributeTable);
    EXPECT_FALSE(doc.attributes);
    ASSERT_EQ(doc.basicInfor.size(), 1u); // the first BasicInforTable under Project
    EXPECT_EQ(doc.basicInfor[0].Variable, u"first"_s);

    // The last ConstrucTable under ConstructionTable; kinds by this section's element names.
    const auto& civil = doc.Priced(PricedSectionId::Construc);
    // What is compared of a priced row: its kind, its nesting depth and its name. The tree comes
    // back as a flat list, so order and depth together are all that keeps the structure.
    struct Row {
        PricedRowKind kind;
        int depth;
        QString name;
    };
    // Rows come parent first, then children in document order, with depth 1 for an element
    // directly under the table. ElectromechanicalTitle is a title name of another section, so here
    // it is an ordinary item. "earlier" is absent because the last ConstrucTable replaces the one
    // before it instead of adding to it.
    const std::vector<Row> expected = {
        {PricedRowKind::Title, 1, u"根"_s},  {PricedRowKind::Title, 2, u"部"_s},
        {PricedRowKind::Title, 3, u"分部三级"_s}, {PricedRowKind::Item, 3, u"清"_s},
        {PricedRowKind::Norm, 4, u""_s},     {PricedRowKind::Item, 3, u"别的名字"_s},
    };
    // Asserted because the loop indexes `civil` up to the expected size; a shorter result would be
    // read past its end.
    ASSERT_EQ(civil.size(), expected.size());
    for (std::size_t i = 0; i < expected.size(); ++i) {
        EXPECT_EQ(civil[i].kind, expected[i].kind) << i;
        EXPECT_EQ(civil[i].depth, expected[i].depth) << i;
        EXPECT_EQ(civil[i].Name, expected[i].name) << i;
    }
    EXPECT_EQ(civil[0].Type, u"9"_s); // kept as written; the conversion derives a title's type from its depth
    // ElectromechanicaTable is missing from the body and MetalTable is there but empty. Both give
    // an empty list, so the rows alone do not tell the two apart.
    EXPECT_TRUE(doc.Priced(PricedSectionId::Electromechanica).empty());
    EXPECT_TRUE(doc.Priced(PricedSectionId::Metal).empty());
    // MeasureProjectTable is under Project: the first one; ConstructNorm is no norm there.
    const auto& measures = doc.Priced(PricedSectionId::MeasureProject);
    // Three rows mean the first MeasureProjectTable; the second holds a single title and would
    // give one. This is the opposite of the ConstrucTable rule, where the last one counts.
    ASSERT_EQ(measures.size(), 3u);
    // The kind hangs on the section: MeasureProjectNorm is the norm name here, while
    // ConstructNorm, a norm under ConstrucTable, falls back to an item.
    EXPECT_EQ(measures[1].kind, PricedRowKind::Norm);
    EXPECT_EQ(measures[2].kind, PricedRowKind::Item);

    // Level trees: every element at every depth, whatever its name; Level only when written.
    ASSERT_EQ(doc.costs.size(), 4u);
    EXPECT_EQ(doc.costs[1].Name, u"一.1"_s);
    EXPECT_EQ(doc.costs[1].depth, 1);
    EXPECT_FALSE(doc.costs[1].Level);
    EXPECT_EQ(doc.costs[2].depth, 2);
    EXPECT_EQ(doc.costs[2].Level, u"7"_s);
    EXPECT_EQ(doc.costs[3].depth, 0);

    // Sub-sections: the last ConcreteTable, in it the last ConcreteList.
    ASSERT_EQ(doc.concreteList.size(), 2u);
    EXPECT_EQ(doc.concreteList[0].Code, u"C2"_s);
    ASSERT_EQ(doc.concreteMaterials.size(), 1u);
    EXPECT_EQ(doc.concreteMaterials[0].LimitedPrice, u"250"_s);
    ASSERT_EQ(doc.windPrices.size(), 1u);
    EXPECT_EQ(doc.windPrices[0].Formulas, u"a+b"_s);
    // `Formulas` and `Fomulas` are two separate attributes with separate members. Correcting the
    // odd spelling in the field table would lose the value "c".
    EXPECT_EQ(doc.windPrices[0].Fomulas, u"c"_s);

    // Labour: two levels, nothing deeper.
    ASSERT_EQ(doc.labor.size(), 3u);
    EXPECT_EQ(doc.labor[0].dq, u"华东"_s);
    EXPECT_EQ(doc.labor[1].depth, 1);
    EXPECT_EQ(doc.labor[1].OrdCode, u"1.1"_s);
    EXPECT_EQ(doc.labor[2].OrdCode, u"2"_s);

    // Compositions in document order; other children skipped; LimitedPrice present even when empty.
    ASSERT_EQ(doc.norms.size(), 1u);
    // The element name sets `rate`: NormRateItem gives a rate row, and NormResourceItem and
    // ListResourceItem give resource rows, although a ListResourceItem stands under a Norm here.
    // Junk leaves no gap, so R2 is row 2.
    const auto& rows = doc.norms[0].rows;
    ASSERT_EQ(rows.size(), 3u);
    EXPECT_FALSE(rows[0].rate);
    // No LimitedPrice attribute leaves the optional unset, while `LimitedPrice=""` in row 2 sets
    // it to an empty string. Code that tests the text alone would lose this difference.
    EXPECT_FALSE(rows[0].LimitedPrice);
    EXPECT_TRUE(rows[1].rate);
    EXPECT_EQ(rows[1].FeeID, u"3"_s);
    EXPECT_EQ(rows[2].Code, u"R2"_s);
    EXPECT_EQ(rows[2].LimitedPrice, u""_s);
}

TEST(InterfaceXml, LookupsTakeTheLastEntryAndTheFirstResource) {
    const auto doc = Parse(uR"(
<Project>
  <ResourceTable><ResourceSumTable>
    <I Code="R1" Name="first"/><I Code="R1" Name="second"/>
  </ResourceSumTable></ResourceTable>
  <NormTable><N DEID="7" Tag="a"/><N DEID="007"><NormRateItem Name="later"/></N><N DEID="x"/><N/></NormTable>
  <ListTable><L Variant="Q1"/><L Variant="Q1"><ListRateItem Name="last"/></L></ListTable>
</Project>)"_s);
    // The lookup gives back pointers into `doc`, as the comparison with &doc.norms[3] below shows,
    // so the document has to stay alive and unchanged while they are in use.
    const InterfaceLookup lookup(doc);
    ASSERT_TRUE(lookup.ResourceSum(u"R1"_s));
    EXPECT_EQ(lookup.ResourceSum(u"R1"_s)->Name, u"first"_s);
    // Resource codes are compared with case, unlike attribute names.
    EXPECT_FALSE(lookup.ResourceSum(u"r1"_s));
    ASSERT_TRUE(lookup.NormEntry(u"7"_s));
    // Norm keys are compared as integers, so "7" and "007" are the same norm and the later entry
    // wins. The entry keeps its key as written, which is how the test tells the two apart.
    EXPECT_EQ(lookup.NormEntry(u"7"_s)->key, u"007"_s);
    // A DEID that is no integer reads as 0: the last such entry.
    EXPECT_EQ(lookup.NormEntry(u""_s), &doc.norms[3]);
    // Two entries count as 0 here, the one with DEID "x" at index 2 and the one without DEID at
    // index 3. The later is returned, and a search text that is no integer, like "abc", also
    // searches for 0.
    EXPECT_EQ(lookup.NormEntry(u"abc"_s), &doc.norms[3]);
    ASSERT_TRUE(lookup.ListEntry(u"Q1"_s));
    EXPECT_EQ(lookup.ListEntry(u"Q1"_s)->rows.at(0).Name, u"last"_s);
    EXPECT_FALSE(lookup.ListEntry(u"Q2"_s));
}

TEST(InterfaceXml, BrokenFilesAreRefusedWithWhereReadingStopped) {
    struct Case {
        const char* what;
        QByteArray bytes;
        QString mustContain;
    } cases[] = {
        {"empty", QByteArray(), u"没有根元素"_s},
        {"not XML", "PK\x03\x04\x00\x01garbage", u"第 1 行"_s},
        {"truncated in an attribute",
         Gbk(u"<Project>\r\n  <BasicInforTable>\r\n    <BasicInforItem Name=\"土方"_s), u"第 4 行"_s},
        {"truncated: element path",
         Gbk(u"<Project>\r\n  <BasicInforTable>\r\n    <BasicInforItem Name=\"土方\"/>\r\n"_s),
         u"Project/BasicInforTable/BasicInforItem"_s},
        {"mismatched end", Gbk(u"<Project>\r\n<CostTable>\r\n</Cost>\r\n</Project>"_s), u"不配对"_s},
        {"unquoted attribute", Gbk(u"<Project><CostTable><CostItem Name=工程/></CostTable></Project>"_s),
         u"属性"_s},
        {"column in characters", Gbk(u"<Project>\n  <工程 名=\"一二三\" \"/>"_s), u"第 3 行第 15 列"_s},
        {"two roots", Gbk(u"<Project/>\r\n<Project/>"_s), u"第 3 行第 2 列"_s},
        {"text before the declaration", "x" + Gbk(u"<Project/>"_s), u"开头不是 XML"_s},
        {"UTF-8 byte-order mark read as GBK", "\xEF\xBB\xBF" + Gbk(u"<Project/>"_s), u"第 1 行第 1 列"_s},
    };
    test::ScratchDir dir;
    for (const Case& c : cases) {
        const QString message = ParseError(c.bytes);
        EXPECT_TRUE(message.startsWith(u"接口文件“坏.xml”"_s)) << c.what << ": " << message.toStdString();
        EXPECT_TRUE(message.contains(c.mustContain)) << c.what << ": " << message.toStdString();
        // Read from a file, whose bytes the reader lets go early, the message is the same.
        const QString path = dir.file(u"坏.xml"_s);
        test::WriteBytes(path, c.bytes);
        // The outline reader and the full reader must refuse with the same words, so a user sees
        // one message whichever of them meets the file first.
        for (bool outline : {false, true}) {
            // Set anew in each round, so a message left from the full reading cannot pass for one
            // from the outline.
            QString fromFile = u"(no error)"_s;
            try {
                outline ? ReadInterfaceOutline(path) : ReadInterfaceXml(path);
            } catch (const Error& e) {
                fromFile = e.Message();
            }
            EXPECT_EQ(fromFile, message) << c.what;
        }
    }
}

// The outline is read without parsing the whole file where it can be: it must say what the parser says,
// the same sections, the same attributes or the same error, however the file is written.
TEST(InterfaceXml, TheOutlineSaysWhatTheWholeReadingSays) {
    const QString sections = u"<BasicInforTable/><ConstructionTable/><ResourceTable/>"_s;
    const QString item = u"<AttributeItem Code=\"C&amp;1\" Name=\"大坝\" GUID=\"{G}\" Area=\"32\" Mode=\"1\"/>"_s;
    // Rows are chosen to look harmless to a quick scan yet differ for a real parser. Bytes that
    // are no GBK are appended after encoding, since the encoder takes text. The NUL row gives the
    // length 15 explicitly, because a QByteArray made from a plain C string would end at the NUL.
    struct Case {
        const char* what;
        QByteArray bytes;
    } cases[] = {
        {"the usual file", Gbk(u"<Project>\r\n<AttributeTable>\r\n  "_s + item + u"\r\n</AttributeTable>"_s + sections +
                               u"</Project>\r\n"_s)},
        {"no declaration, single quotes, blanks around =",
         gbk::Encode(u"<Project><AttributeTable><A Name = '工程' Code\t=\r\n\"x\"></A></AttributeTable></Project>"_s)},
        {"markup characters inside values", Gbk(u"<P><AttributeTable><A Name=\"a<b>/c\" Code='\"'/></AttributeTable></P>"_s)},
        {"the first element nested, text before it",
         Gbk(u"<P><AttributeTable>文字<A Name=\"外\"><B Name=\"内\"/></A><A Name=\"二\"/></AttributeTable></P>"_s)},
        {"an empty first table, a second one", Gbk(u"<P><AttributeTable/><AttributeTable>"_s + item + u"</AttributeTable></P>"_s)},
        {"sections deeper down do not count",
         Gbk(u"<P><X><BasicInforTable/><ConstructionTable/></X><ResourceTable></ResourceTable></P>"_s)},
        {"a root alone", Gbk(u"<Project/>"_s)},
        {"names with dots, dashes, colons and Chinese", Gbk(u"<工程.a-b:c><属性 名=\"1\"/></工程.a-b:c >\r\n"_s)},
        {"a comment, CDATA and a processing instruction",
         Gbk(u"<!-- 注 --><P><?pi x?><AttributeTable><![CDATA[<x>]]>"_s + item + u"</AttributeTable></P><!--end-->"_s)},
        {"a doctype", Gbk(u"<!DOCTYPE P><P><AttributeTable>"_s + item + u"</AttributeTable></P>"_s)},
        {"line breaks of every kind in values", Gbk(u"<P><AttributeTable><A Name=\"a\r\nb\rc\td\"/></AttributeTable></P>"_s)},
        {"bytes that are no GBK", Gbk(u"<P><AttributeTable><A Name=\""_s) + "\x81\xFF\x80" + "\"/></AttributeTable></P>"},
        {"no blank between attributes", Gbk(u"<P><AttributeTable><A Name=\"a\"Code=\"b\"/></AttributeTable></P>"_s)},
        {"a slash not closing", Gbk(u"<P><AttributeTable><A Name=\"a\" / ></AttributeTable></P>"_s)},
        {"an unclosed root", Gbk(u"<P><AttributeTable>"_s + item + u"</AttributeTable>"_s)},
        {"a mismatched end", Gbk(u"<P><AttributeTable></P></AttributeTable>"_s)},
        {"text after the root", Gbk(u"<P/>x"_s)},
        {"a second root", Gbk(u"<P/><Q/>"_s)},
        {"a NUL byte", Gbk(u"<P><AttributeTable>"_s) + QByteArray("<A Name=\"a\0b\"/>", 15) + "</AttributeTable></P>"},
        {"a blank after <", Gbk(u"<P>< A/></P>"_s)},
        {"a declaration without a blank", gbk::Encode(u"<?xml?><P/>"_s)},
        {"nothing but blanks", QByteArray(" \r\n")},
        {"nested beyond the bound", Gbk(u"<P>"_s.repeated(kMaxInterfaceDepth + 1) + u"</P>"_s.repeated(kMaxInterfaceDepth + 1))},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Both stay empty when reading succeeds, so the one comparison of errors covers two
        // things: both accept the file, or both refuse it with the same message. After a refusal
        // the two documents are still as default-constructed, and the later checks hold trivially.
        QString fullError, outlineError;
        InterfaceDocument full, outline;
        try {
            full = ParseInterfaceXml(c.bytes, u"f.xml"_s);
        } catch (const Error& e) {
            fullError = e.Message();
        }
        try {
            outline = ParseInterfaceOutline(c.bytes, u"f.xml"_s);
        } catch (const Error& e) {
            outlineError = e.Message();
        }
        EXPECT_EQ(outlineError, fullError);
        EXPECT_EQ(outline.hasAttributeTable, full.hasAttributeTable);
        EXPECT_EQ(outline.hasBasicInforTable, full.hasBasicInforTable);
        EXPECT_EQ(outline.hasConstructionTable, full.hasConstructionTable);
        EXPECT_EQ(outline.hasResourceTable, full.hasResourceTable);
        // Compares the optionals whole: both unset, or both set with equal members. That covers
        // entity decoding, line breaks in values and missing attributes as well as the plain
        // texts.
        EXPECT_EQ(outline.attributes, full.attributes);
    }
    // The usual file, read from disk as the import reads it.
    test::ScratchDir dir;
    const QString path = dir.file(u"清单.xml"_s);
    // Uses row 0 of the table, and the values checked below are those of `item` in it, so that row
    // has to stay first. "C&1" also shows that the outline undoes "&amp;" as the full reading
    // does.
    test::WriteBytes(path, cases[0].bytes);
    const InterfaceDocument read = ReadInterfaceOutline(path);
    ASSERT_TRUE(read.attributes);
    EXPECT_EQ(read.attributes->Code, u"C&1"_s);
    EXPECT_EQ(read.attributes->Name, u"大坝"_s);
    EXPECT_EQ(read.attributes->Mode, u"1"_s);
    EXPECT_TRUE(read.hasAttributeTable && read.hasBasicInforTable && read.hasConstructionTable && read.hasResourceTable);
}

TEST(InterfaceXml, MissingAndOversizedFilesAreRefused) {
    test::ScratchDir dir;
    EXPECT_THROW(ReadInterfaceXml(dir.file(u"无此文件.组价文件"_s)), Error);
    // A sparse file larger than the limit is refused before it is read.
    const QString huge = dir.file(u"huge.xml"_s);
    QFile f(huge);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    // One byte over is the smallest size that must be refused. Resizing sets the length without
    // writing content, so the test needs neither the time nor the memory for a real file of that
    // size.
    ASSERT_TRUE(f.resize(kMaxInterfaceFileBytes + 1));
    f.close();
    try {
        ReadInterfaceXml(huge);
        // Reached only when the oversized file was accepted. FAIL records the failure and returns
        // from the test, and it is no Error, so the handler below does not swallow it.
        FAIL() << "no error";
    } catch (const Error& e) {
        EXPECT_TRUE(e.Message().contains(u"过大"_s)) << e.Message().toStdString();
    }
}

// Markup that would take far more memory than its size, or nest without end, is refused before it is
// parsed, with the bound named; a real file of the same size is read.
TEST(InterfaceXml, MarkupBeyondItsBoundsIsRefusedBeforeParsing) {
    // Leaves Project and BasicInforTable open, so anything put after it starts two levels deep.
    // `tail` closes both again.
    const QByteArray head = "<?xml version=\"1.0\"?><Project><AttributeTable><AttributeItem Code=\"1\"/></AttributeTable>"
                            "<BasicInforTable>";
    const QByteArray tail = "</BasicInforTable></Project>";
    const QByteArray item = "<BasicInforItem OrdCode=\"1\" Name=\"工程名称\" Content=\"青山水库除险加固工程\" "
                            "Variable=\"JBXX_GCSX_GCMC\" Remark=\"\"/>\r\n";
    struct Case {
        const char* what;
        QByteArray text;
        const char* message; // empty: read
    };
    // Each refused row stays small: 600,000 times "<a/>" is 2.4 MB. With the two elements open in
    // `head`, 65 more make a depth of 67, above the bound of 64, while 60 make 62 and are read.
    // The real file has 30,000 items with five attributes each, so it shows that the bounds leave
    // normal data alone.
    const Case cases[] = {
        {"empty elements", head + QByteArray("<a/>").repeated(600000) + tail, "的元素过多"},
        {"empty attributes", head + "<a " + QByteArray("b=\"\" ").repeated(1200000) + "/>" + tail, "的属性过多"},
        {"endless nesting", head + QByteArray("<a>").repeated(65) + QByteArray("</a>").repeated(65) + tail, "嵌套超过 64 层"},
        {"nesting within the bound", head + QByteArray("<a>").repeated(60) + QByteArray("</a>").repeated(60) + tail, ""},
        {"a real file of some megabytes", head + item.repeated(30000) + tail, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        try {
            const InterfaceDocument doc = ParseInterfaceXml(gbk::Encode(QString::fromUtf8(c.text)), u"x.xml"_s);
            // This line runs only if nothing was thrown, so a row that names a message fails here
            // when its text is accepted.
            EXPECT_STREQ(c.message, "");
            // Picks out the real file by its element name; `head` contains only BasicInforTable,
            // which does not match. The count shows that no item was dropped on the way.
            if (c.text.contains("BasicInforItem")) {
                EXPECT_EQ(doc.basicInfor.size(), 30000u);
            }
        } catch (const Error& e) {
            // Every string contains the empty string, so the message check alone would let a
            // wrongly refused row pass. `*c.message` is zero for a row that should be read and
            // turns such a refusal into a failure.
            EXPECT_TRUE(e.Message().contains(QString::fromUtf8(c.message)) && *c.message) << e.Message().toStdString();
        }
    }
}

TEST(InterfaceXml, ValuesReadAsTheFormatSays) {
    // An integer must be written as one and fit 32 bits: "1e3" is the number 1000 but no integer,
    // and 2147483648 is one too large. Truth is a number other than zero or the word "true" in any
    // case; everything else, "yes" and the overflowing "1e999" included, is false.
    struct Case {
        QString text;
        std::optional<double> number;
        std::optional<qint32> integer;
        bool truth;
    } cases[] = {
        {u"0"_s, 0.0, 0, false},
        {u"-1"_s, -1.0, -1, true},
        {u"12.5"_s, 12.5, std::nullopt, true},
        {u" 3 "_s, 3.0, 3, true},
        {u"+.5"_s, 0.5, std::nullopt, true},
        {u"1e3"_s, 1000.0, std::nullopt, true},
        {u"2147483647"_s, 2147483647.0, 2147483647, true},
        {u"2147483648"_s, 2147483648.0, std::nullopt, true},
        {u"-2147483648"_s, -2147483648.0, std::numeric_limits<qint32>::min(), true},
        {u"True"_s, std::nullopt, std::nullopt, true},
        {u"tRUE"_s, std::nullopt, std::nullopt, true},
        {u"False"_s, std::nullopt, std::nullopt, false},
        {u"yes"_s, std::nullopt, std::nullopt, false},
        {u""_s, std::nullopt, std::nullopt, false},
        {u"1,5"_s, std::nullopt, std::nullopt, false},
        {u"inf"_s, std::nullopt, std::nullopt, false},
        {u"0x10"_s, std::nullopt, std::nullopt, false},
        {u"1e999"_s, std::nullopt, std::nullopt, false},
        {u"１２"_s, std::nullopt, std::nullopt, false}, // full-width digits are no number
    };
    for (const Case& c : cases) {
        // The optionals are compared, so "no number" and 0 stay different results: "0" must give
        // 0.0 and the empty text must give nothing.
        EXPECT_EQ(ReadNumber(c.text), c.number) << c.text.toStdString();
        EXPECT_EQ(ReadInteger(c.text), c.integer) << c.text.toStdString();
        EXPECT_EQ(ReadTruth(c.text), c.truth) << c.text.toStdString();
    }
}

TEST(InterfaceXml, NumbersAreWrittenInTheirShortestForm) {
    // Values are rounded to 15 significant digits and written without exponent or trailing
    // fraction zeros. 0.1 + 0.2 is stored as 0.30000000000000004 and becomes "0.3";
    // 123456789012345678 keeps 123456789012346 and is filled up with three zeros;
    // 999999999999999.9 has 16 digits and rounds up to 1000000000000000. Negative zero loses its
    // sign.
    struct Case {
        double value;
        const char* text;
    } cases[] = {
        {0.0, "0"},
        {-0.0, "0"},
        {12.5, "12.5"},
        {100, "100"},
        {-2.5, "-2.5"},
        {0.1 + 0.2, "0.3"},
        {1.0 / 3, "0.333333333333333"},
        {2.0 / 3, "0.666666666666667"},
        {123456789012345678.0, "123456789012346000"},
        {1e20, "100000000000000000000"},
        {1.5e-7, "0.00000015"},
        {999999999999999.9, "1000000000000000"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(InterfaceNumberText(c.value), QString::fromLatin1(c.text)) << c.text;
}

namespace {

// A small project as an export makes it: one of each kind of element that shows the layout.
InterfaceDocument SmallExport() {
    InterfaceDocument d;
    d.hasAttributeTable = d.hasBasicInforTable = d.hasConstructionTable = d.hasResourceTable = true;
    AttributeItem& a = d.attributes.emplace();
    a.Code = u"HT-01"_s;
    a.Name = u"某水库除险加固工程"_s;
    a.Version = u"2.0"_s;
    a.Basis = u"水总〔2014〕429号"_s;
    a.GUID = u"{6F9619FF-8B86-D011-B42D-00C04FC964FF}"_s;
    a.Area = u"32"_s;
    // Filled by position, with the two {} leaving Unit and Remark empty. The content holds all
    // five characters that need escaping: the double quote, "&", "<", ">" and the apostrophe.
    d.basicInfor.push_back({u"1"_s, u"招标人"_s, {}, u"\"甲\" & <乙>'s"_s, {}, u"JBXX_ZB_ZBR"_s});
    auto& civil = d.Priced(PricedSectionId::Construc);
    PricedRow root;
    root.kind = PricedRowKind::Title;
    root.depth = 1;
    root.Name = u"建筑工程"_s;
    root.Variable = u"JZBF"_s;
    // A copy of `root`, so it is a title too. What differs must be set again, and Variable has to
    // be cleared, or "JZBF" would turn up in the second title as well.
    PricedRow division = root;
    division.depth = 2;
    division.OrdCode = u"1"_s;
    division.Name = u"土方工程"_s;
    division.Variable.clear();
    PricedRow item;
    // The kind is left at its default, which the expected text shows written as ConstructList, the
    // item element.
    item.depth = 3;
    item.Type = u"7"_s;
    item.Code = u"500101001001"_s;
    item.Name = u"土方开挖"_s;
    item.Unit = u"m3"_s;
    item.Quantity = u"1200"_s;
    item.Rate = u"12.5"_s;
    item.Total = u"15000"_s;
    item.Mainflag = u"True"_s;
    item.DEID = u"99"_s; // only budget software writes it
    // Rows are stored flat with each parent before its children. The depths 1, 2 and 3 alone make
    // the writer nest them, so changing the order would change the tree.
    civil = {root, division, item};
    LevelRow other;
    other.OrdCode = u"1"_s;
    other.Name = u"暂列金额"_s;
    other.Total = u"50000"_s;
    other.Level = u"0"_s;
    d.otherProjects.push_back(other);
    return d;
}

// The literals in this source break lines with LF alone, while the format uses CR LF. The breaks
// are changed before encoding, so the result can be compared byte for byte.
QByteArray CrLfGbk(const char* utf8) { return gbk::Encode(QString::fromUtf8(utf8).replace(u"\n"_s, u"\r\n"_s)); }

// Shows the layout rules: two blanks per level, a table without rows as a self-closing element, an
// empty text as an empty attribute, and the GUID under the name "Guid". Titles have no Type
// attribute, and the DEID "99" of the item is nowhere to be seen.
const char* const kSmallExport = R"(<?xml version="1.0" encoding="GB2312"?>
<Project>
  <AttributeTable>
    <AttributeItem Code="HT-01" Name="某水库除险加固工程" Version="2.0" Basis="水总〔2014〕429号" Guid="{6F9619FF-8B86-D011-B42D-00C04FC964FF}" Area="32"/>
  </AttributeTable>
  <BasicInforTable>
    <BasicInforItem OrdCode="1" Name="招标人" Unit="" Content="&quot;甲&quot; &amp; &lt;乙&gt;&apos;s" Remark="" Variable="JBXX_ZB_ZBR"/>
  </BasicInforTable>
  <RateSetBBTable/>
  <ConstructionTable>
    <ConstrucTable>
      <ConstrucTitle OrdCode="" Code="" Name="建筑工程" Attr="" Unit="" Formulas="" Quantity="" Total="" Remark="" Variable="JZBF">
        <ConstrucTitle OrdCode="1" Code="" Name="土方工程" Attr="" Unit="" Formulas="" Quantity="" Total="" Remark="" Variable="">
          <ConstructList OrdCode="" Code="500101001001" Name="土方开挖" Type="7" Attr="" Unit="m3" Ratio="" Formulas="" Quantity="1200" Rate="12.5" Total="15000" EquipmentRate="" EquipmentTotal="" Labor="" Machine="" Material="" Other="" Measures="" Overhead="" Fees="" Profit="" LaborReserve="" Materialreserve="" Taxes="" RatePrivilege="" Remark="" Variable="" Mainflag="True" RateGroup="" TechnicalTerm="" ArchitecturePriceUpper="" ArchitecturePriceLower="" EquipmentPriceLower="" EquipmentPriceUpper=""/>
        </ConstrucTitle>
      </ConstrucTitle>
    </ConstrucTable>
    <ElectromechanicaTable/>
    <MetalTable/>
  </ConstructionTable>
  <MeasureProjectTable/>
  <OtherProjectTable>
    <OtherProjectsItem OrdCode="1" Name="暂列金额" Unit="" Quantity="" Price="" Total="50000" Remark="" Variable="" Level="0"/>
  </OtherProjectTable>
  <SporadicWorkProjectTable/>
  <CostTable/>
  <ResourceTable>
    <PrimaryMaterialTable/>
    <ResourceSumTable/>
    <BiddingMaterialTable/>
    <BiddingMachineTable/>
    <ConcreteTable>
      <ConcreteList/>
    </ConcreteTable>
    <ConstructionMachineryTable>
      <ConstructionMachineryList/>
    </ConstructionMachineryTable>
    <EWWBBTable>
      <WindPriceTable/>
      <WaterPriceTable/>
      <ElectrovalenceTable/>
      <BallastPriceTable/>
      <BallastListTable/>
    </EWWBBTable>
  </ResourceTable>
</Project>
)";

} // namespace

TEST(InterfaceXml, WriterOutputIsByteExact) {
    const InterfaceDocument doc = SmallExport();
    const QByteArray expected = CrLfGbk(kSmallExport);
    EXPECT_EQ(WriteInterfaceXml(doc), expected);

    // The control-price switch trades the four price limits for BRate and BEquipmentRate.
    QString control = QString::fromUtf8(kSmallExport);
    // Derives the second expectation from the first, so the two cannot drift apart. The
    // replacement does nothing if the text is not found, so a change to the last attributes of the
    // item in kSmallExport has to be made here as well.
    control.replace(
        u"ArchitecturePriceUpper=\"\" ArchitecturePriceLower=\"\" EquipmentPriceLower=\"\" EquipmentPriceUpper=\"\""_s,
        u"BRate=\"\" BEquipmentRate=\"\""_s);
    EXPECT_EQ(WriteInterfaceXml(doc, {.controlPrice = true}), CrLfGbk(control.toUtf8().constData()));

    // An attribute whose value is missing is left out.
    InterfaceDocument partial = doc;
    // Resetting makes the value missing, which is not the same as empty: an empty string would
    // still be written as `Code=""`.
    partial.attributes->Code.reset();
    partial.attributes->Basis.reset();
    const QByteArray bytes = WriteInterfaceXml(partial);
    // The searched text proves both omissions: Name follows directly after the element name, so
    // Code is gone, and Guid follows directly after Version, so Basis is gone.
    EXPECT_NE(bytes.indexOf(gbk::Encode(u"<AttributeItem Name=\"某水库除险加固工程\" Version=\"2.0\" Guid="_s)), -1);

    test::ScratchDir dir;
    const QString path = dir.file(u"招标清单.xml"_s);
    SaveInterfaceXml(doc, path);
    EXPECT_EQ(test::ReadBytes(path), expected);
    // The file is compared with a parse of the expected bytes and not with `doc`, because `doc`
    // carries a DEID that is not written and so cannot come back.
    EXPECT_EQ(ReadInterfaceXml(path), ParseInterfaceXml(expected));
}

namespace {

// Fills every attribute that the writer writes under `options` with text of its own, Chinese and
// escapes included; optional ones every other time, so that missing ones travel too.
template <class T>
void Fill(T& item, std::span<const interface_fields::Field<T>> fields, const InterfaceWriteOptions& options, int seed) {
    using namespace interface_fields;
    // Counts the position in the field table, skipped fields included. A field therefore gets the
    // same number, and the same turn at being missing, under any options.
    int n = 0;
    for (const Field<T>& f : fields) {
        const bool readOnly = f.use & kReadOnly;
        // Decides as the writer does: read-only fields need readerParts, the price limits are
        // written unless controlPrice is set, the control fields only when it is, and all others
        // always. If the writer's rule changes, this one has to follow.
        const bool written = readOnly ? options.readerParts
                             : (f.use & kWriteLimits) ? !options.controlPrice
                             : (f.use & kWriteControl) ? options.controlPrice
                                                         : true;
        ++n;
        // A field that will not be written must stay as default-constructed. The round trip
        // compares whole documents, so a value the writer leaves out would make the two differ.
        if (!written)
            continue;
        // Holds field name, seed and position, so a value that lands in the wrong member or row is
        // told at once. With seed 0, a field Code at position 1 would get Code值0&<'"1.
        const QString value = QStringLiteral("%1值%2&<'\"%3").arg(QString::fromLatin1(f.name)).arg(seed).arg(n);
        // A field points either to a plain text member or to an optional one. With seeds 0 and 1,
        // as for the paired rows, an optional field at position 3 is missing for seed 1 and set
        // for seed 0, so each one travels both ways.
        if (f.text)
            item.*(f.text) = value;
        else if ((seed + n) % 2)
            item.*(f.optional) = value;
    }
}

InterfaceDocument FullDocument(const InterfaceWriteOptions& o) {
    using namespace interface_fields;
    InterfaceDocument d;
    // The reader sets these flags when it finds the sections, and the writer writes all four. They
    // must be set here, or the document read back would not equal this one.
    d.hasAttributeTable = d.hasBasicInforTable = d.hasConstructionTable = d.hasResourceTable = true;
    Fill(d.attributes.emplace(), AttributeFields(), o, 1);
    for (int i = 0; i < 2; ++i) {
        Fill(d.basicInfor.emplace_back(), BasicInforFields(), o, i);
        Fill(d.rateSets.emplace_back(), RateSetFields(), o, i);
        Fill(d.primaryMaterials.emplace_back(), PrimaryMaterialFields(), o, i);
        Fill(d.resourceSums.emplace_back(), ResourceSumFields(), o, i);
        Fill(d.biddingMaterials.emplace_back(), BiddingMaterialFields(), o, i);
        Fill(d.biddingMachines.emplace_back(), BiddingMachineFields(), o, i);
        Fill(d.concreteList.emplace_back(), ConcreteListFields(), o, i);
        Fill(d.machineryList.emplace_back(), MachineryListFields(), o, i);
        Fill(d.windPrices.emplace_back(), EnergyPriceFields(), o, i);
        // Wind, water and electricity prices share one field table. The shifted seeds give each
        // list its own values, so swapping two of the tables in writer or reader cannot go
        // unnoticed.
        Fill(d.waterPrices.emplace_back(), EnergyPriceFields(), o, i + 2);
        Fill(d.electricityPrices.emplace_back(), EnergyPriceFields(), o, i + 4);
        Fill(d.ballastPrices.emplace_back(), BallastPriceFields(), o, i);
        Fill(d.ballastList.emplace_back(), BallastListFields(), o, i);
        // These lists are written only with readerParts. Filled under other options they would be
        // lost in writing and break the comparison.
        if (o.readerParts) {
            Fill(d.concreteMaterials.emplace_back(), ConcreteMaterialFields(), o, i);
            Fill(d.machineryMaterials.emplace_back(), MachineryMaterialFields(), o, i);
        }
    }
    // No step goes down by more than one level, since a deeper row needs a parent just before it.
    // Going back up is tested by one level or by two: 4 to 2, and 3 to 1.
    const int depths[] = {1, 2, 3, 3, 4, 2, 3, 1};
    for (int s = 0; s < kPricedSectionCount; ++s)
        for (int i = 0; i < int(std::size(depths)); ++i) {
            PricedRow& r = d.priced[s].emplace_back();
            r.depth = depths[i];
            // Kinds repeat as title, item, norm while the depths follow their own pattern, so a
            // title at depth 3 stands under an item and another under a norm. Nesting must come
            // back from depth alone, not from the kind.
            r.kind = i % 3 == 0 ? PricedRowKind::Title : i % 3 == 1 ? PricedRowKind::Item : PricedRowKind::Norm;
            Fill(r, r.kind == PricedRowKind::Title ? PricedTitleFields() : PricedItemFields(), o, s * 10 + i);
        }
    const int levels[] = {0, 1, 1, 2, 0};
    for (int i = 0; i < int(std::size(levels)); ++i) {
        LevelRow& a = d.otherProjects.emplace_back();
        // Depth is not filled with the attributes because it is none: it exists in the file only
        // as nesting. The pattern 0, 1, 1, 2, 0 has siblings, a grandchild and a return to the
        // top.
        a.depth = levels[i];
        Fill(a, OtherProjectFields(), o, i);
        LevelRow& b = d.sporadicWork.emplace_back();
        b.depth = levels[i];
        Fill(b, SporadicWorkFields(), o, i + 1);
        LevelRow& c = d.costs.emplace_back();
        c.depth = levels[i];
        Fill(c, CostFields(), o, i);
    }
    if (o.readerParts) {
        for (int i = 0; i < 3; ++i) {
            LaborRow& r = d.labor.emplace_back();
            // Only the middle row is a child, since labour rows have no more than two levels when
            // read.
            r.depth = i == 1 ? 1 : 0;
            Fill(r, LaborFields(), o, i);
        }
        for (int i = 0; i < 2; ++i) {
            CompositionEntry& norm = d.norms.emplace_back();
            // Norms are found by an integer key and lists by a text key, so the keys are made to
            // suit: "1" and "2" here, a Chinese text with a number for the lists.
            norm.key = QString::number(i + 1);
            CompositionEntry& list = d.lists.emplace_back();
            list.key = u"清单变量"_s + QString::number(i);
            for (int k = 0; k < 3; ++k) {
                CompositionRow& r = norm.rows.emplace_back();
                // Puts the rate row between two resource rows, so a writer or reader that groups
                // the rows by kind would change their order and fail.
                r.rate = k == 1;
                Fill(r, r.rate ? CompositionRateFields() : CompositionResourceFields(), o, k);
                list.rows.push_back(r);
            }
        }
        // An entry without rows must survive as an entry with its key and not vanish.
        d.lists.emplace_back().key = u"空"_s;
    }
    return d;
}

} // namespace

// An import reads the priced rows and the compositions as it comes to them: what it reads must be what
// the whole reading holds - every section, every row in order, every lookup, and the same refusal -
// whether the file takes the light way (the usual shape) or goes through the parser (anything else).
TEST(InterfaceXml, TheImportReadsWhatTheWholeReadingHolds) {
    const QByteArray written = WriteInterfaceXml(FullDocument({.readerParts = true}), {.readerParts = true});
    // Cuts off the declaration, since Gbk() adds its own and a second one further down would not
    // be well-formed. The comment in the second case can then stand between declaration and root.
    const QString body = gbk::Decode(written).mid(gbk::Decode(written).indexOf(u"<Project"_s));
    const QString priced =
        u"<ConstructionTable><ConstrucTable><ConstrucTitle Name=\"甲\"/></ConstrucTable><ConstrucTable>"
        u"<ConstrucTitle Name=\"乙\"><ConstructList variable=\"V1\" Name='a\r\nb\tc'/><ConstructNorm DEID=\" 7\" "
        u"Name=\"定额\"/></ConstrucTitle></ConstrucTable></ConstructionTable>"_s;
    // Both kinds of key appear twice. DEID "7" and "07" are the same integer, so " 7" in the
    // priced rows means the second entry with its rate row; Variant "V1" also leads to its second
    // entry, the one holding R2.
    const QString compositions =
        u"<NormTable><NormItem DEID=\"7\"><NormResourceItem Code=\"R1\" Quantity=\"1\"/></NormItem>"
        u"<NormItem DEID=\"07\"><NormRateItem Name=\"费\" Rate=\"3\"/><Other/></NormItem></NormTable>"
        u"<ListTable><ListItem Variant=\"V1\"><ListResourceItem Code=\"R1\"/></ListItem>"
        u"<ListItem Variant=\"V1\"><ListResourceItem Code=\"R2\" LimitedPrice=\"\"/></ListItem></ListTable>"_s;
    const QString attribute = u"<AttributeTable><AttributeItem GUID=\"{G}\" Area=\"32\"/></AttributeTable>"_s;
    // The last two descriptions have to begin with "more": the loop uses that word to demand the
    // message about too many elements or attributes.
    struct Case {
        const char* what;
        QByteArray bytes;
    } cases[] = {
        {"a written document", written},
        {"written, then a comment: the parser's way", Gbk(u"<!-- 注 -->"_s + body)},
        {"the last sub-section, the last list entry, norms by the integer of their key, blanks in values",
         Gbk(u"<Project>"_s + attribute + priced + compositions + u"<ResourceTable/></Project>"_s)},
        {"the same with CDATA: the parser's way",
         Gbk(u"<Project>"_s + attribute + priced + u"<![CDATA[x]]>"_s + compositions + u"</Project>"_s)},
        {"no sections at all", Gbk(u"<Project/>"_s)},
        {"not well-formed", Gbk(u"<Project>"_s + priced)},
        {"more elements than the bound", Gbk(u"<P>"_s + u"<a/>"_s.repeated(140000) + u"</P>"_s)},
        {"more attributes than the bound", Gbk(u"<P"_s + u" b=\"\""_s.repeated(280000) + u"/>"_s)},
    };
    test::ScratchDir dir;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const QString path = dir.file(u"清单.xml"_s);
        test::WriteBytes(path, c.bytes);
        QString fullError, importError;
        InterfaceDocument full;
        try {
            full = ReadInterfaceXml(path);
        } catch (const Error& e) {
            fullError = e.Message();
        }
        // Kept outside the try block so that it can be used after it. It stays empty when the
        // import refuses the file, and the round then ends early once the messages have been
        // compared.
        std::optional<InterfaceImportData> read;
        try {
            read.emplace(ReadInterfaceForImport(path));
        } catch (const Error& e) {
            importError = e.Message();
        }
        EXPECT_EQ(importError, fullError);
        if (std::string_view(c.what).starts_with("more")) {
            EXPECT_TRUE(fullError.contains(u"过多"_s)) << fullError.toStdString();
        }
        if (!read)
            continue;
        for (int s = 0; s < kPricedSectionCount; ++s) {
            std::vector<PricedRow> rows;
            // Rows are handed over one at a time and collected in the order they arrive, so the
            // comparison covers order as well as content. The section number serves both as the id
            // asked for and as the index into `priced`.
            read->ForEachPriced(PricedSectionId(s), [&](const PricedRow& r) { rows.push_back(r); });
            EXPECT_TRUE(rows == full.priced[s]) << "section " << s << ": " << rows.size();
        }
        const InterfaceLookup lookup(full);
        // The two entries belong to different documents, so their addresses cannot be compared.
        // They agree when both are missing or when both exist with equal rows.
        auto same = [](const CompositionEntry* a, const CompositionEntry* b) {
            return (!a && !b) || (a && b && a->rows == b->rows);
        };
        // Goes through each entry, repeated keys included. For "V1" both rounds must find the last
        // entry, so an import that kept the first one would fail.
        for (const CompositionEntry& e : full.lists)
            EXPECT_TRUE(same(read->ListEntry(e.key), lookup.ListEntry(e.key))) << e.key.toStdString();
        for (const CompositionEntry& e : full.norms)
            EXPECT_TRUE(same(read->NormEntry(e.key), lookup.NormEntry(e.key))) << e.key.toStdString();
        // "无" is no integer and so asks for norm 0. It is missing because each norm in these cases
        // has a nonzero integer key; a case with a norm of unreadable DEID would have to be left
        // out of this check.
        for (const QString& missing : {u"无"_s, u"999"_s})
            EXPECT_TRUE(!read->ListEntry(missing) && !read->NormEntry(missing));
        // The lookup's pointer minus the start of the vector is the index of the resource it
        // chose. The import must point to the element at that same index in its own document, so
        // with repeated codes both have to choose the same one.
        for (const ResourceSumItem& r : full.resourceSums)
            EXPECT_EQ(read->ResourceSum(r.Code), &read->Document().resourceSums[std::size_t(lookup.ResourceSum(r.Code) - full.resourceSums.data())]);
        // The rest of the document as the whole reading has it.
        InterfaceDocument rest = full;
        // Priced rows and compositions were compared above through the import's own calls. They
        // are emptied on both sides, so how much of them the import leaves in its document does
        // not matter here.
        for (auto& rows : rest.priced)
            rows.clear();
        rest.norms.clear();
        rest.lists.clear();
        InterfaceDocument small = read->Document();
        for (auto& rows : small.priced)
            rows.clear();
        small.norms.clear();
        small.lists.clear();
        EXPECT_TRUE(small == rest);
    }
}

TEST(InterfaceXml, WrittenDocumentsReadBackUnchanged) {
    const InterfaceWriteOptions optionSets[] = {{}, {.controlPrice = true}, {.readerParts = true}};
    for (const InterfaceWriteOptions& o : optionSets) {
        const InterfaceDocument doc = FullDocument(o);
        const QByteArray bytes = WriteInterfaceXml(doc, o);
        const InterfaceDocument back = ParseInterfaceXml(bytes);
        // Compares the whole documents. It holds because FullDocument got the same options as the
        // writer and so filled nothing that the writer leaves out.
        EXPECT_TRUE(back == doc) << "controlPrice " << o.controlPrice << " readerParts " << o.readerParts;
        // Field by field where it is easy to see what went wrong.
        EXPECT_EQ(back.Priced(PricedSectionId::Metal).size(), doc.Priced(PricedSectionId::Metal).size());
        EXPECT_TRUE(back.attributes == doc.attributes);
        EXPECT_TRUE(back.costs == doc.costs);
        EXPECT_TRUE(back.norms == doc.norms);
        // Writing the document read back must give the same bytes, which also catches a difference
        // that the comparison of documents does not look at.
        EXPECT_EQ(WriteInterfaceXml(back, o), bytes);
    }
    // What only budget software writes stays out of an export.
    const InterfaceDocument full = FullDocument({.readerParts = true});
    const InterfaceDocument exported = ParseInterfaceXml(WriteInterfaceXml(full));
    EXPECT_TRUE(exported.norms.empty() && exported.lists.empty() && exported.labor.empty());
    EXPECT_TRUE(exported.concreteMaterials.empty());
    // Row 1 is the item at depth 2, a kind whose field table has DEID. It was filled above, so an
    // empty text here means that it was not written.
    EXPECT_TRUE(exported.Priced(PricedSectionId::Construc)[1].DEID.isEmpty());
    EXPECT_FALSE(exported.attributes->SerialNumber);
}

/*
 * Checks and rewrites zip-based workbooks in memory with libzip. CheckCharacterReferences walks
 * the archive and throws on the first entry with implausible sizes or a bad character reference.
 * NormalisePackage collects rewritten parts in a map, first relationships, then worksheets and the
 * shared string table they feed, and copies the archive with those parts replaced. Both read
 * entries through ReadEntry and report failure as TLimitBreach. The input bytes are used in place,
 * so they must stay alive during the call.
 */
#include "ooxml_package.h"

#include "workbook_readers.h"

#include <zip.h>

#include <QRegularExpression>
#include <QString>
#include <map>
#include <memory>
#include <vector>

namespace ruvo::workbook_detail {
namespace {

// Discarding frees the archive without writing anything, which suits the archives that are only
// read and an output abandoned by an exception.
struct ArchiveClose {
    void operator()(zip_t* z) const { zip_discard(z); }
};
struct SourceFree {
    void operator()(zip_source_t* s) const { zip_source_free(s); }
};

// Limits handed to ReadEntry: 16 MiB for relationship and content type parts, 1 GiB for an entry
// read by the reference check.
constexpr zip_uint64_t kMaxRelsSize = 16 * 1024 * 1024;
constexpr zip_uint64_t kMaxEntrySize = 1024ULL * 1024 * 1024;

// "/xl/worksheets/sheet1.xml" seen from the part folder "xl/" is "worksheets/sheet1.xml".
QByteArray Relative(const QByteArray& target, const QByteArray& partFolder) {
    // The leading slash is dropped first. From "xl/", "/docProps/app.xml" shares no folder and
    // gets one "../" for the slash in "xl/", giving "../docProps/app.xml". With an empty folder
    // the target just loses its slash.
    QByteArray t = target.mid(1);
    if (t.startsWith(partFolder))
        return t.mid(partFolder.size());
    QByteArray up;
    for (char c : partFolder)
        if (c == '/')
            up += "../";
    return up + t;
}

} // namespace

namespace {

QByteArray ReadEntry(zip_t* za, zip_uint64_t idx, const QByteArray& entry, zip_uint64_t limit) {
    zip_stat_t st;
    // The size is compared with the limit before the buffer is allocated, so an oversized claim
    // costs no memory.
    if (zip_stat_index(za, idx, 0, &st) != 0 || !(st.valid & ZIP_STAT_SIZE) || st.size > limit)
        throw TLimitBreach{QStringLiteral("文件已损坏（%1）").arg(QString::fromUtf8(entry))};
    zip_file_t* f = zip_fopen_index(za, idx, 0);
    if (!f)
        throw TLimitBreach{QStringLiteral("文件已损坏（%1）").arg(QString::fromUtf8(entry))};
    QByteArray text(static_cast<qsizetype>(st.size), '\0');
    // An empty entry is not read at all. A failed read returns -1 and a truncated one too few
    // bytes; both differ from the stated size and are refused after the handle has been closed.
    const zip_int64_t got = st.size ? zip_fread(f, text.data(), st.size) : 0;
    zip_fclose(f);
    if (got != static_cast<zip_int64_t>(st.size))
        throw TLimitBreach{QStringLiteral("文件已损坏（%1）").arg(QString::fromUtf8(entry))};
    return text;
}

QByteArray RelativeTargets(const QByteArray& rels, const QByteArray& entry) {
    // Only targets starting with a slash match, so relative ones and web addresses are copied as
    // they are.
    static const QRegularExpression target(QStringLiteral("Target=\"(/[^\"]*)\""));
    // "xl/_rels/workbook.xml.rels" describes parts seen from "xl/".
    const QByteArray folder = entry.left(entry.lastIndexOf("_rels/"));
    const QString s = QString::fromUtf8(rels);
    QString out;
    qsizetype last = 0;
    for (auto it = target.globalMatch(s); it.hasNext();) {
        const auto m = it.next();
        // Only the captured path is replaced; the text between two matches, including the
        // attribute name and quotes, is copied unchanged.
        out += QStringView(s).mid(last, m.capturedStart(1) - last);
        out += QString::fromUtf8(Relative(m.captured(1).toUtf8(), folder));
        last = m.capturedEnd(1);
    }
    out += QStringView(s).mid(last);
    return out.toUtf8();
}

// Replaces the inline strings of a worksheet by shared-string cells numbered from `next`, appending
// their <si> entries to `items`.
QByteArray SharedInlineStrings(const QByteArray& sheet, qsizetype& next, QByteArray& items) {
    // Groups 1 and 2 hold the attributes before and after the type, group 3 the cell's ending and
    // group 4 the content of <is>. The dot has to match line breaks because cell text may contain
    // them.
    static const QRegularExpression cell(
        QStringLiteral("<c(\\s[^>]*?)\\st=\"inlineStr\"([^>]*?)(/>|>\\s*<is>(.*?)</is>\\s*</c>)"),
        QRegularExpression::DotMatchesEverythingOption);
    const QString s = QString::fromUtf8(sheet);
    QString out;
    qsizetype last = 0;
    for (auto it = cell.globalMatch(s); it.hasNext();) {
        const auto m = it.next();
        out += QStringView(s).mid(last, m.capturedStart(0) - last);
        // A self-closing cell has no text, so it only loses its type and keeps its other
        // attributes, such as its style.
        if (m.captured(3) == QStringLiteral("/>")) {
            out += QStringLiteral("<c") + m.captured(1) + m.captured(2) + QStringLiteral("/>");
        } else {
            // The entry is appended in the same step that uses up a number, which keeps position
            // and index together. With `next` at 5, <c r="A1" t="inlineStr"><is><t>x</t></is></c>
            // becomes <c r="A1" t="s"><v>5</v></c>, and <si><t>x</t></si> is added to `items`.
            items += "<si>" + m.captured(4).toUtf8() + "</si>";
            out += QStringLiteral("<c") + m.captured(1) + QStringLiteral(" t=\"s\"") + m.captured(2) +
                   QStringLiteral("><v>%1</v></c>").arg(next++);
        }
        last = m.capturedEnd(0);
    }
    out += QStringView(s).mid(last);
    return out.toUtf8();
}

} // namespace

namespace {

// The first numeric character reference of `text` that is no character, or -1.
qsizetype BadCharacterReference(const QByteArray& text) {
    for (qsizetype at = text.indexOf("&#"); at >= 0; at = text.indexOf("&#", at + 2)) {
        qsizetype i = at + 2;
        const bool hex = i < text.size() && (text[i] == 'x' || text[i] == 'X');
        if (hex)
            ++i;
        long value = 0;
        int digits = 0;
        // The scan stops after nine digits at the latest, and leading zeros count too; more than
        // eight digits are refused below.
        for (; i < text.size() && digits <= 8; ++i, ++digits) {
            const char c = text[i];
            int d = -1;
            if (c >= '0' && c <= '9')
                d = c - '0';
            else if (hex && c >= 'a' && c <= 'f')
                d = c - 'a' + 10;
            else if (hex && c >= 'A' && c <= 'F')
                d = c - 'A' + 10;
            if (d < 0)
                break;
            value = value * (hex ? 16 : 10) + d;
        }
        const bool closed = i < text.size() && text[i] == ';';
        // A reference must be closed by a semicolon and name a code point from 1 to 0x10FFFF
        // outside the surrogates. "&#65;" passes; "&#0;", "&#xD800;" and "&#65 " do not.
        if (!closed || digits == 0 || digits > 8 || value < 1 || value > 0x10FFFF || (value >= 0xD800 && value <= 0xDFFF))
            return at;
    }
    return -1;
}

} // namespace

void CheckCharacterReferences(const QByteArray& package) {
    zip_error_t err;
    zip_error_init(&err);
    std::unique_ptr<zip_source_t, SourceFree> src(
        zip_source_buffer_create(package.constData(), static_cast<zip_uint64_t>(package.size()), 0, &err));
    if (!src)
        throw TLimitBreach{QStringLiteral("文件已损坏（无法读取压缩包）")};
    // Strict: an archive whose directories disagree may read one way here and another in liborcus.
    std::unique_ptr<zip_t, ArchiveClose> za(zip_open_from_source(src.get(), ZIP_RDONLY | ZIP_CHECKCONS, &err));
    zip_error_fini(&err);
    if (!za)
        throw TLimitBreach{QStringLiteral("文件已损坏（无法读取压缩包）")};
    // A successful open takes over the caller's reference to the source. The extra one belongs to
    // `src`, so that both guards can release theirs; `za` is declared later and therefore goes
    // first.
    zip_source_keep(src.get());
    const zip_int64_t n = zip_get_num_entries(za.get(), 0);
    if (n <= 0)
        throw TLimitBreach{QStringLiteral("文件已损坏（压缩包中没有文件）")};
    for (zip_int64_t i = 0; i < n; ++i) {
        const auto idx = static_cast<zip_uint64_t>(i);
        const char* name = zip_get_name(za.get(), idx, 0);
        if (!name)
            continue;
        const QByteArray entry(name);
        // liborcus allocates what the directory claims before it reads: claims beyond the file, or
        // beyond what deflate can expand it to, are refused here.
        zip_stat_t st;
        const auto total = static_cast<zip_uint64_t>(package.size());
        // The compressed size is held to the package size before it is multiplied. A claim of 1000
        // compressed bytes allows at most 1001 * 1100 = 1,101,100 expanded ones. This applies to
        // every named entry, while the text scan below is for .xml and .rels only.
        if (zip_stat_index(za.get(), idx, 0, &st) != 0 || !(st.valid & ZIP_STAT_SIZE) ||
            !(st.valid & ZIP_STAT_COMP_SIZE) || st.comp_size > total || st.size > kMaxEntrySize ||
            st.size > (st.comp_size + 1) * 1100)
            throw TLimitBreach{QStringLiteral("文件已损坏（%1 的大小不合理）").arg(QString::fromUtf8(entry))};
        if (!entry.endsWith(".xml") && !entry.endsWith(".rels"))
            continue;
        const QByteArray text = ReadEntry(za.get(), idx, entry, kMaxEntrySize);
        const qsizetype bad = BadCharacterReference(text);
        // The offset counts from 0 and the message from 1.
        if (bad >= 0)
            throw TLimitBreach{QStringLiteral("文件已损坏（%1 的第 %2 个字节处有不合法的字符引用）")
                                   .arg(QString::fromUtf8(entry))
                                   .arg(bad + 1)};
    }
}

QByteArray NormalisePackage(const QByteArray& package) {
    zip_error_t err;
    zip_error_init(&err);
    std::unique_ptr<zip_source_t, SourceFree> src(
        zip_source_buffer_create(package.constData(), static_cast<zip_uint64_t>(package.size()), 0, &err));
    if (!src)
        throw TLimitBreach{QStringLiteral("文件已损坏（无法读取压缩包）")};
    std::unique_ptr<zip_t, ArchiveClose> za(zip_open_from_source(src.get(), ZIP_RDONLY, &err));
    if (!za) {
        zip_error_fini(&err);
        throw TLimitBreach{QStringLiteral("文件已损坏（无法读取压缩包）")};
    }
    zip_source_keep(src.get()); // the archive no longer owns it
    zip_error_fini(&err);

    const zip_int64_t n = zip_get_num_entries(za.get(), 0);
    // The map orders the entries by name, and emplace keeps the first of several with the same
    // name. The rewritten archive follows this order.
    std::map<QByteArray, zip_uint64_t> entries;
    for (zip_int64_t i = 0; i < n; ++i)
        if (const char* name = zip_get_name(za.get(), static_cast<zip_uint64_t>(i), 0))
            entries.emplace(QByteArray(name), static_cast<zip_uint64_t>(i));

    // The rewritten entries by name; new entries are added at the end.
    std::map<QByteArray, QByteArray> changed;
    for (const auto& [entry, idx] : entries) {
        if (entry.endsWith(".rels")) {
            const QByteArray text = ReadEntry(za.get(), idx, entry, kMaxRelsSize);
            if (text.contains("Target=\"/"))
                changed[entry] = RelativeTargets(text, entry);
        }
    }
    const QByteArray sstName("xl/sharedStrings.xml");
    const bool hasSst = entries.count(sstName) > 0;
    QByteArray sst = hasSst ? ReadEntry(za.get(), entries[sstName], sstName, static_cast<zip_uint64_t>(package.size()) * 64)
                            : QByteArray();
    // Shared strings are numbered from 0, so the count of existing entries is the first free
    // index: with 12 present, the first moved string gets 12. The "<si " form covers entries with
    // attributes.
    qsizetype next = sst.count("<si>") + sst.count("<si ");
    QByteArray items;
    // `next` and `items` run on from sheet to sheet, so the strings of all worksheets end up in
    // one table with continuous numbers.
    for (const auto& [entry, idx] : entries) {
        if (!entry.startsWith("xl/worksheets/") || !entry.endsWith(".xml"))
            continue;
        const QByteArray text = ReadEntry(za.get(), idx, entry, static_cast<zip_uint64_t>(package.size()) * 64);
        if (text.contains("\"inlineStr\""))
            changed[entry] = SharedInlineStrings(text, next, items);
    }
    if (!items.isEmpty()) {
        // New entries go behind the existing ones, because cells already refer to those by
        // position.
        if (hasSst && sst.contains("</sst>")) {
            sst.replace(QByteArray("</sst>"), QByteArray(items + "</sst>"));
        } else {
            // A newly made table also needs a relationship from the workbook and a content type,
            // or a reader would not find the part.
            sst = "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\n"
                  "<sst xmlns=\"http://schemas.openxmlformats.org/spreadsheetml/2006/main\">" + items + "</sst>";
            const QByteArray relsName("xl/_rels/workbook.xml.rels");
            // The first pass may already have rewritten this part; starting from the archive's
            // copy again would lose that.
            QByteArray rels = changed.count(relsName) ? changed[relsName]
                              : entries.count(relsName) ? ReadEntry(za.get(), entries[relsName], relsName, kMaxRelsSize)
                                                        : QByteArray();
            rels.replace("</Relationships>",
                         "<Relationship Id=\"rIdRuvoSst\" Type=\"http://schemas.openxmlformats.org/officeDocument/2006/"
                         "relationships/sharedStrings\" Target=\"sharedStrings.xml\"/></Relationships>");
            changed[relsName] = rels;
            const QByteArray typesName("[Content_Types].xml");
            if (entries.count(typesName)) {
                QByteArray types = ReadEntry(za.get(), entries[typesName], typesName, kMaxRelsSize);
                types.replace("</Types>", "<Override PartName=\"/xl/sharedStrings.xml\" ContentType=\"application/"
                                          "vnd.openxmlformats-officedocument.spreadsheetml.sharedStrings+xml\"/></Types>");
                changed[typesName] = types;
            }
        }
        changed[sstName] = sst;
    }
    if (changed.empty())
        return package;

    // Write the package anew into memory with the changed entries.
    zip_error_init(&err);
    std::unique_ptr<zip_source_t, SourceFree> dst(zip_source_buffer_create(nullptr, 0, 0, &err));
    zip_error_fini(&err);
    if (!dst)
        throw TLimitBreach{QStringLiteral("内存不足")};
    // Closing the output drops the archive's reference to `dst`. This second one keeps the written
    // bytes available for reading back.
    zip_source_keep(dst.get());
    zip_t* out = zip_open_from_source(dst.get(), ZIP_TRUNCATE, nullptr);
    if (!out)
        throw TLimitBreach{QStringLiteral("内存不足")};
    std::unique_ptr<zip_t, ArchiveClose> outGuard(out);
    const auto add = [&](const QByteArray& name, zip_source_t* s) {
        // libzip takes over the source only when the add succeeds, so on failure it must be freed
        // here.
        if (!s || zip_file_add(out, name.constData(), s, ZIP_FL_ENC_UTF_8) < 0) {
            if (s)
                zip_source_free(s);
            throw TLimitBreach{QStringLiteral("文件已损坏（%1）").arg(QString::fromUtf8(name))};
        }
    };
    for (const auto& [entry, idx] : entries) {
        const auto c = changed.find(entry);
        // Neither kind of source copies its data now: the buffers point into `changed`, and
        // unchanged entries are drawn from `za` when the output is closed.
        add(entry, c != changed.end()
                       ? zip_source_buffer(out, c->second.constData(), static_cast<zip_uint64_t>(c->second.size()), 0)
                       : zip_source_zip(out, za.get(), idx, 0, 0, -1));
    }
    // An existing table was already written by the loop under its own name; only a new one is
    // still to be added.
    if (!hasSst && changed.count(sstName))
        add(sstName, zip_source_buffer(out, changed[sstName].constData(),
                                       static_cast<zip_uint64_t>(changed[sstName].size()), 0));
    // The changed buffers and the source archive live until here.
    // A failed close leaves the archive open (an entry copied from a damaged zip fails only here).
    zip_t* closing = outGuard.release();
    if (zip_close(closing) != 0) {
        zip_discard(closing);
        throw TLimitBreach{QStringLiteral("文件已损坏（无法重写压缩包）")};
    }
    QByteArray result;
    if (zip_source_open(dst.get()) != 0)
        throw TLimitBreach{QStringLiteral("内存不足")};
    char buf[65536];
    zip_int64_t r;
    while ((r = zip_source_read(dst.get(), buf, sizeof buf)) > 0)
        result.append(buf, static_cast<qsizetype>(r));
    zip_source_close(dst.get());
    return result;
}

} // namespace ruvo::workbook_detail

// The interface file on its way into the staging store: a generated large file (bench/large_interface)
// read into the document model, then written into a new "IOTemp.mdb" row by row, with compositions
// under their owners, in one transaction. Prints one JSON object.
//
//   read        ReadInterfaceXml of the file (GBK decoding, parsing, the model)
//   staging     CreateTables and InsertValues of every priced row, composition row and resource summary
//               row, values converted as the import converts them
//   rows/s      staged rows divided by read + staging time
//   memory      the resident-set high-water mark of a fresh process during read and staging
//   linearity   the same for a file twice as large: its time over the first one's (target <= 2.2)
// Every figure is the median of the repetitions (--repetitions N, default 3); each run is a fresh
// process, so that one size's memory does not colour the other's.

#include "data_base_file.h"
#include "interface_xml_reader.h"
#include "interface_xml_writer.h"
#include "large_interface.h"

#include <QDir>
#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>
#include <QUuid>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <fcntl.h>
#include <stdexcept>
#include <string>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

using namespace ruvo;

namespace {

constexpr double kLinearTarget = 2.2;

long long StatusBytes(const char* key) {
    FILE* f = std::fopen("/proc/self/status", "r");
    if (!f)
        throw std::runtime_error("cannot read /proc/self/status");
    char line[256];
    long long kb = -1;
    const std::size_t n = std::strlen(key);
    while (std::fgets(line, sizeof line, f))
        if (std::strncmp(line, key, n) == 0 && line[n] == ':')
            kb = std::atoll(line + n + 1);
    std::fclose(f);
    return kb * 1024;
}

double Seconds(std::chrono::steady_clock::time_point since) {
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - since).count();
}

QVariant Convert(StagingType type, const QString& text) {
    switch (type) {
    case StagingType::Double: {
        const auto v = ReadNumber(text);
        return v ? QVariant(*v) : QVariant();
    }
    case StagingType::Int:
        return ReadInteger(text).value_or(0);
    case StagingType::Bit:
        return ReadInteger(text).value_or(0) != 0;
    default:
        return text;
    }
}

// One prepared column list per staging table, with the type of each column.
struct Target {
    QString table, columns;
    std::vector<StagingType> types;
    explicit Target(const QString& t, const QStringList& names) : table(t), columns(names.join(u',')) {
        const StagingTable* s = FindStagingTable(t);
        for (const QString& n : names)
            types.push_back(s->columns[std::size_t(s->ColumnIndex(n))].type);
    }
};

struct PricedColumn {
    const char* column;
    QString PricedRow::*member;
};
const PricedColumn kPriced[] = {
    {"OrdCode", &PricedRow::OrdCode}, {"Code", &PricedRow::Code}, {"Type", &PricedRow::Type},
    {"Name", &PricedRow::Name}, {"Attr", &PricedRow::Attr}, {"Unit", &PricedRow::Unit},
    {"Ratio", &PricedRow::Ratio}, {"Fomulas", &PricedRow::Formulas}, {"Quantity", &PricedRow::Quantity},
    {"Rate", &PricedRow::Rate}, {"Total", &PricedRow::Total}, {"EquipmentRate", &PricedRow::EquipmentRate},
    {"EquipmentTotal", &PricedRow::EquipmentTotal}, {"RateClass", &PricedRow::RateClass},
    {"Labor", &PricedRow::Labor}, {"Machine", &PricedRow::Machine}, {"Material", &PricedRow::Material},
    {"Other", &PricedRow::Other}, {"Measures", &PricedRow::Measures}, {"Overhead", &PricedRow::Overhead},
    {"Fees", &PricedRow::Fees}, {"Profit", &PricedRow::Profit}, {"LaborReserve", &PricedRow::LaborReserve},
    {"Materialreserve", &PricedRow::Materialreserve}, {"Taxes", &PricedRow::Taxes},
    {"RatePrivilege", &PricedRow::RatePrivilege}, {"Remark", &PricedRow::Remark},
    {"Variable", &PricedRow::Variable}, {"Mainflag", &PricedRow::Mainflag}, {"RateGroup", &PricedRow::RateGroup},
    {"DEID", &PricedRow::DEID}, {"TechnicalTerm", &PricedRow::TechnicalTerm},
    {"ArchitecturePriceUpper", &PricedRow::ArchitecturePriceUpper},
    {"ArchitecturePriceLower", &PricedRow::ArchitecturePriceLower},
    {"EquipmentPriceUpper", &PricedRow::EquipmentPriceUpper},
    {"EquipmentPriceLower", &PricedRow::EquipmentPriceLower}, {"BRate", &PricedRow::BRate},
    {"BEquipmentRate", &PricedRow::BEquipmentRate},
};

QVariant NewUid() { return QUuid::createUuid(); }

// The rows of the big tables, as the import writes them; returns the number of rows written.
long long Stage(const InterfaceDocument& doc, TDataBaseFile& db) {
    const InterfaceLookup lookup(doc);
    const QString prefixes[kPricedSectionCount] = {u"JZBF"_qs, u"JDBF"_qs, u"JSBF"_qs, u"CSXM"_qs};
    long long rows = 0;
    QStringList pricedNames = {u"Handle"_qs, u"PHandle"_qs, u"UID"_qs};
    for (const PricedColumn& c : kPriced)
        pricedNames << QString::fromLatin1(c.column);
    const QStringList dehlNames = {u"Handle"_qs, u"PHandle"_qs, u"UID"_qs, u"OrdCode"_qs, u"Code"_qs, u"Name"_qs,
                                   u"Spe"_qs, u"Unit"_qs, u"Quantity"_qs, u"Price"_qs, u"LimitedPrice"_qs,
                                   u"Remark"_qs, u"ResourceType"_qs};
    const QStringList deqfNames = {u"Handle"_qs, u"PHandle"_qs, u"UID"_qs, u"OrdCode"_qs, u"Name"_qs, u"Unit"_qs,
                                   u"Rate"_qs, u"Total"_qs, u"Remark"_qs, u"Formula"_qs, u"FeeID"_qs};
    auto compositions = [&](const CompositionEntry* e, int owner, const Target& dehl, const Target& deqf) {
        if (!e)
            return;
        for (const CompositionRow& r : e->rows) {
            if (r.rate) {
                db.InsertValues(deqf.table, deqf.columns,
                                {db.NewHandle(), owner, NewUid(), r.OrdCode, r.Name, r.Unit,
                                 ReadNumber(r.Rate).value_or(0), ReadNumber(r.Total).value_or(0), r.Remark, r.Formula,
                                 ReadInteger(r.FeeID).value_or(0)});
            } else {
                const ResourceSumItem* s = lookup.ResourceSum(r.Code);
                const double price = s ? ReadNumber(s->Price).value_or(0) : 0;
                double limited = s ? ReadNumber(s->LimitedPrice).value_or(0) : 0;
                if (r.LimitedPrice)
                    limited = ReadNumber(*r.LimitedPrice).value_or(0);
                db.InsertValues(dehl.table, dehl.columns,
                                {db.NewHandle(), owner, NewUid(), s ? s->OrdCode : QString(), r.Code,
                                 s ? s->Name : QString(), s ? s->Spe : QString(), s ? s->Unit : QString(),
                                 Convert(StagingType::Double, r.Quantity), price, limited, r.Remark,
                                 s ? s->ResourceType : QString()});
            }
            ++rows;
        }
    };
    for (int s = 0; s < kPricedSectionCount; ++s) {
        const Target priced(prefixes[s], pricedNames);
        const Target dehl(prefixes[s] + u"_DEHL"_qs, dehlNames);
        const Target deqf(prefixes[s] + u"_DEQF"_qs, deqfNames);
        for (const PricedRow& r : doc.priced[s]) {
            const int h = db.NewHandle();
            QVariantList values = {h, 0, NewUid()};
            for (std::size_t i = 0; i < std::size(kPriced); ++i) {
                const QString& text = r.*(kPriced[i].member);
                values << (i == 2 && r.kind == PricedRowKind::Title ? QVariant(QString::number(r.depth))
                                                                    : Convert(priced.types[i + 3], text));
            }
            db.InsertValues(priced.table, priced.columns, values);
            ++rows;
            compositions(lookup.ListEntry(r.Variable), h, dehl, deqf);
            if (r.kind == PricedRowKind::Norm)
                compositions(lookup.NormEntry(r.DEID), h, dehl, deqf);
        }
    }
    const Target cjhz(u"CJHZ"_qs, {u"Handle"_qs, u"PHandle"_qs, u"UID"_qs, u"OrdCode"_qs, u"Code"_qs, u"Name"_qs,
                                  u"Spe"_qs, u"Unit"_qs, u"Quantity"_qs, u"Price"_qs, u"LimitedPrice"_qs,
                                  u"MaterialsBC"_qs, u"TC"_qs, u"Remark"_qs, u"ResourceType"_qs, u"ResourceMark"_qs});
    for (const ResourceSumItem& r : doc.resourceSums) {
        db.InsertValues(cjhz.table, cjhz.columns,
                        {db.NewHandle(), 0, NewUid(), r.OrdCode, r.Code, r.Name, r.Spe, r.Unit, r.Quantity, r.Price,
                         r.LimitedPrice, r.MaterialsBC, r.TC, r.Remark, r.ResourceType, ReadTruth(r.ResourceMark)});
        ++rows;
    }
    const Target zycl(u"ZYCL"_qs, {u"Handle"_qs, u"PHandle"_qs, u"UID"_qs, u"OrdCode"_qs, u"Code"_qs, u"Name"_qs,
                                  u"Unit"_qs, u"Quantity"_qs, u"Price"_qs});
    int position = 0;
    for (const PrimaryMaterialsItem& r : doc.primaryMaterials) {
        db.InsertValues(zycl.table, zycl.columns,
                        {db.NewHandle(), 0, NewUid(), QString::number(++position), r.Code, r.Name, r.Unit,
                         Convert(StagingType::Double, r.Quantity), Convert(StagingType::Double, r.Price)});
        ++rows;
    }
    return rows;
}

struct Run {
    double read = 0, staging = 0;
    long long rows = 0, peak = 0, staged = 0;
};

// In a fresh process: read the file and stage it; the results come back through a pipe.
Run Measure(const QString& file, const QString& folder) {
    int fds[2];
    if (pipe(fds) != 0)
        throw std::runtime_error("pipe");
    const pid_t pid = fork();
    if (pid < 0)
        throw std::runtime_error("fork");
    if (pid == 0) {
        close(fds[0]);
        Run r;
        try {
            const QString staging = folder + u"/IOTemp.mdb"_qs;
            DeleteStagingFile(staging);
            const int fd = ::open("/proc/self/clear_refs", O_WRONLY | O_CLOEXEC);
            if (fd >= 0) {
                (void)!::write(fd, "5", 1); // the high-water mark starts from here
                ::close(fd);
            }
            auto t0 = std::chrono::steady_clock::now();
            const InterfaceDocument doc = ReadInterfaceXml(file);
            r.read = Seconds(t0);
            t0 = std::chrono::steady_clock::now();
            {
                TDataBaseFile db(staging);
                db.CreateTables();
                r.rows = Stage(doc, db);
            }
            r.staging = Seconds(t0);
            r.peak = StatusBytes("VmHWM");
            TDataBaseFile check(staging);
            auto q = check.OpenQuery(u"JZBF_DEHL"_qs);
            while (q.Next())
                ++r.staged;
        } catch (const std::exception& e) {
            std::fprintf(stderr, "%s\n", e.what());
            _exit(1);
        }
        (void)!::write(fds[1], &r, sizeof r);
        _exit(0);
    }
    close(fds[1]);
    Run r;
    const bool got = ::read(fds[0], &r, sizeof r) == sizeof r;
    close(fds[0]);
    int status = 0;
    waitpid(pid, &status, 0);
    if (!got || !WIFEXITED(status) || WEXITSTATUS(status) != 0)
        throw std::runtime_error("measuring run failed");
    return r;
}

// Writes the generated file in a process of its own, so the generator's memory stays out of the runs.
qint64 Generate(const bench::LargeInterfaceShape& shape, const QString& file) {
    const pid_t pid = fork();
    if (pid == 0) {
        try {
            SaveInterfaceXml(bench::MakeLargeInterface(shape), file, {.readerParts = true});
        } catch (const std::exception& e) {
            std::fprintf(stderr, "%s\n", e.what());
            _exit(1);
        }
        _exit(0);
    }
    int status = 0;
    waitpid(pid, &status, 0);
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0)
        throw std::runtime_error("generating the file failed");
    return QFileInfo(file).size();
}

QJsonObject Figures(const std::vector<Run>& runs, qint64 bytes) {
    auto median = [&](auto get) {
        std::vector<double> v;
        for (const Run& r : runs)
            v.push_back(double(get(r)));
        std::sort(v.begin(), v.end());
        return v[v.size() / 2];
    };
    const double read = median([](const Run& r) { return r.read; });
    const double staging = median([](const Run& r) { return r.staging; });
    const double rows = double(runs[0].rows);
    QJsonObject o;
    o[u"file_bytes"_qs] = double(bytes);
    o[u"rows"_qs] = rows;
    o[u"composition_rows_read_back"_qs] = double(runs[0].staged);
    o[u"read_seconds"_qs] = read;
    o[u"staging_seconds"_qs] = staging;
    o[u"total_seconds"_qs] = read + staging;
    o[u"rows_per_second"_qs] = rows / (read + staging);
    o[u"staging_rows_per_second"_qs] = rows / staging;
    o[u"read_megabytes_per_second"_qs] = bytes / read / 1e6;
    o[u"peak_rss_bytes"_qs] = median([](const Run& r) { return r.peak; });
    o[u"peak_rss_per_file_byte"_qs] = median([](const Run& r) { return r.peak; }) / double(bytes);
    return o;
}

} // namespace

int main(int argc, char** argv) {
    int repetitions = 3;
    QString base = QDir::tempPath();
    for (int i = 1; i < argc; ++i) {
        const std::string a = argv[i];
        if (a == "--repetitions" && i + 1 < argc)
            repetitions = std::max(1, std::atoi(argv[++i]));
        else if (a == "--dir" && i + 1 < argc)
            base = QString::fromLocal8Bit(argv[++i]);
    }
    try {
        QTemporaryDir dir(base + u"/ruvo-bench-XXXXXX"_qs);
        if (!dir.isValid())
            throw std::runtime_error("no scratch folder");
        const bench::LargeInterfaceShape shape;
        QJsonObject out;
        std::vector<double> totals;
        for (int factor : {1, 2}) {
            const QString file = dir.filePath(QStringLiteral("large%1.组价文件").arg(factor));
            const qint64 bytes = Generate(bench::Scaled(shape, factor), file);
            std::vector<Run> runs;
            for (int i = 0; i < repetitions; ++i)
                runs.push_back(Measure(file, dir.path()));
            const QJsonObject f = Figures(runs, bytes);
            totals.push_back(f[u"total_seconds"_qs].toDouble());
            out[factor == 1 ? u"single"_qs : u"double"_qs] = f;
        }
        const double ratio = totals[1] / totals[0];
        out[u"time_ratio_double_over_single"_qs] = ratio;
        out[u"time_ratio_target"_qs] = kLinearTarget;
        out[u"linear"_qs] = ratio <= kLinearTarget;
        out[u"shape"_qs] = QJsonObject{{u"priced_items"_qs, shape.pricedItems},
                                       {u"composition_rows"_qs, shape.compositionRows},
                                       {u"resource_rows"_qs, shape.resourceRows}};
        std::printf("%s\n", QJsonDocument(out).toJson(QJsonDocument::Indented).constData());
    } catch (const std::exception& e) {
        std::fprintf(stderr, "bench_interface_xml: %s\n", e.what());
        return 1;
    }
    return 0;
}

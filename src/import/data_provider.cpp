/*
 * Hands the open project's tables to the interface library as dataset rows. TDataPush makes a
 * provider and passes it out already counted; creating the provider saves the whole project first.
 * The table getters all run through Fill, which copies the records of a table by a list of column
 * pairs, while GetProjInfo and GetAttributes draw on the project attributes and the
 * basic-information rows. The methods that fill a dataset return a status: -1 without an open
 * dataset, 0 on success, 1001 when some row could not be set completely.
 */
#include "data_provider.h"

#include "interfaces/column_pairs.h"

#include <exception>

namespace ruvo {

// The output pointer is null unless the result is true. Exceptions derived from std::exception
// stop here, because the caller is told only true or false and reads the reason from LastError.
bool TDataPush::GetProvider(IDataProvider** out) {
    *out = nullptr;
    try {
        auto* p = new TDataProvider(guidText_, db_, attrs_);
        // Counted before it is handed out, so the caller receives a provider that already holds a
        // reference.
        p->AddRef();
        *out = p;
        return true;
    } catch (const std::exception& e) {
        error_ = QString::fromUtf8(e.what());
        return false;
    }
}

// The database and the attributes are held by reference and must outlive the provider; the GUID
// text is copied.
TDataProvider::TDataProvider(const QString& guidText, TRVDataBase& db, const TPrjAttri& attrs)
    : guidText_(guidText), db_(db), attrs_(attrs) {
    db_.SaveAll();
}

// Appends one dataset row per record in table order. Handle is the position counted from 1, so
// record 0 gets Handle 1.
int TDataProvider::Fill(TDataSet* ds, TableId table, std::span<const TColumnPair> pairs) {
    // An empty table is no failure: it returns 0 and appends nothing.
    if (!ds || !ds->IsOpen())
        return -1;
    const TDataList& list = *db_.List(table);
    const RecordType& type = list.Type();
    // The fields once per call, not per row.
    std::vector<std::pair<QString, const FieldDef*>> columns;
    for (const TColumnPair& p : pairs)
        columns.emplace_back(QString::fromLatin1(p.column), type.Field(std::string_view(p.field)));
    int status = 0;
    for (int i = 0; i < list.Count(); ++i) {
        const TDataItem& row = *list.Items(i);
        ds->Append();
        try {
            ds->SetValue(QStringLiteral("Handle"), i + 1);
            ds->SetValue(QStringLiteral("UID"), GuidToString(row.Guid()));
            for (const auto& [column, field] : columns) {
                switch (field->kind) {
                case FieldKind::Text:
                case FieldKind::Chars:
                    ds->SetValue(column, row.Text(*field));
                    break;
                case FieldKind::Number:
                    ds->SetValue(column, row.Number(*field));
                    break;
                case FieldKind::Integer:
                    ds->SetValue(column, row.Integer(*field));
                    break;
                case FieldKind::Flag:
                    ds->SetValue(column, row.Flag(*field));
                    break;
                case FieldKind::Guid:
                    // A Guid column takes the identity of the row itself, the same text as in UID,
                    // whatever field the pair names.
                    ds->SetValue(column, GuidToString(row.Guid()));
                    break;
                }
            }
        } catch (const std::exception&) {
            // The row keeps what was set; the library does not look at the status.
            status = 1001;
        }
        // Outside the try block, so a row that failed halfway is still posted and the loop goes on
        // with the next record.
        ds->Post();
    }
    return status;
}

int TDataProvider::GetProjInfo(TProjInfo& info) {
    // An empty text, or one that GuidFromString cannot read, leads to a new GUID on each call.
    const auto guid = guidText_.isEmpty() ? std::nullopt : GuidFromString(guidText_);
    info.Guid = guid ? *guid : NewGuid();
    info.Name = attrs_.ProjectName.left(255);
    info.ContractNo.clear();
    const TDataList& jbxx = *db_.List(TableId::JBXX);
    for (int i = 0; i < jbxx.Count(); ++i) {
        const TDataItem& row = *jbxx.Items(i);
        // The first match wins and the comparison is exact; without a match the contract number
        // stays empty.
        if (row.Text("引用号") == u"JBXX_GCSX_HTBH") {
            info.ContractNo = row.Text("内容");
            break;
        }
    }
    info.Basis = attrs_.Basis;
    return 0;
}

// Gives the basic-information rows and then two project attributes. With three rows in the table
// the Handles are 1, 2, 3, 4, 4, so the last two are told apart by Variable and not by Handle.
int TDataProvider::GetAttributes(TDataSet* ds) {
    if (!ds || !ds->IsOpen())
        return -1;
    const TDataList& jbxx = *db_.List(TableId::JBXX);
    int status = 0;
    // The status is shared by reference: one failed row makes the result 1001 but does not stop
    // the rows after it.
    auto add = [&](int handle, const QString& content, const QString& variable) {
        ds->Append();
        try {
            ds->SetValue(QStringLiteral("Handle"), handle);
            ds->SetValue(QStringLiteral("Content"), content);
            ds->SetValue(QStringLiteral("Variable"), variable);
        } catch (const std::exception&) {
            status = 1001;
        }
        ds->Post();
    };
    for (int i = 0; i < jbxx.Count(); ++i) {
        const TDataItem& row = *jbxx.Items(i);
        add(i + 1, row.Text("内容"), row.Text("引用号"));
    }
    // Both trailing rows carry the number after the last row.
    add(jbxx.Count() + 1, attrs_.Basis, QStringLiteral("Basis"));
    add(jbxx.Count() + 1, attrs_.ProjectGuid, QStringLiteral("Guid"));
    return status;
}

// The getters ignore their first argument and hand over the whole table.
int TDataProvider::GetJBXX(int, TDataSet* ds) { return Fill(ds, TableId::JBXX, column_pairs::JBXX); }
int TDataProvider::GetJZBF(int, TDataSet* ds) { return Fill(ds, TableId::JZGC, column_pairs::BOQ); }
int TDataProvider::GetJDBF(int, TDataSet* ds) { return Fill(ds, TableId::JDGC, column_pairs::BOQ); }
int TDataProvider::GetJSBF(int, TDataSet* ds) { return Fill(ds, TableId::JSGC, column_pairs::BOQ); }
int TDataProvider::GetCSXM(int, TDataSet* ds) { return Fill(ds, TableId::CSXM, column_pairs::BOQ); }
int TDataProvider::GetQTXM(int, TDataSet* ds) { return Fill(ds, TableId::QTXM, column_pairs::QTXM); }
int TDataProvider::GetLXXM(int, TDataSet* ds) { return Fill(ds, TableId::LXXM, column_pairs::LXXM); }
int TDataProvider::GetGCHZ(int, TDataSet* ds) { return Fill(ds, TableId::GCHZ, column_pairs::GCHZ); }
int TDataProvider::GetZYCL(int, TDataSet* ds) { return Fill(ds, TableId::ZYCL, column_pairs::ZYCL); }
int TDataProvider::GetCJHZ(int, TDataSet* ds) { return Fill(ds, TableId::CJHZ, column_pairs::CJHZ); }
int TDataProvider::GetJGCL(int, TDataSet* ds) { return Fill(ds, TableId::JGCL, column_pairs::JGCL); }
int TDataProvider::GetJGJX(int, TDataSet* ds) { return Fill(ds, TableId::JGJX, column_pairs::JGJX); }
int TDataProvider::GetPHB(int, TDataSet* ds) { return Fill(ds, TableId::PHB, column_pairs::PHB); }
int TDataProvider::GetJXTB(int, TDataSet* ds) { return Fill(ds, TableId::JXTB, column_pairs::JXTB); }
int TDataProvider::GetFDJ(int, TDataSet* ds) { return Fill(ds, TableId::FDJ, column_pairs::FSD); }
int TDataProvider::GetSDJ(int, TDataSet* ds) { return Fill(ds, TableId::SDJ, column_pairs::FSD); }
int TDataProvider::GetDDJ(int, TDataSet* ds) { return Fill(ds, TableId::DDJ, column_pairs::FSD); }
int TDataProvider::GetSSL(int, TDataSet* ds) { return Fill(ds, TableId::SSL, column_pairs::SSL); }
int TDataProvider::GetSSLGX(int, TDataSet* ds) { return Fill(ds, TableId::SSLGX, column_pairs::SSLGX); }
int TDataProvider::GetFLSZ(int, TDataSet* ds) { return Fill(ds, TableId::FLSZ, column_pairs::FLSZ); }
int TDataProvider::GetRGYS(int, TDataSet* ds) { return Fill(ds, TableId::RGYS, column_pairs::RGYS); }

} // namespace ruvo

#pragma once
// The program's side of the provider interfaces: the interface library reads the open single
// project's current rows through them, one table at a time, into datasets it supplies.

#include "interfaces/exchange_interfaces.h"
#include "project_info.h"
#include "rv_database.h"

namespace ruvo {

// Handed to the library for one run; every GetProvider makes a provider over the same project.
class TDataPush : public TRefCounted<IDataPush> {
public:
    TDataPush(TRVDataBase& db, const TPrjAttri& attrs) : db_(db), attrs_(attrs) {}
    bool QueryInterface(const QUuid& iid, void** out) override { return Answer(iid, IID_IDataPush, out); }
    // False when the project's tables cannot be saved first; LastError tells why.
    bool GetProvider(IDataProvider** out) override;
    const QString& LastError() const { return error_; }

private:
    TRVDataBase& db_;
    const TPrjAttri& attrs_;
    QString guidText_; // empty in every use: providers hand out a new GUID
    QString error_;
};

class TDataProvider : public TRefCounted<IDataProvider> {
public:
    // Saves every table of the project first, so that what the library reads is on disk too.
    TDataProvider(const QString& guidText, TRVDataBase& db, const TPrjAttri& attrs);
    bool QueryInterface(const QUuid& iid, void** out) override { return Answer(iid, IID_IDataProvider, out); }

    int GetProjInfo(TProjInfo& info) override;
    int GetAttributes(TDataSet* ds) override;
    int GetJBXX(int, TDataSet* ds) override;
    int GetJZBF(int, TDataSet* ds) override;
    int GetJZBF_DEHL(int, TDataSet*) override { return 0; }
    int GetJZBF_DEQF(int, TDataSet*) override { return 0; }
    int GetJDBF(int, TDataSet* ds) override;
    int GetJDBF_DEHL(int, TDataSet*) override { return 0; }
    int GetJDBF_DEQF(int, TDataSet*) override { return 0; }
    int GetJSBF(int, TDataSet* ds) override;
    int GetJSBF_DEHL(int, TDataSet*) override { return 0; }
    int GetJSBF_DEQF(int, TDataSet*) override { return 0; }
    int GetCSXM(int, TDataSet* ds) override;
    int GetCSXM_DEHL(int, TDataSet*) override { return 0; }
    int GetCSXM_DEQF(int, TDataSet*) override { return 0; }
    int GetQTXM(int, TDataSet* ds) override;
    int GetLXXM(int, TDataSet* ds) override;
    int GetGCHZ(int, TDataSet* ds) override;
    int GetZYCL(int, TDataSet* ds) override;
    int GetCJHZ(int, TDataSet* ds) override;
    int GetJGCL(int, TDataSet* ds) override;
    int GetJGJX(int, TDataSet* ds) override;
    int GetPHB(int, TDataSet* ds) override;
    int GetJXTB(int, TDataSet* ds) override;
    int GetFDJ(int, TDataSet* ds) override;
    int GetSDJ(int, TDataSet* ds) override;
    int GetDDJ(int, TDataSet* ds) override;
    int GetSSL(int, TDataSet* ds) override;
    int GetSSLGX(int, TDataSet* ds) override;
    int GetFLSZ(int, TDataSet* ds) override;
    int GetRGYS(int, TDataSet* ds) override;

private:
    int Fill(TDataSet* ds, TableId table, std::span<const struct TColumnPair> pairs);

    QString guidText_;
    TRVDataBase& db_;
    const TPrjAttri& attrs_;
};

} // namespace ruvo

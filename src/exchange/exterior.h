#pragma once
// What Exterior hands to the program: the staging file read back through I_Exterior. TExterior owns
// the staging store opened on the file and deletes the file when it goes; TXMLExterior answers the 32
// getters from it.

#include "data_base_file.h"
#include "interfaces/exchange_interfaces.h"
#include "xml_union_data.h"

#include <QString>

#include <memory>
#include <optional>

namespace ruvo {

class TExterior {
public:
    // Opens the existing staging file at `path`; throws ruvo::Error when it cannot be opened.
    explicit TExterior(const QString& path);
    // Closes the store, then deletes the staging file.
    virtual ~TExterior();
    TExterior(const TExterior&) = delete;
    TExterior& operator=(const TExterior&) = delete;

    const QString& Path() const { return path_; }

protected:
    QString path_;
    std::unique_ptr<TDataBaseFile> db_;
};

// Every getter copies the rows of its staging table (those whose PHandle is the number, except
// GetProject and GetJBXX, which take all) into the caller's dataset, column by column of the dataset
// (RECID left out), in Handle order. Statuses: 0 done; -1 no dataset or a closed one; 1001 the
// dataset asks for a column that the table lacks, or the table could not be read: nothing is copied
// and the reason goes to "RUVOLog.txt". No exception leaves a getter.
class TXMLExterior : public TRefCounted<I_Exterior>, public TExterior {
public:
    explicit TXMLExterior(const QString& path) : TExterior(path) {}

    bool QueryInterface(const QUuid& iid, void** out) override;

    int GetProject(TDataSet* ds) override { return Copy("Project", std::nullopt, ds); }
    int GetJBXX(int, TDataSet* ds) override { return Copy("JBXX", std::nullopt, ds); }
    int GetJZBF(int parent, TDataSet* ds) override { return Copy("JZBF", parent, ds); }
    int GetJZBF_DEHL(int parent, TDataSet* ds) override { return Copy("JZBF_DEHL", parent, ds); }
    int GetJZBF_DEQF(int parent, TDataSet* ds) override { return Copy("JZBF_DEQF", parent, ds); }
    int GetJDBF(int parent, TDataSet* ds) override { return Copy("JDBF", parent, ds); }
    int GetJDBF_DEHL(int parent, TDataSet* ds) override { return Copy("JDBF_DEHL", parent, ds); }
    int GetJDBF_DEQF(int parent, TDataSet* ds) override { return Copy("JDBF_DEQF", parent, ds); }
    int GetJSBF(int parent, TDataSet* ds) override { return Copy("JSBF", parent, ds); }
    int GetJSBF_DEHL(int parent, TDataSet* ds) override { return Copy("JSBF_DEHL", parent, ds); }
    int GetJSBF_DEQF(int parent, TDataSet* ds) override { return Copy("JSBF_DEQF", parent, ds); }
    int GetCSXM(int parent, TDataSet* ds) override { return Copy("CSXM", parent, ds); }
    int GetCSXM_DEHL(int parent, TDataSet* ds) override { return Copy("CSXM_DEHL", parent, ds); }
    int GetCSXM_DEQF(int parent, TDataSet* ds) override { return Copy("CSXM_DEQF", parent, ds); }
    int GetQTXM(int parent, TDataSet* ds) override { return Copy("QTXM", parent, ds); }
    int GetLXXM(int parent, TDataSet* ds) override { return Copy("LXXM", parent, ds); }
    int GetGCHZ(int parent, TDataSet* ds) override { return Copy("GCHZ", parent, ds); }
    int GetZYCL(int parent, TDataSet* ds) override { return Copy("ZYCL", parent, ds); }
    int GetCJHZ(int parent, TDataSet* ds) override { return Copy("CJHZ", parent, ds); }
    int GetJGCL(int parent, TDataSet* ds) override { return Copy("JGCL", parent, ds); }
    int GetJGJX(int parent, TDataSet* ds) override { return Copy("JGJX", parent, ds); }
    int GetPHB(int parent, TDataSet* ds) override { return Copy("PHB", parent, ds); }
    int GetPHB_CL(int parent, TDataSet* ds) override { return Copy("PHB_CL", parent, ds); }
    int GetJXTB(int parent, TDataSet* ds) override { return Copy("JXTB", parent, ds); }
    int GetJXTB_CL(int parent, TDataSet* ds) override { return Copy("JXTB_CL", parent, ds); }
    int GetFDJ(int parent, TDataSet* ds) override { return Copy("FDJ", parent, ds); }
    int GetSDJ(int parent, TDataSet* ds) override { return Copy("SDJ", parent, ds); }
    int GetDDJ(int parent, TDataSet* ds) override { return Copy("DDJ", parent, ds); }
    int GetSSL(int parent, TDataSet* ds) override { return Copy("SSL", parent, ds); }
    int GetSSLGX(int parent, TDataSet* ds) override { return Copy("SSLGX", parent, ds); }
    int GetFLSZ(int parent, TDataSet* ds) override { return Copy("FLSZ", parent, ds); }
    int GetRGYS(int parent, TDataSet* ds) override { return Copy("RGYS", parent, ds); }

private:
    int Copy(const char* table, std::optional<int> parent, TDataSet* ds) noexcept;
};

// The work of the Exterior export: a new staging file "IOTemp.mdb" in the program folder, the file
// converted into it (TXMLUnionData), and a TXMLExterior over it with one reference for the caller.
// Throws what the run throws; a failed run leaves no staging file behind.
IRefCounted* RunExterior(IDataPush* push, const QString& path, const QString& basis, const QString& projectGuid,
                         bool skipChecks, const TUnionOptions& options);

} // namespace ruvo

#pragma once
// The import run inside Exterior: one standard interface file into the staging tables of
// "IOTemp.mdb". Every row keeps the identity (UID) of the project row that it replaces, found through
// the program's provider, or gets a new one; the basic-information step also refuses files of another
// project (bidding role) or another region.

#include "data_base_file.h"
#include "interfaces/exchange_interfaces.h"
#include "interface_model.h"
#include "interface_xml_reader.h"

#include <QString>

namespace ruvo {

struct TUnionOptions {
    // RUVODLL.ini [Set] HasBRate: Labor and Machine of priced items come from BRate and BequipmentRate.
    bool hasBRate = false;
};

class TXMLUnionData {
public:
    // Reads the file (a file that cannot be read or parsed throws ruvo::Error, nothing logged).
    // `skipChecks` (the tendering role) skips the GUID comparison and the real-name substitution.
    // The store is borrowed; the provider gets a reference of its own for the run.
    TXMLUnionData(TDataBaseFile& db, IDataProvider* provider, const QString& path, const QString& basis,
                  const QString& projectGuid, bool skipChecks, const TUnionOptions& options = {});
    // The same over a document already read.
    TXMLUnionData(TDataBaseFile& db, IDataProvider* provider, InterfaceDocument doc, const QString& basis,
                  const QString& projectGuid, bool skipChecks, const TUnionOptions& options = {});
    TXMLUnionData(TDataBaseFile& db, IDataProvider* provider, InterfaceImportData data, const QString& basis,
                  const QString& projectGuid, bool skipChecks, const TUnionOptions& options = {});
    ~TXMLUnionData();
    TXMLUnionData(const TXMLUnionData&) = delete;
    TXMLUnionData& operator=(const TXMLUnionData&) = delete;

    // Writes every table. A failure is logged as "Union: " + its message and thrown again; the
    // rejections are EImportException, a missing AttributeItem or section a plain ruvo::Error.
    void Union();

    const InterfaceDocument& Document() const { return data_.Document(); }

private:
    void UnionJBXX();
    void UnionFLSZ();
    void UnionPriced(PricedSectionId id);
    void UnionLevels(const char* table);
    void UnionZYCL();
    void UnionCJHZ();
    void UnionJGCL();
    void UnionJGJX();
    void UnionPHB();
    void UnionPHB_CL();
    void UnionJXTB();
    void UnionJXTB_CL();
    void UnionUnitPrices(const char* table, const std::vector<UnitPriceItem>& items);
    void UnionSSL();
    void UnionSSLGX();
    void UnionRGYS();

    TDataBaseFile& db_;
    IDataProvider* provider_;
    InterfaceImportData data_;
    const InterfaceDocument& doc_; // data_'s
    QString basis_;
    QString projectGuid_;
    bool skipChecks_;
    TUnionOptions options_;
};

} // namespace ruvo

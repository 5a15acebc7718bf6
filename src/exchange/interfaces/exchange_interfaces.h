#pragma once
// The interfaces between the program and the interface library: reference-counted abstract classes
// found by their GUIDs, the provider's project record, the error that crosses the boundary in place
// of an exception, and the signatures of the library's two exports.

#include "data_set.h"
#include "guid.h"

#include <QString>
#include <QUuid>

namespace ruvo {

// The reference-counted base: query by GUID, add a reference, release one.
class IRefCounted {
public:
    virtual bool QueryInterface(const QUuid& iid, void** out) = 0;
    virtual unsigned AddRef() = 0;
    virtual unsigned Release() = 0;

protected:
    virtual ~IRefCounted() = default;
};

inline const QUuid IID_I_Exterior{QStringLiteral("{984600C9-57BF-4558-BFCE-94D9172FAC58}")};
inline const QUuid IID_IDataProvider{QStringLiteral("{E1EF735D-C2D6-4881-ABA5-B1487090D25E}")};
inline const QUuid IID_IDataPush{QStringLiteral("{C65FE447-722B-4089-B503-1E1403A05FFA}")};

// The project record the provider hands out.
struct TProjInfo {
    TGuid Guid{};
    QString Name; // at most 255 characters
    QString ContractNo;
    QString Basis;
};

// The project's current rows, one table at a time. Statuses: 0 every row written, -1 no dataset or
// not open, 1001 at least one row failed (the others are written). The parent number is ignored.
class IDataProvider : public IRefCounted {
public:
    virtual int GetProjInfo(TProjInfo& info) = 0;
    virtual int GetAttributes(TDataSet* ds) = 0;
    virtual int GetJBXX(int parent, TDataSet* ds) = 0;
    virtual int GetJZBF(int parent, TDataSet* ds) = 0;
    virtual int GetJZBF_DEHL(int parent, TDataSet* ds) = 0;
    virtual int GetJZBF_DEQF(int parent, TDataSet* ds) = 0;
    virtual int GetJDBF(int parent, TDataSet* ds) = 0;
    virtual int GetJDBF_DEHL(int parent, TDataSet* ds) = 0;
    virtual int GetJDBF_DEQF(int parent, TDataSet* ds) = 0;
    virtual int GetJSBF(int parent, TDataSet* ds) = 0;
    virtual int GetJSBF_DEHL(int parent, TDataSet* ds) = 0;
    virtual int GetJSBF_DEQF(int parent, TDataSet* ds) = 0;
    virtual int GetCSXM(int parent, TDataSet* ds) = 0;
    virtual int GetCSXM_DEHL(int parent, TDataSet* ds) = 0;
    virtual int GetCSXM_DEQF(int parent, TDataSet* ds) = 0;
    virtual int GetQTXM(int parent, TDataSet* ds) = 0;
    virtual int GetLXXM(int parent, TDataSet* ds) = 0;
    virtual int GetGCHZ(int parent, TDataSet* ds) = 0;
    virtual int GetZYCL(int parent, TDataSet* ds) = 0;
    virtual int GetCJHZ(int parent, TDataSet* ds) = 0;
    virtual int GetJGCL(int parent, TDataSet* ds) = 0;
    virtual int GetJGJX(int parent, TDataSet* ds) = 0;
    virtual int GetPHB(int parent, TDataSet* ds) = 0;
    virtual int GetJXTB(int parent, TDataSet* ds) = 0;
    virtual int GetFDJ(int parent, TDataSet* ds) = 0;
    virtual int GetSDJ(int parent, TDataSet* ds) = 0;
    virtual int GetDDJ(int parent, TDataSet* ds) = 0;
    virtual int GetSSL(int parent, TDataSet* ds) = 0;
    virtual int GetSSLGX(int parent, TDataSet* ds) = 0;
    virtual int GetFLSZ(int parent, TDataSet* ds) = 0;
    virtual int GetRGYS(int parent, TDataSet* ds) = 0;
};

// What the program hands to the library: every call makes a new provider (one reference for the caller).
class IDataPush : public IRefCounted {
public:
    virtual bool GetProvider(IDataProvider** out) = 0;
};

// The staging tables read back: each getter copies the rows (those whose PHandle is the number, where
// the table has one) into the caller's dataset, by column name, and returns 0.
class I_Exterior : public IRefCounted {
public:
    virtual int GetProject(TDataSet* ds) = 0;
    virtual int GetJBXX(int parent, TDataSet* ds) = 0;
    virtual int GetJZBF(int parent, TDataSet* ds) = 0;
    virtual int GetJZBF_DEHL(int parent, TDataSet* ds) = 0;
    virtual int GetJZBF_DEQF(int parent, TDataSet* ds) = 0;
    virtual int GetJDBF(int parent, TDataSet* ds) = 0;
    virtual int GetJDBF_DEHL(int parent, TDataSet* ds) = 0;
    virtual int GetJDBF_DEQF(int parent, TDataSet* ds) = 0;
    virtual int GetJSBF(int parent, TDataSet* ds) = 0;
    virtual int GetJSBF_DEHL(int parent, TDataSet* ds) = 0;
    virtual int GetJSBF_DEQF(int parent, TDataSet* ds) = 0;
    virtual int GetCSXM(int parent, TDataSet* ds) = 0;
    virtual int GetCSXM_DEHL(int parent, TDataSet* ds) = 0;
    virtual int GetCSXM_DEQF(int parent, TDataSet* ds) = 0;
    virtual int GetQTXM(int parent, TDataSet* ds) = 0;
    virtual int GetLXXM(int parent, TDataSet* ds) = 0;
    virtual int GetGCHZ(int parent, TDataSet* ds) = 0;
    virtual int GetZYCL(int parent, TDataSet* ds) = 0;
    virtual int GetCJHZ(int parent, TDataSet* ds) = 0;
    virtual int GetJGCL(int parent, TDataSet* ds) = 0;
    virtual int GetJGJX(int parent, TDataSet* ds) = 0;
    virtual int GetPHB(int parent, TDataSet* ds) = 0;
    virtual int GetPHB_CL(int parent, TDataSet* ds) = 0;
    virtual int GetJXTB(int parent, TDataSet* ds) = 0;
    virtual int GetJXTB_CL(int parent, TDataSet* ds) = 0;
    virtual int GetFDJ(int parent, TDataSet* ds) = 0;
    virtual int GetSDJ(int parent, TDataSet* ds) = 0;
    virtual int GetDDJ(int parent, TDataSet* ds) = 0;
    virtual int GetSSL(int parent, TDataSet* ds) = 0;
    virtual int GetSSLGX(int parent, TDataSet* ds) = 0;
    virtual int GetFLSZ(int parent, TDataSet* ds) = 0;
    virtual int GetRGYS(int parent, TDataSet* ds) = 0;
};

// No exception crosses the boundary: an export that fails fills this and returns.
struct TBoundaryError {
    bool raised = false;
    QString kind;    // "EImportException" for rejected input; the program rethrows by this name
    QString message;
};

inline constexpr char kImportExceptionKind[] = "EImportException";

// The library's exports, resolved by name.
using TExteriorFunc = void (*)(IRefCounted** result, IDataPush* push, const QString& path, const QString& basis,
                               const QString& guid, bool skipGuidCheck, TBoundaryError* error);
using TExportLFunc = void (*)(IDataPush* push, const QString& path, TBoundaryError* error);

// Helper for implementations: one reference count, deleted when it reaches zero.
template <typename Interface> class TRefCounted : public Interface {
public:
    unsigned AddRef() override { return ++refs_; }
    unsigned Release() override {
        const unsigned left = --refs_;
        if (left == 0)
            delete this;
        return left;
    }

protected:
    bool Answer(const QUuid& iid, const QUuid& own, void** out) {
        if (iid != own)
            return false;
        *out = static_cast<Interface*>(this);
        AddRef();
        return true;
    }

private:
    unsigned refs_ = 0;
};

} // namespace ruvo

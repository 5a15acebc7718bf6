#pragma once
// Single projects: each has its own table file in the working folder and is listed in "ATemp.xml".

#include "rv_database.h"
#include "rv_xml_database.h"

#include <QString>
#include <memory>
#include <vector>

namespace ruvo {

// What a single project needs from the window (or headless session) that holds the project.
class ISPrjHost {
public:
    virtual ~ISPrjHost() = default;
    // The project name the window shows for the open project (its attributes).
    virtual QString ProjectDisplayName() = 0;
    // The working folder of the open project, ending with '/'.
    virtual QString WorkingFolder() = 0;
};

class TSPrjData {
public:
    // Opens the single project's table file (created empty when missing) and loads its 24 tables.
    // An empty path means the working folder plus the identifier plus ".dat"; an empty name, when
    // bound, means the project name.
    TSPrjData(ISPrjHost* host, bool bound, int index, const QString& filePath, const QString& name,
              const QString& qdGuid, const QString& sprjGuid);

    bool Bound() const { return bound_; }
    int Index() const { return index_; }
    void SetIndex(int index) { index_ = index; }
    const QString& SPrjGuid() const { return sprjGuid_; }
    const QString& QDGuid() const { return qdGuid_; }
    void SetQDGuid(const QString& id) { qdGuid_ = id; }
    const QString& Name() const { return name_; }
    void SetName(const QString& name) { name_ = name; }
    const QString& FilePath() const { return filePath_; }
    TRVDataBase& DataBase() { return *db_; }

private:
    ISPrjHost* host_;
    bool bound_;
    int index_;
    QString sprjGuid_;
    QString qdGuid_;
    QString name_;
    QString filePath_;
    std::unique_ptr<TRVDataBase> db_;
};

using TSPrjList = std::vector<std::unique_ptr<TSPrjData>>;

// The single projects listed in the project file, in order, each bound and loaded. A missing file
// is created first.
TSPrjList ReadSingleProjects(const QString& xmlPath, ISPrjHost* host);
// Replaces the list in the project file.
void WriteSingleProjects(const QString& xmlPath, const TSPrjList& projects);
// Sets the tender BOQ identifier of the single project at `index`; nothing when there is no list.
void SetSingleProjectBoqId(const QString& xmlPath, int index, const QString& qdGuid);

// Reads the list; a project from before single projects existed gets one, made from its "ATemp.dat".
TSPrjList LoadSingleProjects(const QString& xmlPath, ISPrjHost* host);
// A project file without basic information takes the rows of the first single project.
void MigrateBasicInfo(TRVXmlDataBase& xml, bool basicInfoRead, const TSPrjList& projects);

} // namespace ruvo

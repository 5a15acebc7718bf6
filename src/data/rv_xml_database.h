#pragma once
// The project file "ATemp.xml": the basic information (JBXX) and the other-specialty items (QTZYXM)
// of the whole project, and the list of single projects.

#include "rv_database.h"

namespace ruvo {

class TXmlFileIO {
public:
    explicit TXmlFileIO(const QString& path) : path_(path) {}
    // Creates the folder when missing and, when the file does not exist, a new project file.
    static std::unique_ptr<TXmlFileIO> CreateForPath(const QString& path);
    const QString& FileName() const { return path_; }

private:
    QString path_;
};

class TJBXXXmlDataList : public TJBXXDataList {
public:
    // Replaces the rows by the file's `jbxx` elements; true when at least one row was read. A file
    // that cannot be loaded, or has no `jbxxs`, leaves the list as it is.
    virtual bool LoadFromXml(const QString& path);
    // Replaces the file's `jbxxs` element by the rows.
    virtual void SaveToXml(const QString& path) const;
};

class TQTZYXMXmlDataList : public TQTZYXMDataList {
public:
    virtual bool LoadFromXml(const QString& path);
    virtual void SaveToXml(const QString& path) const;
};

class TRVXmlDataBase : public TRVDataBase {
public:
    // Uses the file at `path`; a missing one is created.
    explicit TRVXmlDataBase(const QString& path);

    TDataList* GetBasicInfo() override { return &jbxx_; }
    void LoadList(TDataList* list) override;
    void SaveAll(const ProgressCallback& progress = {}) override;
    void SaveList(TDataList* list) override;

    // Loads both tables; true when at least one JBXX row was read.
    bool LoadXml();

    TJBXXXmlDataList& JBXX() { return jbxx_; }
    TQTZYXMXmlDataList& QTZYXM() { return qtzyxm_; }
    TXmlFileIO& XmlFile() { return *file_; }

private:
    std::unique_ptr<TXmlFileIO> file_;
    TJBXXXmlDataList jbxx_;
    TQTZYXMXmlDataList qtzyxm_;
};

} // namespace ruvo

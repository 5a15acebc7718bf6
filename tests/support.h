#pragma once
// Helpers shared by the test executables.

#include <QByteArray>
#include <QString>
#include <QTemporaryDir>

namespace ruvo::test {

// A scratch folder removed when the test ends.
class ScratchDir {
public:
    ScratchDir();
    QString path() const { return dir_.path(); }
    QString file(const QString& name) const { return dir_.filePath(name); }

private:
    QTemporaryDir dir_;
};

QByteArray ReadBytes(const QString& path);
void WriteBytes(const QString& path, const QByteArray& bytes);

// Path of a fixture under tests/data.
QString DataFile(const QString& name);

} // namespace ruvo::test

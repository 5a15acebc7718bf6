#include "support.h"

#include <QDir>
#include <QFileInfo>
#include <QFile>
#include <stdexcept>

namespace ruvo::test {

ScratchDir::ScratchDir() : dir_(QDir::tempPath() + QStringLiteral("/ruvo-test-XXXXXX")) {
    if (!dir_.isValid())
        throw std::runtime_error("cannot create a scratch folder");
}

QByteArray ReadBytes(const QString& path) {
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        throw std::runtime_error("cannot read " + path.toStdString());
    return f.readAll();
}

void WriteBytes(const QString& path, const QByteArray& bytes) {
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile f(path);
    if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate) || f.write(bytes) != bytes.size())
        throw std::runtime_error("cannot write " + path.toStdString());
}

QString DataFile(const QString& name) { return QStringLiteral(RUVO_TEST_DATA "/") + name; }

} // namespace ruvo::test

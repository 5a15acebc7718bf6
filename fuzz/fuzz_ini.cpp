// INI files come with projects and settings archives: any bytes must parse, read and write back
// without crashing or hanging.

#include "ini_file.h"

#include <cstdint>
#include <cstdlib>
#include <stdexcept>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using ruvo::TIniFile;
    TIniFile ini = TIniFile::FromBytes(QByteArrayView(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size)));
    const QStringList sections = ini.ReadSections();
    for (const QString& s : sections) {
        if (!ini.SectionExists(s))
            std::abort();
        for (const QString& k : ini.ReadSection(s)) {
            if (!ini.ValueExists(s, k))
                std::abort();
            (void)ini.ReadString(s, k, QString());
            (void)ini.ReadInteger(s, k, 0);
            (void)ini.ReadBool(s, k, false);
        }
    }
    // A written value must read back, whatever surrounds it.
    const QString section = sections.isEmpty() ? QStringLiteral("S") : sections.front();
    const QString value = QStringLiteral(" 值=\"x\" ");
    try {
        ini.WriteString(section, QStringLiteral("fuzz"), value);
    } catch (const std::invalid_argument&) {
        return 0; // a section name from the file that cannot be written again (a carriage return in it)
    }
    const TIniFile back = TIniFile::FromBytes(ini.ToBytes());
    if (back.ReadString(section, QStringLiteral("fuzz"), QString()) != value)
        std::abort();
    return 0;
}

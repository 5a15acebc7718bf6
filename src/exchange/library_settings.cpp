/*
 * Looks up one setting per function, building a new TIniFile each time and keeping no value
 * between calls, so a caller that needs one steady answer must hold on to it.
 */
#include "library_settings.h"

#include "ini_file.h"
#include "program_folder.h"

namespace ruvo {

namespace {

// The two parts are joined as they are, so ProgramFolder has to end in a separator.
TIniFile Ini(const char* name) { return TIniFile(ProgramFolder() + QString::fromUtf8(name), TIniFile::Mode::Buffered); }

} // namespace

bool ReadHasBRate() { return Ini("RUVODLL.ini").ReadBool(QStringLiteral("Set"), QStringLiteral("HasBRate"), false); }

bool ReadRealNameMode() {
    return Ini("RUVO.ini").ReadBool(QStringLiteral("实名制"), QStringLiteral("是否实名制"), false);
}

bool ReadExportFeeRates() { return Ini("RUVO.ini").ReadBool(QStringLiteral("set"), QStringLiteral("FLSZ_ZY"), false); }

bool ReadControlPrice() {
    return Ini("RUVO.ini").ReadBool(QStringLiteral("清单控制价"), QStringLiteral("是否导出清单控制价文件"), false);
}

QString ReadConfigArea() { return Ini("Config.ini").ReadString(QStringLiteral("Other"), QStringLiteral("Area"), {}); }

} // namespace ruvo

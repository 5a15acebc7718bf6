#pragma once
// The interface library's switches, from the INI files of the program folder. A missing file,
// section or key gives the default.

#include <QString>

namespace ruvo {

// "RUVODLL.ini" [Set] HasBRate (false): priced items take BRate and BequipmentRate as Labor and Machine.
// Read once when the library is loaded.
bool ReadHasBRate();
// "RUVO.ini" [实名制] 是否实名制 (false): the bidder's name is the one registered with the budget software.
bool ReadRealNameMode();
// "RUVO.ini" [set] FLSZ_ZY (false): the export writes the fee-rate settings.
bool ReadExportFeeRates();
// "RUVO.ini" [清单控制价] 是否导出清单控制价文件 (false): list elements carry BRate and BEquipmentRate.
bool ReadControlPrice();
// "Config.ini" [Other] Area (empty): the region of the program.
QString ReadConfigArea();

} // namespace ruvo

#include "field_decimals.h"

#include <cstring>
#include <string_view>

namespace ruvo {

int DisplayDecimals(const RecordType& type, const FieldDef& field) {
    const std::string_view caption = field.caption;
    const std::string_view record = type.name;
    // The quantity of a norm's resources is a content per norm unit: small numbers that count.
    if (caption == "数量" && record == "DEHL")
        return 4;
    if (caption == "数量")
        return 3;
    if (caption == "系数" || caption == "水灰比")
        return 4;
    // A mix's materials per cubic metre and a machine shift's consumption.
    if (record == "PHB" && (caption == "水泥" || caption == "砂" || caption == "石" || caption == "水" ||
                            caption == "掺合料" || caption == "外加剂"))
        return 3;
    if (record == "Construct" && (caption == "人工" || caption == "汽油" || caption == "柴油" || caption == "电" ||
                                  caption == "风" || caption == "水" || caption == "煤" || caption == "木柴"))
        return 3;
    return 2;
}

} // namespace ruvo

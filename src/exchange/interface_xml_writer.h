#pragma once
// Writing a standard interface file from an InterfaceDocument: GBK bytes under the declaration
// <?xml version="1.0" encoding="GB2312"?>, every element on its own line, lines ended by CR LF, two
// blanks of indent per level, elements without children closed as "<Name .../>".
//
// Sections come in the format's order and are all written, empty ones included. Attributes come in the
// format's order; the writer's attributes are written even when empty. Trees are nested by the depth of
// their rows (a row one level deeper than the one before it goes under it).

#include "interface_model.h"

#include <QByteArray>
#include <QString>

namespace ruvo {

struct InterfaceWriteOptions {
    // RUVO.ini "清单控制价" / "是否导出清单控制价文件": list elements carry BRate and BEquipmentRate
    // instead of the four price limits.
    bool controlPrice = false;
    // Also write what only budget software writes (the reader's own attributes, ConcreteMaterial,
    // CMMPU, LaborTable, NormTable, ListTable) where the document has it. Off for an export; on to make
    // files such as a budget program sends.
    bool readerParts = false;
};

QByteArray WriteInterfaceXml(const InterfaceDocument& doc, const InterfaceWriteOptions& options = {});
// Writes the file atomically; throws ruvo::Error when it cannot be written.
void SaveInterfaceXml(const InterfaceDocument& doc, const QString& path, const InterfaceWriteOptions& options = {});

// Attribute text: "&", "<", ">", "'" and the double quote, in this order, become entities; nothing
// else is escaped.
QString EscapeInterfaceText(QStringView text);

// A floating value as the format writes it: at most 15 significant digits, the shortest plain
// decimal text (no exponent), so 0 is "0" and twelve and a half "12.5".
QString InterfaceNumberText(double value);

} // namespace ruvo

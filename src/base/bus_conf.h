#pragma once
// The descriptor "BusConf.xml" that travels in tender and bid files.

#include <QString>

namespace ruvo {

// Config.ini [Other] prjjjgf of the program folder; empty by default.
QString ReadPriceStandard();

// Writes "BusConf.xml" into the state folder (StateFolder) with the price standard filled in (XML-escaped).
// Throws std::runtime_error when the file cannot be written.
void WriteBusConf();
// Writes the descriptor of the water-conservancy project type to `path`, creating its folder.
// Throws std::runtime_error when the file cannot be written.
void WriteBusConfSl(const QString& path);

// Text with &, <, >, " and ' as entities and characters that XML cannot hold left out.
QString XmlEscapeAttribute(const QString& text);

} // namespace ruvo

#pragma once
// The tool bar's pictures, drawn by the program: a tile in the command's colour with its symbol.

#include <QIcon>
#include <QString>

namespace ruvo {

// `symbol`: one or two characters drawn on the tile; `rgb` its colour.
QIcon ToolIcon(const QString& symbol, unsigned rgb);

} // namespace ruvo

#pragma once
// A large standard interface file made up in memory, as budget software would send it: priced items
// over the four priced sections (titles, bill items and norms), the norm and bill-item compositions,
// and the resource sections. Texts are Chinese names of water-conservancy works; the same shape gives
// the same document.

#include "interface_model.h"

#include <QString>

#include <cstdint>

namespace ruvo::bench {

struct LargeInterfaceShape {
    int pricedItems = 20000;      // bill items and norms over the four priced sections
    int compositionRows = 100000; // rows of NormTable and ListTable entries
    int resourceRows = 3000;      // summary, main materials, machines, mixes and unit prices
    std::uint32_t seed = 20240611;
};

InterfaceDocument MakeLargeInterface(const LargeInterfaceShape& shape = {});

// The shape scaled by `factor` in every count.
LargeInterfaceShape Scaled(const LargeInterfaceShape& shape, int factor);

// Writes the document of `shape` to `file` in a process of its own, so that the generator's memory
// stays out of the measured runs; returns the file's size. Throws std::runtime_error.
qint64 WriteLargeInterfaceFile(const LargeInterfaceShape& shape, const QString& file);

} // namespace ruvo::bench

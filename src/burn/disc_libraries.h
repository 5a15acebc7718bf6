#pragma once
// The C headers of libburn and libisofs, included in the order they need. libisofs.h uses the fixed-width
// integer types without including them; under C++ libburn.h puts its declarations in namespace burn,
// where its struct burn_source is a different type from the one libisofs declares.

#include <stdint.h>
#include <sys/types.h>

#include <libisofs/libisofs.h>
#include <libburn/libburn.h>

namespace ruvo {

// The image stream of libisofs handed to libburn: both declare the same C struct.
inline burn::burn_source* ToBurnSource(::burn_source* source) { return reinterpret_cast<burn::burn_source*>(source); }

} // namespace ruvo

#pragma once
// The error kind of an import rejected with a message for the user. It never crosses the library
// boundary as an exception: the exports hand its kind name (kImportExceptionKind) and message over in
// a TBoundaryError, and the program raises its own by that name.

#include "error.h"
#include "exchange_interfaces.h"

namespace ruvo {

class EImportException : public Error {
public:
    using Error::Error;
    static constexpr const char* KindName() { return kImportExceptionKind; }
};

} // namespace ruvo

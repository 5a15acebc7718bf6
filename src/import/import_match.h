#pragma once
// Class-level finders of the import: the first row of a table whose GUID equals a given one.

#include "data_list.h"
#include "guid.h"

namespace ruvo {

class TRowMatch {
public:
    // Index of the first row with that GUID (byte comparison), or -1.
    static int Find(const TDataList& list, const TGuid& guid);
};

class TJBXXMatch : public TRowMatch {};
class TFBFXMatch : public TRowMatch {};
class TQTXMMatch : public TRowMatch {};
class TLXXMMatch : public TRowMatch {};
class TGCHZMatch : public TRowMatch {};
class TZYCLMatch : public TRowMatch {};
class TJGCLMatch : public TRowMatch {};

} // namespace ruvo

// Marker segments as parameter values (ISO/IEC 15444-1 A.5 to A.9): what the marker writer does, undone. A reader
// takes a segment whole or refuses it; it refuses a wrong marker, a wrong component, a value that the standard does
// not define, a short payload and one with bytes left over.
#pragma once

#include "codecs/jpeg2000/base/byte_sink.h"
#include "codecs/jpeg2000/params/store.h"

namespace vorn::j2k {

// Offers a segment of the main header (tile kMainHeader) or of a tile-part's header to the objects of that header
// that have taken no segment yet, kind by kind and component by component. Returns whether one took it.
bool J2KParams_ReadMarker(J2KParamCluster& cluster, int code, ByteSpan payload, int tile, int tilePart);

// The same for one object, by its kind.
bool J2KParams_ReadMarkerByKind(J2KParams& object, int code, ByteSpan payload, int tilePart);

bool J2KSizParams_Read(J2KParams& siz, int code, ByteSpan payload, int tilePart);
bool J2KCodParams_Read(J2KParams& cod, int code, ByteSpan payload, int tilePart);
bool J2KQcdParams_Read(J2KParams& qcd, int code, ByteSpan payload, int tilePart);
bool J2KRgnParams_Read(J2KParams& rgn, int code, ByteSpan payload, int tilePart);
bool J2KPocParams_Read(J2KParams& poc, int code, ByteSpan payload);
bool J2KCrgParams_Read(J2KParams& crg, int code, ByteSpan payload, int tilePart);

} // namespace vorn::j2k

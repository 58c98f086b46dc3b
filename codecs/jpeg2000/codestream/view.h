// The image as a caller sees it: in its own frame, within the view, and without the view's discarded levels. A
// component counts from the first in view.
#pragma once

#include "codecs/jpeg2000/codestream/codestream.h"

namespace vorn::j2k {

// In place of a component.
inline constexpr int kCanvas = -1;
inline constexpr int kReducedCanvas = -2;

// A count or a layer limit of 0 means all. The window is on the canvas.
void J2KCodestream_SetView(J2KCodestream& codestream, int firstComponent, int count, int discardedLevels,
                           int layerLimit, const std::optional<J2KRect>& window = {});

J2KRect J2KCodestream_GetRegion(const J2KCodestream& codestream, int component);

// In these three, any negative component stands for the reduced canvas.
J2KRect J2KCodestream_GetTileRegion(const J2KCodestream& codestream, int component, J2KPoint tile);
// The part of the image, on the canvas, that a component's region covers.
J2KRect J2KCodestream_MapComponentRegion(const J2KCodestream& codestream, int component, const J2KRect& region);
std::optional<J2KPoint> J2KCodestream_FindTile(const J2KCodestream& codestream, int component, J2KPoint point);

J2KPoint J2KCodestream_GetSubsampling(const J2KCodestream& codestream, int component);
int J2KCodestream_GetPrecision(const J2KCodestream& codestream, int component);
bool J2KCodestream_GetSigned(const J2KCodestream& codestream, int component);

// These two read the parameters once. The offset is in units of 1 / scale samples.
J2KPoint J2KCodestream_GetRegistrationOffset(J2KCodestream& codestream, int component, J2KPoint scale);
int J2KCodestream_GetMinLevels(J2KCodestream& codestream);

std::int64_t J2KCodestream_GetPosition(const J2KCodestream& codestream);
int J2KCodestream_GetTilePartsWritten(const J2KCodestream& codestream);

J2KComment& J2KCodestream_AddComment(J2KCodestream& codestream);
J2KComment* J2KCodestream_FindComment(J2KCodestream& codestream, int rcom);

// Strict reading on or off; either ends tolerant reading.
void J2KCodestream_SetReadOptionOn(J2KCodestream& codestream);
void J2KCodestream_SetReadOptionOff(J2KCodestream& codestream);

} // namespace vorn::j2k

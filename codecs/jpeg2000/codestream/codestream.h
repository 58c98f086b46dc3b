// The root of one encoding, or of one reading: the parameters, the geometry and the tiles.
#pragma once

#include "codecs/jpeg2000/base/byte_source.h"
#include "codecs/jpeg2000/codestream/slope_histogram.h"
#include "codecs/jpeg2000/codestream/tile.h"

namespace vorn::j2k {

struct J2KComponent {
    J2KPoint subsampling;
    int precision;
    bool isSigned;
};

// The part of the image that the caller sees.
struct J2KView {
    J2KRect region; // on the canvas
    int firstComponent = 0;
    int componentCount = 0;
    int discardedLevels = 0;
    int layerLimit = kMaxLayers;
};

// Without a tile, it is still to be created or it is finished.
struct J2KTileEntry {
    std::unique_ptr<J2KTile> tile;
    bool finished = false;
};

struct J2KComment {
    static constexpr int kBinary = 0;
    static constexpr int kLatinText = 1;

    int rcom = kLatinText;
    std::string text;
    std::int64_t position = 0; // of its segment, once written
};

// An empty Latin text.
void J2KComment_Init(J2KComment& comment);
// Takes a COM payload after its Rcom, as text or, for J2KComment::kBinary, as data.
void J2KByteList_Init(J2KComment& comment, ByteSpan bytes, int rcom);

// The one quality layer that gets data: it is cut at a slope or, when that is 0, to a size. A size of 0 is no limit.
struct J2KLayerGoal {
    std::int64_t bytes = 0;
    int slope = 0;
};

struct J2KCodestream {
    // One of the two.
    std::optional<J2KByteSink> sink;
    std::optional<J2KByteSource> source;

    J2KParamCluster params;
    int profile = kUnrestricted;
    J2KRect imageRegion;
    J2KPartition tiling;
    J2KRect tileRange;
    std::vector<J2KComponent> components;
    std::list<J2KComment> comments;

    J2KView view;
    J2KOrientation orientation;
    std::optional<int> minLevels;
    std::vector<std::array<float, 2>> registrationOffsets;

    // The tiles hold chunks of the server, which therefore comes first and goes last.
    J2KBufServer bufferServer;
    J2KPrecinctStore precinctStore;
    std::vector<J2KTileEntry> tiles;
    int openTiles = 0;
    J2KBlockJob blockJob;
    std::int64_t recordsAllowed = INT64_MAX;

    // Writing
    std::vector<J2KLevelQueue> levelQueues;
    std::optional<J2KLayerGoal> goal; // fixed by the first flush
    bool keepsEveryPass = false;      // when flushed by size: the first tile-component is reversible
    bool mayFlushBySlope = true;
    int slopeFloor = 1;
    std::optional<J2KSlopeHistogram> slopeHistogram;
    int tilePartsWritten = 0;
    bool mainHeaderWritten = false;
    bool ended = false; // with EOC

    // Reading
    bool tolerantReading = false; // go on at the next SOP after a damaged packet
    bool strictReading = false;   // refuse what is cut short
    // Tiles made now give a resolution that a tile edge leaves without samples the precinct that B-16 counts, whose
    // packets some writers send and others leave out.
    bool samplelessPrecincts = false;

    J2KLevelQueue& Queue(int reduction, int component)
    {
        return levelQueues[reduction * components.size() + component];
    }
};

// Derives everything from the root of the parameters, and adds the main header's other objects.
void J2KCodestream_Create(J2KCodestream& codestream);
void J2KCodestream_CreateTileParams(J2KCodestream& codestream, int tile);

// A code stream with the geometry of `siz`, ready for its coding parameters to be set and finalised.
std::unique_ptr<J2KCodestream> J2KCodestream_CreateForOutput(J2KParamCluster& siz, std::span<std::uint8_t> output);

// A header of a few bytes can ask for billions of precincts. Counts records against what the code stream is allowed.
void J2KCodestream_AllowRecords(J2KCodestream& codestream, std::int64_t count);

// Tile indices are in the caller's frame.
J2KRect J2KCodestream_GetTileRange(const J2KCodestream& codestream);
int J2KCodestream_GetTileNumber(const J2KCodestream& codestream, J2KPoint index);
// Null for a tile that was closed.
J2KTile* J2KCodestream_OpenTile(J2KCodestream& codestream, J2KPoint index);

// Passes far below this slope need not be coded.
int J2KCodestream_GetSlopeThreshold(const J2KCodestream& codestream);

// Whether some tile's next packet is complete.
bool J2KCodestream_ReadyForFlush(J2KCodestream& codestream);

// Writes what is complete, and EOC after the last tile. Returns the bytes written so far and the slope that was used.
// Later flushes keep the first one's goal, except that a flush by slope may be given another slope.
J2KLayerGoal J2KCodestream_Flush(J2KCodestream& codestream, J2KLayerGoal goal, float tolerance = 0);

} // namespace vorn::j2k

// The decoder's own part of the state.
#pragma once

#include "codecs/jpeg/core/layouts.h"
#include "codecs/jpeg/io/bit_reader.h"
#include "codecs/jpeg/jpeg.h"
#include "codecs/jpeg/platform/region_tracker.h"
#include "codecs/jpeg/platform/worker_pool.h"
#include "codecs/jpeg/tables/huffman_table.h"
#include "codecs/jpeg/tables/quant_table.h"

#include <functional>
#include <memory>
#include <optional>

namespace vorn::jpeg {

inline constexpr int kMaxTableId = 3;
using TableSlots = std::array<bool, kMaxTableId + 1>;

// What the stream has said so far: the tables by their ids, and the frame's choice of them.
struct StreamTables {
    std::array<QuantTable, kMaxTableId + 1> quant{};
    std::array<HuffmanTable, kMaxTableId + 1> dc{};
    std::array<HuffmanTable, kMaxTableId + 1> ac{};
    TableSlots quantDefined{};
    TableSlots dcDefined{};
    TableSlots acDefined{};
    PerComponent<int> quantTableOf{};
    PerComponent<int> dcTableOf{};
    PerComponent<int> acTableOf{};
};

// Where the restart intervals of a scan stand (T.81, B.2.4.4).
struct RestartProgress {
    static constexpr std::uint64_t kNoMarkerAhead = UINT64_MAX;

    int expectedRestart = 0;       // the number of the next restart marker
    bool synced = false;           // the marker at the next boundary was read already
    std::uint64_t markerAhead = 0; // just past the marker that the last search found; none searched for yet
};

// Why a scan stopped short of its data: the call that resumes it looks for the restart marker where the data can be
// followed again.
enum class LostStep {
    None,
    Damaged,   // the data of `resumeMcu` could not be decoded
    MarkerDue, // the restart marker due before `resumeMcu` is missing or has another number
};

// Where the scan in progress stands between two calls of the frame driver.
struct ScanCursor {
    int resumeMcu = 0;   // the next to decode: an MCU of the scan, or a sample of a lossless scan
    int skippedMcus = 0; // from `resumeMcu` on, those whose data was lost
    LostStep lostStep = LostStep::None;
    RestartProgress restarts;
};

// The rows of samples that a lossless scan predicts from.
struct LosslessRows {
    std::vector<std::uint16_t> losslessPrevRow;
    std::vector<std::uint16_t> losslessRow;
    std::vector<std::uint8_t> packed;
    std::vector<std::uint8_t> lost; // per column of the row in progress: its sample's data was lost
    int firstUnit = 0;              // of the restart interval in progress
};

enum class DecodeStage {
    Start,
    Scans,  // entropy-coded data, straight into the caller's rows or into the store
    Output, // the image from the store, as the scans so far give it
    Done,
};

// Bytes searched for SOI, and for the next marker where the headers skip bytes: garbage that a capture card may put
// before the image; after an application segment, whose writers get its length wrong, further.
inline constexpr std::size_t kHeaderSearchLimit = 4000;
inline constexpr std::size_t kSearchLimitAfterApplication = 150000;

struct DecoderWork {
    StreamTables tables;
    std::size_t headerSearchLimit = kHeaderSearchLimit;
    bool frameSeen = false;
    bool huffmanSeen = false;
    bool quantSeen = false;
    int adobeTransform = -1; // none until an Adobe segment is read
    std::uint32_t fieldSize = 0;
    std::uint32_t fieldSizeLimit = 0;

    JpegBitReader bits;
    int activeRestartInterval = 0;
    bool endOfData = false;     // EOI, or no further byte
    bool truncated = false;     // the data ended before every MCU of the scan was decoded
    bool tileTruncated = false; // so did the data of an earlier tile
    int originLeft = 0;         // where the image that the state shows lies in the whole: a tile's place
    int originTop = 0;
    int tileIndexCountdown = 0; // table segments until the container's first tile, after a "WANG" comment

    // The frame driver's progress.
    DecodeStage stage = DecodeStage::Start;
    bool stored = false;   // the scans go to the store, and the rows come from it
    bool showScan = false; // the scan in progress is shown when it ends
    ScanCursor cursor;
    LosslessRows lossless;

    // The decoded frame.
    std::vector<std::int16_t> mcuBlocks;
    std::vector<std::uint8_t> lostMcus; // of a frame in the store: per MCU, whether a scan lost any of its data
    // Per coefficient: 0 until a scan codes it, then 1 + the point transform of the last scan that did.
    PerComponent<std::array<std::uint8_t, kBlockSize>> coefProgress{};
};

// Sees each marker segment that the decoder reads, after the decoder. A result other than 0 ends the decode.
using SegmentProcedure = std::function<int(int marker, ByteSpan body)>;

// The thumbnail block of a QZR file reaches the segment procedure under a code that no marker has.
inline constexpr int kQzrThumbnailSegment = 256;

struct DecoderState {
    SegmentProcedure segmentProc;
    const JpegRawFormat* rawInfo = nullptr; // the caller's description of a raw or bare QZR stream
    std::optional<std::array<int, 3>> channelOrder;
    int builtinQuantIndex = 0; // 1 to 5: the table of a NITF stream that carries none
    int colourCode = 1;        // the colour interpretation that a QZR file records for its reader, 1 to 8
    DecoderWork work;
    std::unique_ptr<JpegWorkerPool> workerPool;       // with the thread option, for sequential frames
    std::unique_ptr<JpegRegionTracker> regionTracker; // with the threads, when finished rows are to be tracked
};

} // namespace vorn::jpeg

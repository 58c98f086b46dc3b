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

struct DecoderWork {
    StreamTables tables;
    bool frameSeen = false;
    bool huffmanSeen = false;
    bool quantSeen = false;
    int adobeTransform = -1; // none until an Adobe segment is read
    std::uint32_t fieldSize = 0;
    std::uint32_t fieldSizeLimit = 0;

    JpegBitReader bits;
    int activeRestartInterval = 0;
    int restartsLeft = 0; // MCUs before the next restart marker is due
    int expectedRestart = 0;
    bool endOfData = false; // EOI, or no further byte
    bool truncated = false; // the data ended before every MCU of the scan was decoded
    bool jpegLsSeen = false;
    int tileIndexCountdown = 0; // table segments until the container's first tile, after a "WANG" comment

    // The decoded frame.
    std::vector<std::int16_t> mcuBlocks;
    PerComponent<std::array<std::uint8_t, kBlockSize>> coefProgress{}; // per coefficient: whether a scan coded it
};

// Sees each marker segment that the decoder reads, after the decoder. A result other than 0 ends the decode.
using SegmentProcedure = std::function<int(int marker, ByteSpan body)>;

// The thumbnail block of a QZR file reaches the segment procedure under a code that no marker has.
inline constexpr int kQzrThumbnailSegment = 256;

struct DecoderState {
    SegmentProcedure segmentProc;
    const JpegRawFormat* rawFormat = nullptr; // the caller's description of a raw or bare QZR stream
    std::optional<std::array<int, 3>> channelOrder;
    int builtinQuantIndex = 0; // 1 to 5: the table of a NITF stream that carries none
    int colourCode = 1;        // the colour interpretation that a QZR file records for its reader, 1 to 8
    DecoderWork work;
    std::unique_ptr<JpegWorkerPool> threads;          // with the thread option, for sequential frames
    std::unique_ptr<JpegRegionTracker> regionTracker; // with the threads, when finished rows are to be tracked
};

} // namespace vorn::jpeg

// Everything about one encode or one decode. The memory entry points fill in a state for the common cases; a caller
// that wants tiles, regions, restarts, scan scripts or its own input and output fills one in itself and runs a frame
// driver (encoder/encoder.h, decoder/decoder.h).
#pragma once

#include "codecs/jpeg/core/bands.h"
#include "codecs/jpeg/core/failure.h"
#include "codecs/jpeg/core/flags.h"
#include "codecs/jpeg/core/scan.h"
#include "codecs/jpeg/decoder/decoder_state.h"
#include "codecs/jpeg/encoder/encoder_state.h"
#include "codecs/jpeg/io/input.h"
#include "codecs/jpeg/io/memory.h"
#include "codecs/jpeg/io/output.h"
#include "codecs/jpeg/platform/big_buffer.h"
#include "codecs/jpeg/platform/processor.h"
#include "codecs/jpeg/tables/installed_tables.h"

namespace vorn::jpeg {

enum class Phase {
    Idle,
    Encoding,
    Decoding,
    FinalOutput, // of a progressive image whose scans have all been read
};

enum Dialect : int {
    kDialectQzr = 0,
    kDialectJpeg = 1,
    kDialectMaskedTiles = 4,
};

enum DensityUnits : int {
    kAspectRatioOnly = 0,
    kDotsPerInch = 1,
    kDotsPerCentimetre = 2,
    kDensityUnknown = 3,
};

struct TileList {
    std::vector<std::uint64_t> tileOffsets;
    std::vector<std::uint64_t> tileLengths;
    std::int64_t tileIndex = 0; // decoder: the tile whose data the input is at
    bool started = false;       // decoder: whether that tile's decode has begun
    int codedWidth = 0;         // decoder: the size that the tile is coded at
    int codedHeight = 0;
    int tileWidth = 0; // decoder: the tile size as the first tile's frame gives it, before bands cut it to the image
    int tileHeight = 0;
    Scan firstScan; // decoder: the scan of tiles that carry no headers
};

struct JpegState {
    bool Has(Flag bits) const { return (flags & bits) != 0; }
    bool Has(Flag2 bits) const { return (flags2 & bits) != 0; }
    std::uint32_t Fields() const { return flags & kBothFields; }
    Rect Image() const { return {0, 0, width, height}; }

    // The frame: the caller's request when encoding, the stream's header when decoding.
    int width = 0;
    int height = 0;
    int frameHeight = 0; // of the video frame, where the image is one field of it
    bool fieldCoded = false;
    int tileWidth = kUnlimited;
    int tileHeight = kUnlimited;
    int precision = 8;       // 8, 12 or 16: what holds a sample
    int codingPrecision = 0; // P as in the frame header
    int componentCount = 1;
    PerComponent<int> hSamp{1};
    PerComponent<int> vSamp{1};
    PerComponent<int> componentId{};
    int densityUnits = kAspectRatioOnly;
    int xDensity = 0;
    int yDensity = 0;

    // How it is coded.
    std::uint32_t flags = 0;
    std::uint32_t flags2 = 0;
    int dialect = kDialectQzr;
    int rawOptions = 0;
    int quality = 25;
    int restartInterval = 0;
    int progressiveDisplay = 1; // encoder: the number of scans; decoder: which scans are shown
    int simdLevel = JpegGetCpuLevel();
    PerComponent<std::optional<QuantTable>> quantTable; // encoder: in natural order, before scaling
    PerComponent<std::optional<HuffmanTable>> dcTable;
    PerComponent<std::optional<HuffmanTable>> acTable;

    // The caller's pixels.
    int requestedSamplingSet = kSetGrey;
    int requestedPixelFormat = kPixelGrey8;    // encoder
    ChannelBits channelBits{8};                // encoder
    int outputFormat = 0;                      // decoder: a pixel size, or 0 for the one that suits the frame
    Rect region{0, 0, kUnlimited, kUnlimited}; // decoder: the part of the image that the caller's rows hold
    bool cmykOutput = false;
    bool keepFourBytes = false;

    // What JpegSetupCodingMode makes of all that.
    int samplingSet = kSetGrey;
    int pixelFormat = kPixelGrey8;
    int bytesPerPixel = 1;
    int bitsPerPixel = 8;
    int mcuWidth = 0;
    int mcuHeight = 0;
    PerComponent<int> firstBlock{}; // of each component within an MCU
    int blocksPerMcu = 0;
    std::array<std::uint8_t, kMaxBlocksPerMcu> blockComponent{};

    // The coding in progress.
    Phase phase = Phase::Idle;
    JpegBands bands;
    TileList tiles;
    Scan scan;
    PerComponent<int> dcPredictor{};
    int eobRun = 0;
    InstalledTables installed;
    std::unique_ptr<JpegBigBuffer> bigBuffer;
    MemoryStream memory;
    JpegInput input;
    JpegOutput output;
    EncoderState encoder;
    DecoderState decoder; // last, so that its workers end before anything that they read
};

// Null when memory is short.
std::unique_ptr<JpegState> JpegStateAlloc();

// Sets the defaults of a sampling set. A set that has no pixel format of its own counts as kSetYcc422.
void JpegStateReset(JpegState& state, int samplingSet);
void JpegStateResetDefault(JpegState& state);

// Frees what a coding allocated and makes the state idle; the request stays.
void JpegStateTeardown(JpegState& state);

void JpegAllocTileTables(JpegState& state, int count);

} // namespace vorn::jpeg

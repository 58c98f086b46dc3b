// The stages of the frame driver, a file each: the sequential band, the threaded band, the scans into the coefficient
// store and the output from it, the lossless rows, the tiles, and the walk over the limit rectangles.
#pragma once

#include "codecs/jpeg/core/row_table.h"
#include "codecs/jpeg/core/state.h"

namespace vorn::jpeg {

// The limit rectangles (band_limits.cpp). The visible window is the part of the current limit that the region holds.
Rect JpegVisibleWindow(const JpegState& state);
bool JpegSeekVisibleLimit(JpegState& state);
bool JpegAdvanceLimit(JpegState& state);
bool JpegRewindToVisibleLimit(JpegState& state);

// The MCUs of an interleaved scan up to the end of the limit rectangle, those inside `window` into the rows: on this
// thread (sequential_band.cpp) or with the transforms and conversions on workers (threaded_band.cpp).
void JpegDecodeSequentialBand(JpegState& state, DestinationRows rows, const Rect& window);
void JpegDecodeThreadedBand(JpegState& state, DestinationRows rows, const Rect& window);
bool JpegWantsWorkers(const JpegState& state);

// One MCU of an interleaved sequential scan into zeroed coefficients; false when it ran past the data.
bool JpegDecodeMcu(JpegState& state, std::int16_t* mcu);

// A scan into the coefficient store, and the image from it (progressive_scans.cpp).
void JpegDecodeProgressiveScan(JpegState& state);
void JpegOutputFromCoefficients(JpegState& state, DestinationRows rows, const Rect& window);
void JpegInstallOutputTables(JpegState& state);

// Lossless scans (lossless_band.cpp): into the rows up to the end of the limit, or into the store whole.
void JpegDecodeLosslessBand(JpegState& state, DestinationRows rows, const Rect& window, bool stored);
bool JpegLosslessRowsStored(const JpegState& state);
void JpegOutputStoredLines(JpegState& state, DestinationRows rows, const Rect& window);

// The row decoder of the simplest lossless scans: one component, no restart interval, no point transform. It decodes
// the row that the scan is at into `pixels`, which hold the whole row. Where the data ends within the row, the
// samples left keep their predictions and the scan counts as truncated.
void JpegLosslessDecodeRowFast(JpegState& state, std::uint8_t* pixels);

// Decodes up to `count` differences, each a 32-bit value, into `differences`, stopping early where the scan's data
// ends: at a marker, or at the end of the stream. `count` receives the number decoded. kBadCode for bits that begin no
// code.
void JpegLosslessDecodeRun(JpegState& state, std::int32_t* differences, int& count, const DecoderLookup& dc);

// T.81, H.1.2.1: turns a row of differences into samples in place, each kept to 16 bits. `previous` is the row above,
// or null in the first row, whose samples are predicted from the left (predictor 1) and its first from the reset
// value; with kResetEachRow every row's first sample is.
void JpegLosslessPredictRow(const JpegState& state, std::int32_t* row, const std::uint16_t* previous, int count,
                            int predictor);

// What the tiles share with a whole image (frame_decoder.cpp). A scan starts with its tables installed and its
// restart intervals, bits and predictors from scratch.
void JpegDecodeRestartSync(JpegState& state);
void JpegStartScan(JpegState& state);
void JpegDecodeStoredScans(JpegState& state);
void JpegDecodeBand(JpegState& state, DestinationRows rows, const Rect& window);
void JpegOutputFromStore(JpegState& state, DestinationRows rows, const Rect& window);

// The tiles of the limit rectangle that hold pixels of the region (tile_bands.cpp); empty when the image is done.
Rect JpegDecodeTiledBand(JpegState& state, DestinationRows rows);

} // namespace vorn::jpeg

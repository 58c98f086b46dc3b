// The JPEG compressor front end: a small codec layer in the manner of a video-compression driver (query, get format,
// begin, compress, end) over the compression library. Its results are the ICERR_ codes, whose failures are negative
// and so serve as HRESULTs too.
#pragma once

#include "dicomwriter/automation/codec_settings.h"
#include "dicomwriter/filter/bitmap.h"

#include <vfw.h>

#include <array>
#include <optional>
#include <vector>

namespace vorn {

class CLoader;

struct BitmapFormat {
    BITMAPINFOHEADER header{};
    std::array<DWORD, 6> jpegInfo{}; // the rest of a 64-byte "MJPG" header
    std::vector<RGBQUAD> colours;
};

struct CodecContext {
    MQZRCodecSettings settings;
    bool compressing = false;

    // Present when the input's palette is grey but not the ramp: the grey value of each index.
    std::optional<std::array<std::uint8_t, kPaletteSize>> indexMap;
    std::vector<std::uint8_t> convertedFrame;
};

// Whether the input can be compressed with the context's settings and, when one is given, into that output.
LONG CompressQuery(const CodecContext& context, const BitmapFormat* in, const BitmapFormat* out);

// Fills in the output format for an input; without one, returns the size in bytes that it has as a BITMAPINFO.
LONG CompressGetFormat(const CodecContext& context, const BitmapFormat* in, BitmapFormat* out);

// Room for a compressed frame. Only a tiny or very narrow picture of noise can need more.
DWORD CompressGetSize(const BitmapFormat& out);

// Brings the settings in line with the output's FOURCC. `lossless` keeps a quality of 0 in a JPEG format.
LONG SelectOutputCompression(MQZRCodecSettings& settings, DWORD compression, bool lossless);

LONG CompressBegin(CodecContext& context, const BitmapFormat& in, const BitmapFormat& out, bool lossless);

// Compresses one frame of the format given to CompressBegin. `buffer` is grown as needed and `frame` points into it.
LONG Compress(const CLoader& loader, CodecContext& context, const BitmapFormat& in, const BitmapFormat& out,
              const std::uint8_t* pixels, std::vector<std::uint8_t>& buffer, ByteSpan& frame);

// ICERR_ERROR when nothing is being compressed.
LONG CompressEnd(CodecContext& context);

// Replaces every index by its grey value.
void ConvertPaletteFrame(const CodecContext& context, ByteSpan source, std::uint8_t* destination);

LONG MapSaveResult(int libraryResult);

std::vector<RGBQUAD> GreyRamp();

} // namespace vorn

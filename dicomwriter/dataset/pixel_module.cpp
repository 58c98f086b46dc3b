/*
 * Translates the format of the video into the attributes that describe its stored frames.
 * SampleFormat::Of reduces a VideoFormat to a sample count and bit depths, which
 * UpdateImagePixelModule and ChooseMultiFrameClass take along with the same video. Stale
 * attributes are removed before new ones are written, because a later step may have nothing to put
 * in their place. The only state is the data set itself: a setter that fails ends its function at
 * once, and what was written before it stays.
 */
#include "dicomwriter/dataset/pixel_module.h"

#include <charconv>

namespace vorn {
namespace {

constexpr wchar_t kGreyByteClass[] = L"1.2.840.10008.5.1.4.1.1.7.2";
constexpr wchar_t kGreyWordClass[] = L"1.2.840.10008.5.1.4.1.1.7.3";
constexpr wchar_t kTrueColourClass[] = L"1.2.840.10008.5.1.4.1.1.7.4";

// What the grey classes require, and the colour class forbids (PS3.3 C.8.6.3).
constexpr std::pair<Tag, const wchar_t*> kPlainGreyDisplay[] = {
    {tag::RescaleIntercept, L"0"},
    {tag::RescaleSlope, L"1"},
    {tag::RescaleType, L"US"},
    {tag::PresentationLutShape, L"IDENTITY"},
};

// Ties the attributes of one colour to the RGBQUAD member that feeds them, so that one loop serves
// red, green and blue.
struct PaletteChannel {
    Tag descriptor;
    Tag data;
    Tag segmentedData;
    BYTE RGBQUAD::*value;
};

constexpr PaletteChannel kPaletteChannels[] = {
    {tag::RedPaletteDescriptor, tag::RedPaletteData, tag::SegmentedRedPaletteData, &RGBQUAD::rgbRed},
    {tag::GreenPaletteDescriptor, tag::GreenPaletteData, tag::SegmentedGreenPaletteData, &RGBQUAD::rgbGreen},
    {tag::BluePaletteDescriptor, tag::BluePaletteData, tag::SegmentedBluePaletteData, &RGBQUAD::rgbBlue},
};

const wchar_t* PhotometricInterpretation(const VideoFormat& video, const SampleFormat& samples, CompressionMode mode)
{
    // One sample settles the name before the mode is looked at, so a grey frame is MONOCHROME2
    // even when it is stored as JPEG.
    if (samples.samplesPerPixel == 1)
        return video.NeedsPalette() ? L"PALETTE COLOR" : L"MONOCHROME2";
    switch (mode) {
    case CompressionMode::Jpeg:
        // A colour JPEG frame holds luma and chroma, which "RGB" would misname. The multi-frame true colour and the
        // visible light classes name lossy JPEG "YBR_FULL_422" whatever its subsampling (PS3.3 C.8.6.3, C.8.12.1),
        // and validators refuse "YBR_FULL" there; decoders take the sampling from the frame itself.
        return L"YBR_FULL_422";
    case CompressionMode::LosslessJpeg2000:
        return L"YBR_RCT";
    case CompressionMode::Jpeg2000:
        return L"YBR_ICT";
    default:
        return L"RGB";
    }
}

void RemovePalette(const DataSet& dataSet)
{
    dataSet.Remove(tag::PaletteUid);
    for (const PaletteChannel& channel : kPaletteChannels) {
        for (const Tag tag : {channel.descriptor, channel.data, channel.segmentedData})
            dataSet.Remove(tag);
    }
}

// An entry of two bytes holds the colour's byte twice, which scales 255 to 65535.
bool SetPalette(const DataSet& dataSet, std::span<const RGBQUAD> colours, int bytesPerEntry)
{
    // The count is a 16-bit value, in which 0 stands for 65536 (PS3.3 C.7.6.3.1.5).
    const std::wstring descriptor =
        std::to_wstring(colours.size() & 0xFFFF) + L"\\0\\" + std::to_wstring(8 * bytesPerEntry);
    // The three channels share one descriptor: 256 colours at two bytes per entry give "256\0\16"
    // and three tables of 512 bytes.
    for (const PaletteChannel& channel : kPaletteChannels) {
        std::vector<std::uint8_t> table;
        for (const RGBQUAD& colour : colours)
            table.insert(table.end(), bytesPerEntry, colour.*channel.value);
        // A DICOM value has an even length, so 255 entries of one byte are followed by a zero byte
        // to make 256.
        table.resize(table.size() + table.size() % 2);
        if (!dataSet.Set(channel.descriptor, descriptor) || !dataSet.Set(channel.data, table))
            return false;
    }
    return true;
}

std::wstring Decimals(double value, int decimals)
{
    char text[80];
    const auto [end, error] = std::to_chars(text, std::end(text), value, std::chars_format::fixed, decimals);
    // A value too long for the buffer gives an empty string instead of a cut-off number.
    return {text, error == std::errc{} ? end : text};
}

std::wstring SixDecimals(double value)
{
    return Decimals(value, 6);
}

bool SetGreyAttributes(const DataSet& dataSet, const VideoFormat& video)
{
    // The series attributes repeat the values of this image. A look-up table is stored with one
    // byte per entry, and the frames are still called MONOCHROME2, since only Palette8 can need
    // its palette.
    const GreyDescription& grey = video.grey;
    // A rescale has to name its unit (PS3.3 C.11.1), if only as unspecified.
    return dataSet.Set(tag::SmallestImagePixelValue, grey.smallestValue) &&
           dataSet.Set(tag::LargestImagePixelValue, grey.largestValue) &&
           dataSet.Set(tag::SmallestPixelValueInSeries, grey.smallestValue) &&
           dataSet.Set(tag::LargestPixelValueInSeries, grey.largestValue) &&
           dataSet.Set(tag::WindowCenter, grey.windowCentre) && dataSet.Set(tag::WindowWidth, grey.windowWidth) &&
           dataSet.Set(tag::RescaleIntercept, SixDecimals(grey.rescaleIntercept)) &&
           dataSet.Set(tag::RescaleSlope, SixDecimals(grey.rescaleSlope)) &&
           dataSet.SetIfEmpty(tag::RescaleType, L"US") &&
           (video.colours.empty() || SetPalette(dataSet, video.colours, 1));
}

} // namespace

SampleFormat SampleFormat::Of(const VideoFormat& video)
{
    // With lowBit 4 and highBit 15, 12 of the 16 bits are stored and the high bit is 15.
    if (video.layout == PixelLayout::Grey16)
        return {.bitsAllocated = 16, .bitsStored = video.grey.BitsStored(), .highBit = video.grey.highBit};
    // Colour counts as three samples of eight bits whatever the depth of the input, so packed YUV
    // at 16 bits per pixel gives 3, as 24-bit RGB does.
    return {.samplesPerPixel = video.header.biBitCount == 8 ? 1 : 3};
}

bool UpdateImagePixelModule(const DataSet& dataSet, const VideoFormat& video, const SampleFormat& samples,
                            CompressionMode mode)
{
    // Has to come before the writes below: the extremes are written again only for Grey16 and the
    // planar configuration only for three samples, so a template's values would otherwise survive.
    for (const Tag stale : {tag::PlanarConfiguration, tag::SmallestImagePixelValue, tag::LargestImagePixelValue})
        dataSet.Remove(stale);
    RemovePalette(dataSet);

    if (video.layout == PixelLayout::Grey16 && !SetGreyAttributes(dataSet, video))
        return false;
    // Pixel representation 0 means unsigned samples, and planar configuration 0 means samples
    // interleaved pixel by pixel.
    return dataSet.Set(tag::TransferSyntaxUid, TransferSyntaxOf(mode)) &&
           dataSet.Set(tag::PhotometricInterpretation, PhotometricInterpretation(video, samples, mode)) &&
           dataSet.Set(tag::Rows, video.Height()) && dataSet.Set(tag::Columns, video.Width()) &&
           dataSet.Set(tag::SamplesPerPixel, samples.samplesPerPixel) &&
           dataSet.Set(tag::BitsAllocated, samples.bitsAllocated) && dataSet.Set(tag::BitsStored, samples.bitsStored) &&
           dataSet.Set(tag::HighBit, samples.highBit) && dataSet.Set(tag::PixelRepresentation, 0) &&
           (samples.samplesPerPixel == 1 || dataSet.Set(tag::PlanarConfiguration, 0)) &&
           (!video.NeedsPalette() || SetPalette(dataSet, video.colours, 2));
}

bool ChooseMultiFrameClass(const DataSet& dataSet, const VideoFormat& video, const SampleFormat& samples)
{
    // Succeeds without touching the data set, so whatever class it already names remains.
    if (video.NeedsPalette())
        return true;
    const bool grey = samples.samplesPerPixel == 1;
    const wchar_t* greyClass = samples.bitsAllocated == 8 ? kGreyByteClass : kGreyWordClass;
    for (const Tag tag : {tag::MediaStorageSopClassUid, tag::SopClassUid})
        if (!dataSet.Set(tag, grey ? greyClass : kTrueColourClass))
            return false;

    if (!dataSet.Set(tag::BurnedInAnnotation, L"NO"))
        return false;
    // SetIfEmpty keeps the rescale that SetGreyAttributes wrote for Grey16, and fills in the
    // neutral 0 and 1 where there is none.
    for (const auto& [tag, value] : kPlainGreyDisplay) {
        if (!grey)
            dataSet.Remove(tag);
        else if (!dataSet.SetIfEmpty(tag, value))
            return false;
    }
    return true;
}

bool DescribeLossyCompression(const DataSet& dataSet, const wchar_t* method, std::uint64_t uncompressedBytes,
                              std::uint64_t storedBytes)
{
    // The ratio goes first in either case, so that a template's cannot stay behind when the sizes
    // are not known.
    dataSet.Remove(tag::LossyImageCompressionRatio);
    if (!method) {
        dataSet.Remove(tag::LossyImageCompression);
        dataSet.Remove(tag::LossyImageCompressionMethod);
        return true;
    }
    constexpr int kRatioDecimals = 2;
    // Also keeps a zero out of the divisor. 1,000,000 bytes stored in 80,000 give "12.50".
    const bool measured = uncompressedBytes != 0 && storedBytes != 0;
    return dataSet.Set(tag::LossyImageCompression, L"01") &&
           dataSet.Set(tag::LossyImageCompressionMethod, std::wstring(method)) &&
           (!measured || dataSet.Set(tag::LossyImageCompressionRatio,
                                     Decimals(double(uncompressedBytes) / double(storedBytes), kRatioDecimals)));
}

bool SetFrameTime(const DataSet& dataSet, std::int64_t milliseconds)
{
    // A vector gives each interval its own length, which would contradict a pointer that now names
    // the single FrameTime.
    dataSet.Remove(tag::FrameTimeVector);
    return dataSet.Set(tag::FrameIncrementPointer, std::int32_t{tag::FrameTime}) &&
           dataSet.Set(tag::FrameTime, std::to_wstring(milliseconds));
}

} // namespace vorn

// What a data set says about a stream's pixels and timing, as one record of which any part may be given.
#pragma once

#include "dicomwriter/dataset/data_set.h"

#include <optional>

namespace vorn {

struct DicomPixelDesc {
    using Integer = std::optional<std::int32_t>;
    using Decimal = std::optional<double>;
    using Text = std::optional<std::wstring>;

    Integer samplesPerPixel{};
    Text photometricInterpretation{};
    Integer bitsAllocated{};
    Integer bitsStored{};
    Integer highBit{};
    Integer pixelRepresentation{};
    Text transferSyntax{};
    Integer planarConfiguration{};
    Integer rows{};
    Integer columns{};

    Integer preferredPlaybackSequencing{};
    Decimal frameTime{};
    Integer startTrim{};
    Integer stopTrim{};
    Integer recommendedDisplayFrameRate{};
    Integer cineRate{};
    Integer actualFrameDuration{};
    Decimal frameDelay{};
    Decimal imageTriggerDelay{};
    Decimal effectiveDuration{};
};

// Makes the elements for the given values, where the data set lacks them.
bool CreateDescribedElements(const DataSet& dataSet, const DicomPixelDesc& description);

// These write the record's first and second half, into those elements that exist. False when a value is refused.
bool WritePixelDescription(const DataSet& dataSet, const DicomPixelDesc& description);
bool WriteCineDescription(const DataSet& dataSet, const DicomPixelDesc& description);

} // namespace vorn

/*
 * Moves the given parts of a DicomPixelDesc into a data set. The two Visit functions hold the
 * pairing of fields with tags, and creating and writing are both visitors run over them, so a
 * field added there is covered by both. Elements must exist before they are written, which is why
 * a new data set goes through CreateDescribedElements first.
 */
#include "dicomwriter/streams/description/pixel_description.h"

namespace vorn {
namespace {

// Both call `visit` with each field and its tag, for as long as it answers true.
template <class Visit>
bool VisitPixelFields(const DicomPixelDesc& fields, Visit visit)
{
    // The chain stops at the first false, so a refused value leaves the fields before it written
    // and those after it untouched.
    return visit(tag::SamplesPerPixel, fields.samplesPerPixel) &&
           visit(tag::PhotometricInterpretation, fields.photometricInterpretation) &&
           visit(tag::BitsAllocated, fields.bitsAllocated) && visit(tag::BitsStored, fields.bitsStored) &&
           visit(tag::HighBit, fields.highBit) && visit(tag::PixelRepresentation, fields.pixelRepresentation) &&
           visit(tag::TransferSyntaxUid, fields.transferSyntax) &&
           visit(tag::PlanarConfiguration, fields.planarConfiguration) && visit(tag::Rows, fields.rows) &&
           visit(tag::Columns, fields.columns);
}

template <class Visit>
bool VisitCineFields(const DicomPixelDesc& fields, Visit visit)
{
    return visit(tag::PreferredPlaybackSequencing, fields.preferredPlaybackSequencing) &&
           visit(tag::FrameTime, fields.frameTime) && visit(tag::StartTrim, fields.startTrim) &&
           visit(tag::StopTrim, fields.stopTrim) &&
           visit(tag::RecommendedDisplayFrameRate, fields.recommendedDisplayFrameRate) &&
           visit(tag::CineRate, fields.cineRate) && visit(tag::ActualFrameDuration, fields.actualFrameDuration) &&
           visit(tag::FrameDelay, fields.frameDelay) && visit(tag::ImageTriggerDelay, fields.imageTriggerDelay) &&
           visit(tag::EffectiveDuration, fields.effectiveDuration);
}

auto WriterTo(const DataSet& dataSet)
{
    // Tests whether a value was given, not whether it is zero, so a Planar Configuration of 0 is
    // written. The lambda holds a reference, so `dataSet` must outlive it.
    return [&dataSet](Tag tag, const auto& value) { return !value || dataSet.SetIfPresent(tag, *value); };
}

} // namespace

bool CreateDescribedElements(const DataSet& dataSet, const DicomPixelDesc& description)
{
    // Makes the element without its value; one that is already there is left as it is.
    const auto create = [&](Tag tag, const auto& value) { return !value || dataSet.Find(tag) || dataSet.Insert(tag); };
    return VisitPixelFields(description, create) && VisitCineFields(description, create);
}

bool WritePixelDescription(const DataSet& dataSet, const DicomPixelDesc& description)
{
    return VisitPixelFields(description, WriterTo(dataSet));
}

bool WriteCineDescription(const DataSet& dataSet, const DicomPixelDesc& description)
{
    if (!VisitCineFields(description, WriterTo(dataSet)))
        return false;
    // Frame Increment Pointer names the element that gives the time between frames, so it is set
    // only when this call had a Frame Time to write and the element for it exists.
    const bool wroteFrameTime = description.frameTime && dataSet.Find(tag::FrameTime);
    return !wroteFrameTime || dataSet.Set(tag::FrameIncrementPointer, std::int32_t{tag::FrameTime});
}

} // namespace vorn

#include "dicomwriter/dataset/default_attributes.h"

#include "build_settings.h"

#include <cstdio>

namespace vorn {
namespace {

struct DefaultElement {
    Tag tag;
    std::string_view value;
    bool classDecides = false; // a value that the storage class gave is kept
};

constexpr char kSecondaryCaptureStorage[] = "1.2.840.10008.5.1.4.1.1.7";
constexpr char kMaker[] = "Vornware, Inc.";

// The rows that are set anew below are here so that the default class has them.
constexpr DefaultElement kDefaultElements[] = {
    {tag::FileMetaInformationVersion, "01\\00"},
    {tag::MediaStorageSopClassUid, kSecondaryCaptureStorage, true},
    {tag::ImplementationClassUid, build::kImplementationClassUid},
    {tag::ImplementationVersionName, "DURUR Odir i1.1"},
    {tag::SourceApplicationEntityTitle, kMaker},
    {tag::PatientName, "Anonymous"},
    {tag::PatientId, "123-45-6789"},
    {tag::PatientBirthDate, "11/10/1965"},
    {tag::PatientSex, "M"},
    {tag::StudyDate, "09/08/2000"},
    {tag::StudyTime, "12:00:01.0"},
    {tag::ReferringPhysicianName, "Physician"},
    {tag::StudyId, "1216"},
    {tag::AccessionNumber, "1"},
    {tag::Modality, "OT", true},
    {tag::SeriesNumber, "1"},
    {tag::InstanceNumber, "1"},
    {tag::ConversionType, "DV"},
    {tag::SecondaryCaptureDeviceManufacturer, kMaker},
    {tag::SecondaryCaptureDeviceModelName, ""},
    {tag::SecondaryCaptureDeviceSoftwareVersions, ""},
    {tag::VideoImageFormatAcquired, "NTSC"},
    {tag::SopClassUid, kSecondaryCaptureStorage, true},
    {tag::SpecificCharacterSet, "ISO_IR 100"},
};

std::wstring DateText(const SYSTEMTIME& time)
{
    wchar_t text[24];
    std::swprintf(text, std::size(text), L"%02d/%02d/%04d", time.wMonth, time.wDay, time.wYear);
    return text;
}

std::wstring TimeText(const SYSTEMTIME& time)
{
    wchar_t text[24];
    std::swprintf(text, std::size(text), L"%02d:%02d:%02d.0", time.wHour, time.wMinute, time.wSecond);
    return text;
}

} // namespace

void SetDefaultAttributes(const DataSet& dataSet, bool insertMissing, Identifiers& identifiers)
{
    for (const auto& [tag, value, classDecides] : kDefaultElements) {
        if ((insertMissing || dataSet.Find(tag)) && !(classDecides && dataSet.HasValue(tag)))
            dataSet.Set(tag, std::wstring(value.begin(), value.end()));
    }
    identifiers.FillMissingUids(dataSet);

    const std::wstring serialNumber = std::to_wstring(identifiers.NextSerialNumber());
    for (const Tag numbered : {tag::SeriesNumber, tag::InstanceNumber, tag::AccessionNumber, tag::StudyId})
        dataSet.SetIfPresent(numbered, serialNumber);

    SYSTEMTIME now{};
    GetLocalTime(&now);
    dataSet.SetIfPresent(tag::StudyDate, DateText(now));
    dataSet.SetIfPresent(tag::StudyTime, TimeText(now));

    // The multi-frame secondary-capture classes are invalid without an answer, and a stream gives the same.
    dataSet.SetIfPresent(tag::BurnedInAnnotation, L"NO");
}

void SetCaptureTime(const DataSet& dataSet)
{
    SYSTEMTIME now{};
    GetSystemTime(&now);
    dataSet.Set(tag::DateOfSecondaryCapture, DateText(now));
    dataSet.Set(tag::TimeOfSecondaryCapture, TimeText(now));
}

} // namespace vorn

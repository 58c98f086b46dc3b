#include "dicomwriter/dataset/build_data_set.h"

#include "dicomwriter/dataset/default_attributes.h"
#include "dicomwriter/dataset/prune.h"
#include "dicomwriter/filter/reports.h"

namespace vorn {
namespace {

bool IsEmptyFile(const std::wstring& name)
{
    WIN32_FILE_ATTRIBUTE_DATA file{};
    return GetFileAttributesExW(name.c_str(), GetFileExInfoStandard, &file) && file.nFileSizeLow == 0 &&
           file.nFileSizeHigh == 0;
}

} // namespace

bool BuildDataSet(const DataSet& dataSet, const WriterSettings& settings, Identifiers& identifiers)
{
    if (!settings.templateFileName.empty()) {
        if (!dataSet.Load(settings.templateFileName))
            return false;
        if (!IsEmptyFile(settings.templateFileName))
            return identifiers.RenewInstanceUid(dataSet);
        ShowError(L"The input template DICOM file is corrupted");
    }

    const bool defaultClass = settings.dicomClass == V_DICOM_CLASS_DEFAULT;
    dataSet.Library().V_DicomInitDS(dataSet.Handle(), settings.dicomClass, V_DICOM_ENCODING);
    if (!defaultClass)
        PruneDataSet(settings.dicomClass, dataSet);
    SetDefaultAttributes(dataSet, defaultClass, identifiers);
    return true;
}

} // namespace vorn

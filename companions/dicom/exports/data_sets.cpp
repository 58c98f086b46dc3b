// The calls on whole data sets.
#include "companions/dicom/classes/storage_class.h"
#include "companions/dicom/encoding/load.h"
#include "companions/dicom/encoding/save.h"
#include "companions/dicom/exports/boundary.h"
#include "companions/stay_loaded.h"

using namespace vorn::dicom;

namespace {

Path PathFrom(const wchar_t* fileName)
{
    Require(fileName && *fileName);
    return fileName;
}

} // namespace

VDicomDataSet* VORN_CALL V_DicomCreateDS(const void* /*reserved*/)
{
    vorn::StayLoaded();
    return OrNothing([] { return new VDicomDataSet; });
}

// Element handles and the results kept in the data set for the reading calls die with it. Null is
// accepted.
void VORN_CALL V_DicomFreeDS(VDicomDataSet* dataSet)
{
    delete dataSet;
}

// A code that is not found gives the default class. There is no result, so a failure ends here
// without word to the caller, and the former elements stay.
void VORN_CALL V_DicomInitDS(VDicomDataSet* dataSet, uint32_t classCode, uint32_t /*flags*/)
{
    ResultOf([&] {
        Require(dataSet != nullptr);
        const StorageClass* const storageClass = FindClass(classCode);
        dataSet->root = NewDataSetOf(storageClass ? *storageClass : DefaultClass());
    });
}

uint16_t VORN_CALL V_DicomLoadDS(VDicomDataSet* dataSet, const wchar_t* fileName, uint32_t /*flags*/)
{
    return ResultOf([&] {
        Require(dataSet != nullptr);
        // The old elements are replaced only after Load has returned, so a failed load leaves them
        // as they were. After a successful one, handles to them are no longer valid.
        dataSet->root = Load(PathFrom(fileName));
    });
}

uint16_t VORN_CALL V_DicomSaveDS(VDicomDataSet* dataSet, const wchar_t* fileName, uint32_t /*flags*/)
{
    return ResultOf([&] { Save(RootOf(dataSet), PathFrom(fileName)); });
}

uint16_t VORN_CALL V_DicomCopyDS(VDicomDataSet* target, VDicomElement* targetItem, VDicomDataSet* source,
                                 VDicomElement* sourceItem)
{
    // A null item stands for the whole data set; any other must belong to the data set passed with
    // it.
    return ResultOf([&] { ElementOrRoot(target, targetItem).CopyElementsFrom(ElementOrRoot(source, sourceItem)); });
}

// Returns the length without the terminator, also when nothing is copied: a name of 40 characters
// needs a capacity of 41. 0 means no kept file or a failure.
uint32_t VORN_CALL V_DicomGetKeptFile(VDicomDataSet* dataSet, wchar_t* name, uint32_t capacity)
{
    return OrNothing([&] {
        const std::optional<Path> kept = KeptFileOf(RootOf(dataSet));
        const std::wstring text = kept ? kept->wstring() : std::wstring();
        if (name && text.size() < capacity)
            std::copy(text.c_str(), text.c_str() + text.size() + 1, name);
        return static_cast<uint32_t>(text.size());
    });
}

void VORN_CALL V_DicomGetInfoDS(VDicomDataSet* dataSet, uint32_t* classCode, uint32_t* flags)
{
    if (classCode)
        *classCode = OrNothing([&] { return ClassOf(RootOf(dataSet)).code; });
    if (flags)
        *flags = dataSet ? V_DICOM_ENCODING : 0;
}

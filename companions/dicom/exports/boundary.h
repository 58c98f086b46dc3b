// Where C meets the library: handles become references, and no exception gets out.
#pragma once

#include "companions/dicom/error.h"
#include "companions/dicom/model/tree_walk.h"
#include "companions/dicom/platform/last_error.h"

#include <string>

struct VDicomDataSet {
    std::unique_ptr<vorn::dicom::Element> root = vorn::dicom::Element::NewDataSet();

    // What the results of the reading calls point to.
    std::vector<int32_t> longs;
    std::wstring text;
    std::vector<VDicomElement*> moduleElements;
    VDicomModule module{};
};

namespace vorn::dicom {

inline Element& RootOf(VDicomDataSet* dataSet)
{
    Require(dataSet != nullptr);
    return *dataSet->root;
}

inline Element& ElementIn(VDicomDataSet* dataSet, VDicomElement* handle)
{
    auto* const element = static_cast<Element*>(handle);
    Require(element && &DataSetOf(*element) == &RootOf(dataSet));
    return *element;
}

inline Element& ElementOrRoot(VDicomDataSet* dataSet, VDicomElement* handle)
{
    return handle ? ElementIn(dataSet, handle) : RootOf(dataSet);
}

template <class Work>
uint16_t ResultOf(Work work) noexcept
{
    try {
        work();
        return V_DICOM_SUCCESS;
    } catch (const Error& error) {
        return error.code;
    } catch (const std::bad_alloc&) {
        return V_DICOM_ERROR_MEMORY;
    } catch (...) {
        return V_DICOM_ERROR_PARAMETER;
    }
}

// The result of work whose caller learns only whether it failed: the failure also leaves its reason where the system
// keeps the last error.
template <class Work>
uint16_t ResultLeftBehind(Work work) noexcept
{
    const uint16_t result = ResultOf(work);
    if (result != V_DICOM_SUCCESS)
        LeaveLastError(static_cast<VDicomResult>(result));
    return result;
}

template <class Work>
int32_t Succeeds(Work work) noexcept
{
    return ResultLeftBehind(work) == V_DICOM_SUCCESS;
}

// What the work returns, or null or 0 when it fails.
template <class Work>
auto OrNothing(Work work) noexcept
{
    decltype(work()) result{};
    ResultLeftBehind([&] { result = work(); });
    return result;
}

} // namespace vorn::dicom

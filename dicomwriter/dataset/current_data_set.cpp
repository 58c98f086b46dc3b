#include "dicomwriter/dataset/current_data_set.h"

namespace vorn {

HRESULT CurrentDataSet::HandOver(VDicomDataSet* handle, VDicomElement* pixelData, bool saveOnStop, bool copy)
{
    if (!handle) {
        Replace({});
        return S_OK;
    }

    OwnedDataSet copied(copy ? m_library.V_DicomCreateDS(nullptr) : nullptr, {&m_library});
    const DataSet taken(m_library, copy ? copied.Get() : handle);
    if (copy) {
        if (m_library.V_DicomCopyDS(taken.Handle(), nullptr, handle, nullptr) != V_DICOM_SUCCESS ||
            !taken.ReplacePixelData(vr::OB))
            return S_FALSE;
    } else if (!pixelData && !taken.ReplacePixelData(vr::OB)) {
        return S_FALSE;
    }
    copied.Detach();
    Replace({.handle = taken.Handle(), .owned = copy, .external = true, .saveOnStop = saveOnStop, .ready = true});
    return S_OK;
}

HRESULT CurrentDataSet::Lock(int lock)
{
    if (lock != FALSE && !Snapshot().ready)
        return lock == TRUE ? S_FALSE : S_OK;
    const std::lock_guard guard(m_lockMutex);
    m_locked = lock != FALSE;
    return S_OK;
}

bool CurrentDataSet::Renew()
{
    if (!IsExternal())
        Replace({.handle = m_library.V_DicomCreateDS(nullptr)});
    return Snapshot().handle != nullptr;
}

void CurrentDataSet::MarkReady()
{
    const std::lock_guard guard(m_holdingMutex);
    m_holding.ready = true;
}

void CurrentDataSet::ReleaseSaved()
{
    if (Snapshot().owned)
        Replace({.ready = true});
}

CurrentDataSet::Holding CurrentDataSet::Snapshot() const
{
    const std::lock_guard guard(m_holdingMutex);
    return m_holding;
}

void CurrentDataSet::Replace(Holding next)
{
    const std::lock_guard guard(m_holdingMutex);
    // An application may hand back the very data set that it got from the writer, which stays the writer's to free.
    if (next.handle && next.handle == m_holding.handle)
        next.owned = m_holding.owned;
    else
        m_owned = OwnedDataSet(next.owned ? next.handle : nullptr, {&m_library});
    m_holding = next;
}

} // namespace vorn

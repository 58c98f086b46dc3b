// The one data set that a writer works on: its own, or one that the application handed over.
#pragma once

#include "dicomwriter/dataset/data_set.h"
#include "trace/system/owner.h"

#include <mutex>

namespace vorn {

// Frees a data set through the library that made it.
struct DataSetFreer {
    const CLoader* library = nullptr;
    void operator()(VDicomDataSet* dataSet) const { library->V_DicomFreeDS(dataSet); }
};
using OwnedDataSet = Owner<VDicomDataSet*, DataSetFreer>;

// The application's calls and the streaming thread meet here, so every operation is safe on any thread.
class CurrentDataSet {
public:
    explicit CurrentDataSet(const CLoader& library) : m_library(library) {}
    ~CurrentDataSet() { Replace({}); }
    CurrentDataSet(const CurrentDataSet&) = delete;
    CurrentDataSet& operator=(const CurrentDataSet&) = delete;

    // Takes the application's data set, or a copy of it; null goes back to data sets of the writer's own.
    // S_FALSE when the library refuses, and then nothing has changed.
    HRESULT HandOver(VDicomDataSet* handle, VDicomElement* pixelData, bool saveOnStop, bool copy);

    // While the application holds the lock, samples are dropped. It can be taken once there has been a data set.
    HRESULT Lock(int lock);

    // Provides the data set for a run: the application's, or else a new, empty one. False when none can be made.
    bool Renew();
    void MarkReady();

    // Frees the data set after its save, unless it is the application's.
    void ReleaseSaved();

    DataSet Get() const { return {m_library, Snapshot().handle}; }
    bool IsExternal() const { return Snapshot().external; }
    bool SavesOnStop() const { return Snapshot().saveOnStop; }

    // Calls the function unless the application holds the lock. Lock waits for it to end, so that the application has
    // the data set to itself from the moment its call returns.
    template <class Function>
    HRESULT UnlessLocked(Function function)
    {
        const std::lock_guard guard(m_lockMutex);
        return m_locked ? S_OK : function();
    }

private:
    struct Holding {
        VDicomDataSet* handle = nullptr;
        bool owned = true;
        bool external = false;
        bool saveOnStop = true;
        bool ready = false;
    };

    Holding Snapshot() const;
    void Replace(Holding next);

    const CLoader& m_library;
    mutable std::mutex m_holdingMutex;
    Holding m_holding;
    OwnedDataSet m_owned; // the holding's data set, while it is the writer's to free
    std::mutex m_lockMutex;
    bool m_locked = false;
};

} // namespace vorn

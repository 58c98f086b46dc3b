// What the automation interfaces need of the writer, besides its settings.
#pragma once

#include "dicomwriter/filter/input_format.h"

#include <optional>

namespace vorn {

class AutomationHost {
public:
    virtual IBaseFilter& Filter() = 0;
    virtual IPin& InputPin() = 0;

    // From the start of a run until its file has been saved.
    virtual bool IsStreaming() = 0;

    // The handles are those of the DICOM library. The results are those of SetDicomDSPtr and LockDicomDS.
    virtual LONG_PTR DataSetHandle() = 0;
    virtual HRESULT HandOverDataSet(LONG_PTR dataSet, LONG_PTR pixelData, bool saveOnStop, bool copy) = 0;
    virtual HRESULT LockDataSet(int lock) = 0;

    virtual long RasterVersion() = 0;

    // What follows from the filter and the pin.
    HRESULT GetFilterState(LONG* state);
    std::optional<InputFormat> ConnectedInput();
    std::optional<StreamKind> ConnectedStream();
    bool HasStreamInput() { return ConnectedStream().has_value(); }

protected:
    ~AutomationHost() = default;
};

} // namespace vorn

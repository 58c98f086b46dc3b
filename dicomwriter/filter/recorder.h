// One run of the writer, from the start of streaming to just before the save.
#pragma once

#include "dicomwriter/automation/writer_settings.h"
#include "dicomwriter/dataset/current_data_set.h"
#include "dicomwriter/dataset/identifiers.h"
#include "dicomwriter/filter/bitmap.h"

#include <strmif.h>

namespace vorn {

// What the writer lends to a run. All of it outlives the recorder.
struct RunContext {
    const WriterSettings& settings; // as they were at the start
    CurrentDataSet& dataSet;
    Identifiers& identifiers;
};

// Puts what arrives at the pin into the data set. Its calls never overlap.
class Recorder {
public:
    virtual ~Recorder() = default;

    // Builds the data set. A failure fails the start, and nothing is saved.
    virtual HRESULT Begin() = 0;

    // Takes the bytes of one sample; `duration` is 0 when the sample has no times. A failure aborts the graph, and what
    // was taken before it is still saved.
    virtual HRESULT Write(ByteSpan bytes, REFERENCE_TIME duration) = 0;

    // Completes the description. A failure is reported to the graph, and the data set is saved all the same.
    virtual HRESULT Finish() = 0;

    // Whether the data set holds anything of the run: a frame, or a byte of a stream.
    virtual bool HasStored() const = 0;
};

} // namespace vorn

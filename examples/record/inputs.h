// What feeds the writer here. In an application it is a camera's capture filter, or an encoder's multiplexer.
#pragma once

#include "dshow/com_ptr.h"
#include "examples/record/options.h"

#include <strmif.h>

#include <functional>

namespace record {

struct Input {
    vorn::ComPtr<IPin> output;
    // How much has been delivered, in words. It may be asked while the graph runs.
    std::function<std::string()> progress;
};

// Adds the filters that read the input which the options name.
Input AddInput(IGraphBuilder& graph, const Options& options);

} // namespace record

// The decoder's own part of the state.
#pragma once

#include "codecs/jpeg/core/layouts.h"

#include <memory>
#include <optional>

namespace vorn::jpeg {

struct DecoderWork {};

struct DecoderState {
    std::optional<std::array<int, 3>> channelOrder;
    DecoderWork work;
    std::unique_ptr<int> threads;
};

} // namespace vorn::jpeg

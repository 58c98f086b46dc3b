// A tag tree (ISO/IEC 15444-1 B.10.2): a number for each code-block of a precinct, with the minima above them.
#pragma once

#include "codecs/jpeg2000/base/geometry.h"
#include "codecs/jpeg2000/packets/header_bits.h"

#include <vector>

namespace vorn::j2k {

struct J2KTagNode {
    static constexpr int kNone = INT32_MAX;

    int parent = kNone;
    int value = kNone;
    int state = 0; // a reader knows whether the value lies below this
};

// The leaves in raster order, then each level above them.
using J2KTagTree = std::vector<J2KTagNode>;

// Makes it a tree without values over that many rows and columns.
void J2KTagTree_Reset(J2KTagTree& tree, J2KPoint leaves);
void J2KTagTree_SetValue(J2KTagTree& tree, int leaf, int value);

// Goes from the root to the node until a reader knows whether each value lies below the threshold. `exchangeBit`
// writes or reads whether a node's value equals its state. Returns the bound that is then known for the value.
template <typename ExchangeBit>
int J2KTagTree_Walk(J2KTagTree& tree, int index, int threshold, const ExchangeBit& exchangeBit)
{
    J2KTagNode& node = tree[index];
    if (node.parent != J2KTagNode::kNone)
        node.state = std::max(node.state, J2KTagTree_Walk(tree, node.parent, threshold, exchangeBit));
    for (; node.value >= node.state && node.state < threshold; ++node.state)
        exchangeBit(node);
    return std::min(node.value, node.state);
}

void J2KTagTree_Encode(J2KTagTree& tree, int leaf, int threshold, J2KHeaderBits& bits);

} // namespace vorn::j2k

#include "codecs/jpeg2000/packets/tag_tree.h"

namespace vorn::j2k {

void J2KTagTree_Reset(J2KTagTree& tree, J2KPoint leaves)
{
    tree.clear();
    J2KPoint level = leaves;
    while (level.Area() > 1) {
        const J2KPoint above = J2KUtil_CeilDiv(level, {2, 2});
        const Coord firstAbove = std::ssize(tree) + level.Area();
        for (Coord y = 0; y < level.y; ++y) {
            for (Coord x = 0; x < level.x; ++x)
                tree.push_back({static_cast<int>(firstAbove + y / 2 * above.x + x / 2)});
        }
        level = above;
    }
    tree.resize(tree.size() + level.Area());
}

void J2KTagTree_SetValue(J2KTagTree& tree, int leaf, int value)
{
    for (int index = leaf; index != J2KTagNode::kNone && tree[index].value > value; index = tree[index].parent)
        tree[index].value = value;
}

void J2KTagTree_Encode(J2KTagTree& tree, int leaf, int threshold, J2KHeaderBits& bits)
{
    J2KTagTree_Walk(tree, leaf, threshold,
                    [&](const J2KTagNode& node) { J2KHeaderBits_PutBit(bits, node.value == node.state); });
}

} // namespace vorn::j2k

#include "codecs/jpeg/tables/optimal_table.h"

#include "codecs/jpeg/core/failure.h"

#include <algorithm>
#include <cstdint>
#include <deque>

namespace vorn::jpeg {
namespace {

constexpr std::size_t kMaxSymbolsInUse = 254;
constexpr std::uint64_t kMaxCountSum = INT32_MAX;

struct JpegHuffmanNode {
    std::uint64_t count = 0;
    int symbol = 0;
    int depth = 0; // levels below this node
    JpegHuffmanNode* left = nullptr;
    JpegHuffmanNode* right = nullptr;

    void UpdateDepth() { depth = std::max(left->depth, right->depth) + 1; }
    JpegHuffmanNode*& Deeper() { return left->depth > right->depth ? left : right; }
    JpegHuffmanNode*& Shallower() { return left->depth > right->depth ? right : left; }
    int Imbalance() const { return std::abs(left->depth - right->depth); }
};

using Nodes = std::deque<JpegHuffmanNode>;
using LengthAndSymbol = std::pair<int, int>;

// Halving keeps the order of the counts, and a count of 1 stays in use.
std::uint64_t Halved(std::uint64_t count)
{
    return count == 1 ? 1 : count / 2;
}

void JpegHalveCounts(Nodes& nodes)
{
    for (JpegHuffmanNode& node : nodes)
        node.count = Halved(node.count);
}

// Tries to take a level out of the tree, as far down as possible, where it costs the fewest bits.
bool JpegLimitTreeDepth(JpegHuffmanNode& node)
{
    if (!node.left)
        return false;
    const int depthBefore = node.depth;
    if (node.Imbalance() == 0) {
        JpegLimitTreeDepth(*node.left);
        JpegLimitTreeDepth(*node.right);
    } else {
        JpegLimitTreeDepth(*node.Deeper());
    }
    node.UpdateDepth();
    if (node.depth < depthBefore)
        return true;

    JpegHuffmanNode& child = *node.Deeper();
    if (node.Imbalance() < 2 || child.Imbalance() == 0)
        return false;
    std::swap(child.Deeper(), node.Shallower());
    child.UpdateDepth();
    node.UpdateDepth();
    return node.depth < depthBefore;
}

// Merges the rarest nodes until one is left, and returns that; null when the tree cannot be kept within 16 levels.
const JpegHuffmanNode* JpegGenerateCodeLengths(const SymbolCounts& counts, Nodes& nodes)
{
    std::vector<JpegHuffmanNode*> live;
    for (int symbol = 0; symbol < kSymbolValues; ++symbol) {
        if (counts[symbol] != 0)
            live.push_back(&nodes.emplace_back(JpegHuffmanNode{counts[symbol], symbol}));
    }
    Require(live.size() <= kMaxSymbolsInUse, kBadData);
    std::ranges::stable_sort(live, std::greater{}, &JpegHuffmanNode::count);
    live.push_back(&nodes.emplace_back()); // takes the code of 1-bits alone out of use

    while (live.size() > 1) {
        JpegHuffmanNode& merged = nodes.emplace_back(JpegHuffmanNode{.left = live.end()[-2], .right = live.back()});
        live.resize(live.size() - 2);
        merged.count = merged.left->count + merged.right->count;
        // The merge works within a signed 32-bit sum: past it, every count is halved and the pair added again.
        while (merged.count > kMaxCountSum) {
            JpegHalveCounts(nodes);
            merged.count = merged.left->count + merged.right->count;
        }
        merged.UpdateDepth();
        if (merged.depth > kMaxCodeLength && !JpegLimitTreeDepth(merged))
            return nullptr;
        live.insert(std::ranges::lower_bound(live, merged.count, std::greater{}, &JpegHuffmanNode::count), &merged);
    }
    return live.front();
}

void JpegSetNodeDepths(const JpegHuffmanNode& node, int length, std::vector<LengthAndSymbol>& leaves)
{
    if (node.left) {
        JpegSetNodeDepths(*node.left, length + 1, leaves);
        JpegSetNodeDepths(*node.right, length + 1, leaves);
    } else if (node.count != 0) {
        leaves.emplace_back(length, node.symbol);
    }
}

HuffmanTable JpegCountsFromTree(const JpegHuffmanNode& root)
{
    std::vector<LengthAndSymbol> leaves;
    JpegSetNodeDepths(root, 0, leaves);
    std::ranges::sort(leaves);

    HuffmanTable table;
    auto nextSymbol = table.symbols.begin();
    for (const auto& [length, symbol] : leaves) {
        ++table.counts[length - 1];
        *nextSymbol++ = static_cast<std::uint8_t>(symbol);
    }
    return table;
}

} // namespace

HuffmanTable JpegBuildOptimalTable(SymbolCounts counts)
{
    // Halving flattens the counts, so a tree that fits turns up at last.
    for (;; std::ranges::transform(counts, counts.begin(), Halved)) {
        Nodes nodes;
        if (const JpegHuffmanNode* root = JpegGenerateCodeLengths(counts, nodes))
            return JpegCountsFromTree(*root);
    }
}

} // namespace vorn::jpeg

// The tables in use, with the forms derived from them. Components with equal tables share one, and a table that is
// installed again keeps what was derived.
#pragma once

#include "codecs/jpeg/core/layouts.h"
#include "codecs/jpeg/tables/huffman_table.h"
#include "codecs/jpeg/tables/quant_table.h"

#include <algorithm>
#include <optional>

namespace vorn::jpeg {

enum class Direction {
    Encode,
    Decode,
};

struct InstalledQuant {
    void Derive(Direction direction);

    QuantTable table;
    std::optional<JpegEncoderQuantRecord> encoder{};
    std::optional<JpegDecoderQuantRecord> decoder{};
};

template <HuffmanClass kKind>
struct InstalledHuffman {
    void Derive(Direction direction)
    {
        if (direction == Direction::Encode && !encoder)
            encoder = JpegBuildEncoderCodes(table, kKind);
        if (direction == Direction::Decode && !decoder)
            decoder = JpegBuildDecoderLookup(table, kKind);
    }

    HuffmanTable table;
    std::optional<EncoderCodes> encoder{};
    std::optional<DecoderLookup> decoder{};
};

template <class Installed>
struct JpegInstalledClass {
    const auto& Encoder(int component) const { return *tables[componentIndex[component]].encoder; }
    const auto& Decoder(int component) const { return *tables[componentIndex[component]].decoder; }

    std::vector<Installed> tables;      // in the order of first use, so the index is also the id in a stream
    PerComponent<int> componentIndex{}; // 0 for a component without a table
};

struct InstalledTables {
    JpegInstalledClass<InstalledQuant> quant;
    JpegInstalledClass<InstalledHuffman<HuffmanClass::Dc>> dc;
    JpegInstalledClass<InstalledHuffman<HuffmanClass::Ac>> ac;
};

template <class Installed, class Table>
void JpegInstallTables(JpegInstalledClass<Installed>& installed, const PerComponent<std::optional<Table>>& wanted,
                       Direction direction)
{
    JpegInstalledClass<Installed> next;
    next.tables.reserve(kMaxComponents);
    for (int c = 0; c < kMaxComponents; ++c) {
        if (!wanted[c])
            continue;
        const auto shared = std::ranges::find(next.tables, *wanted[c], &Installed::table);
        next.componentIndex[c] = static_cast<int>(shared - next.tables.begin());
        if (shared != next.tables.end())
            continue;
        const auto kept = std::ranges::find(installed.tables, *wanted[c], &Installed::table);
        next.tables.push_back(kept != installed.tables.end() ? *kept : Installed{*wanted[c]});
        next.tables.back().Derive(direction);
    }
    installed = std::move(next);
}

inline void InstalledQuant::Derive(Direction direction)
{
    if (direction == Direction::Encode && !encoder)
        encoder = JpegBuildEncoderQuant(table);
    if (direction == Direction::Decode && !decoder)
        decoder = JpegBuildDecoderQuant(table);
}

} // namespace vorn::jpeg

// The forms in which a call reaches an entry point of the companion libraries. A dispatcher is called like a function;
// while it is bound to nothing it calls nothing and gives its absent-entry result.
#pragma once

#include "companions/include/vorn_companions.h"

#include <algorithm>
#include <array>
#include <cstddef>
#include <tuple>
#include <type_traits>

namespace vorn {

inline constexpr std::array<uint32_t, 8> kLibraryVersions = {15, 16, 18, 19, 20, 21, 22, 23};

// A bitmap as callers hold it, with room for the structure of each library version.
struct VersionedBitmap {
    static constexpr uint32_t SizeFor(uint32_t version) { return version == 15 ? 168 : version == 16 ? 176 : 216; }

    void* StructureFor(uint32_t libraryVersion)
    {
        return structures[std::ranges::find(kLibraryVersions, libraryVersion) - kLibraryVersions.begin()];
    }

    uint32_t version = 0;
    alignas(void*) std::byte structures[kLibraryVersions.size()][216] = {};
};

namespace dispatch {

class Binding {
public:
    explicit Binding(int32_t absentResult) : m_absentResult(absentResult) {}

    bool IsBound() const { return m_address != nullptr; }

    void Bind(void* address, uint32_t version)
    {
        m_address = address;
        m_version = version;
    }

protected:
    uint32_t Version() const { return m_version; }

    // An entry point that has no result of its own gives 0.
    template <class Result, class... Args>
    auto Call(Args... args) const
    {
        const auto function = reinterpret_cast<Result(VORN_CALL*)(Args...)>(m_address);
        if constexpr (std::is_void_v<Result>) {
            if (!function)
                return m_absentResult;
            function(args...);
            return int32_t{0};
        } else if constexpr (std::is_pointer_v<Result>) {
            return function ? function(args...) : nullptr;
        } else {
            return function ? function(args...) : static_cast<Result>(m_absentResult);
        }
    }

private:
    void* m_address = nullptr;
    uint32_t m_version = 0;
    int32_t m_absentResult;
};

// Passes the arguments as they are.
template <class Signature>
struct Direct;

template <class Result, class... Args>
struct Direct<Result VORN_CALL(Args...)> : Binding {
    using Binding::Binding;
    auto operator()(Args... args) const { return Call<Result>(args...); }
};

// Takes a 32-bit offset, which the later versions want as a 64-bit value.
struct WithOffset : Binding {
    static constexpr uint32_t kFirstWideVersion = 20;

    using Binding::Binding;
    int32_t operator()(VDicomDataSet* dataSet, VDicomElement* element, const void* bytes, uint32_t offset,
                       uint32_t length) const
    {
        return Version() >= kFirstWideVersion ? Call<int32_t>(dataSet, element, bytes, uint64_t{offset}, length)
                                              : Call<int32_t>(dataSet, element, bytes, offset, length);
    }
};

enum class BitmapUse {
    Reads,  // gets the active version's structure in place of the record
    Fills,  // gets the structure and then its size, and the record notes the version
    Handles // as Reads, but the dispatcher gives 1 whatever the entry point returns
};

template <BitmapUse kUse, class Signature>
struct WithBitmap;

template <BitmapUse kUse, class... Args>
struct WithBitmap<kUse, int32_t VORN_CALL(Args...)> : Binding {
    using Binding::Binding;

    int32_t operator()(Args... args) const
    {
        const int32_t result =
            std::apply([this](auto... passed) { return Call<int32_t>(passed...); }, std::tuple_cat(Pass(args)...));
        return kUse == BitmapUse::Handles && IsBound() ? 1 : result;
    }

private:
    template <class Other>
    auto Pass(Other argument) const
    {
        return std::tuple(argument);
    }

    auto Pass(VersionedBitmap* bitmap) const
    {
        void* const structure = bitmap && IsBound() ? bitmap->StructureFor(Version()) : nullptr;
        if constexpr (kUse == BitmapUse::Fills) {
            if (structure)
                bitmap->version = Version();
            return std::tuple(structure, VersionedBitmap::SizeFor(Version()));
        } else {
            return std::tuple(structure);
        }
    }
};

template <class Signature>
using ReadsBitmap = WithBitmap<BitmapUse::Reads, Signature>;
template <class Signature>
using FillsBitmap = WithBitmap<BitmapUse::Fills, Signature>;
template <class Signature>
using HandlesBitmap = WithBitmap<BitmapUse::Handles, Signature>;

} // namespace dispatch
} // namespace vorn

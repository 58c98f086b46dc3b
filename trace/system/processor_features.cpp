#include "trace/system/processor_features.h"

#include <cpuid.h>

#include <cstdint>

namespace vorn {
namespace {

// The bits of CPUID that the forms need (Intel SDM volume 2, CPUID; AMD's extended leaf for LZCNT).
constexpr unsigned kLeafFeatures = 1;
constexpr unsigned kEdxSse2 = 1U << 26;
constexpr unsigned kEcxOsXsave = 1U << 27;
constexpr unsigned kEcxAvx = 1U << 28;
constexpr unsigned kLeafExtendedFeatures = 7;
constexpr unsigned kEbxBmi = 1U << 3;
constexpr unsigned kEbxAvx2 = 1U << 5;
constexpr unsigned kEbxBmi2 = 1U << 8;
constexpr unsigned kLeafAmdFeatures = 0x80000001;
constexpr unsigned kEcxLzcnt = 1U << 5;
// XCR0: the system saves the XMM and the upper YMM halves at a switch of threads.
constexpr std::uint64_t kXmmAndYmmState = 0x6;

struct Registers {
    unsigned eax = 0, ebx = 0, ecx = 0, edx = 0;
};

// All zero for a leaf that the processor does not have.
Registers Cpuid(unsigned leaf)
{
    Registers r;
    if (__get_cpuid_count(leaf, 0, &r.eax, &r.ebx, &r.ecx, &r.edx) == 0)
        return {};
    return r;
}

// XGETBV is asked only once OSXSAVE says that it exists.
std::uint64_t EnabledStates()
{
    unsigned low = 0;
    unsigned high = 0;
    __asm__("xgetbv" : "=a"(low), "=d"(high) : "c"(0));
    return std::uint64_t{high} << 32 | low;
}

bool Has(unsigned word, unsigned bits)
{
    return (word & bits) == bits;
}

ProcessorFeatures Probe()
{
    const Registers basic = Cpuid(kLeafFeatures);
    const Registers extended = Cpuid(kLeafExtendedFeatures);
    const Registers amd = Cpuid(kLeafAmdFeatures);
    ProcessorFeatures features = 0;
    if (Has(basic.edx, kEdxSse2))
        features |= kSse2Forms;
    const bool ymmSaved =
        Has(basic.ecx, kEcxOsXsave | kEcxAvx) && (EnabledStates() & kXmmAndYmmState) == kXmmAndYmmState;
    if (ymmSaved && Has(extended.ebx, kEbxAvx2 | kEbxBmi | kEbxBmi2) && Has(amd.ecx, kEcxLzcnt))
        features |= kAvx2Forms;
    return features;
}

} // namespace

ProcessorFeatures OfferedProcessorFeatures()
{
    static const ProcessorFeatures offered = Probe();
    return offered;
}

} // namespace vorn

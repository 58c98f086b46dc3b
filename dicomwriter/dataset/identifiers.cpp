#include "dicomwriter/dataset/identifiers.h"

#include "build_settings.h"

#include <cstdio>
#include <random>

namespace vorn {

// Writers that start in the same tick, in one process or in several, differ by their seeds alone.
Identifiers::Identifiers() : m_randomState(std::random_device("rand_s")()) {}

std::wstring Identifiers::MakeUid()
{
    constexpr DWORD kEpochShift = 1'338'356;
    constexpr DWORD kVersionBit = 0x1000'0000;

    FILETIME now{};
    GetSystemTimeAsFileTime(&now);
    const DWORD high = now.dwHighDateTime + kEpochShift;
    const DWORD ticks = GetTickCount();
    const unsigned firstDraw = Random();

    char uid[65];
    const int length =
        std::snprintf(uid, sizeof uid, "%s.0.1%010lu%05u%05u%05u%05u%05u%05u", build::kUidRoot, now.dwLowDateTime,
                      LOWORD(high), HIWORD(high | kVersionBit), Random(), HIWORD(ticks), LOWORD(ticks), firstDraw);
    return {uid, uid + length};
}

bool Identifiers::FillMissingUids(const DataSet& dataSet)
{
    if (!dataSet.SetIfEmpty(tag::StudyInstanceUid, MakeUid()) || !dataSet.SetIfEmpty(tag::SeriesInstanceUid, MakeUid()))
        return false;
    const std::wstring instance = dataSet.Text(tag::SopInstanceUid);
    if (!instance.empty() && instance != m_filledInstanceUid)
        return true;
    m_filledInstanceUid = MakeUid();
    return dataSet.Set(tag::SopInstanceUid, m_filledInstanceUid);
}

// A linear congruential generator, of which only the upper bits are any good.
unsigned Identifiers::Random()
{
    m_randomState = m_randomState * 214013 + 2531011;
    return m_randomState >> 16 & 0x7FFF;
}

} // namespace vorn

// The UIDs and serial numbers that tell one writer's recordings from each other and from all others.
#pragma once

#include "dicomwriter/dataset/data_set.h"

namespace vorn {

class Identifiers {
public:
    Identifiers();

    // The organisation's root and 44 characters made of the time, the tick count and two random numbers.
    std::wstring MakeUid();

    // Gives the study, the series and the instance a new UID unless they have one. A data set that comes back, as
    // the application's does for each run, still holds the instance UID that was filled in for the run before; the
    // new recording is a new instance, unless the application gave the UID itself.
    bool FillMissingUids(const DataSet& dataSet);

    // Each recording is an instance of its own: one that kept its template's UID would be taken by an archive for the
    // template, or for any other recording made from it. The study and the series stay the template's.
    bool RenewInstanceUid(const DataSet& dataSet) { return dataSet.Set(tag::SopInstanceUid, MakeUid()); }

    std::int32_t NextSerialNumber() { return m_serialNumber++; }

private:
    unsigned Random();

    std::uint32_t m_randomState = 0;
    std::int32_t m_serialNumber = 1;
    std::wstring m_filledInstanceUid; // the last that FillMissingUids made
};

} // namespace vorn

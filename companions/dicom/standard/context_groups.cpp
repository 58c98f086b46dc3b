/*
 * Looks up coded concepts in constant tables. A caller first finds a group by its identifier and
 * then searches that group for a concept. Both searches compare whole strings, case included, and
 * give null when nothing matches. The groups and their concepts here have static storage, so the
 * pointers stay valid and nobody frees them.
 */
#include "companions/dicom/standard/context_groups.h"

namespace vorn::dicom {
namespace {

constexpr VDicomCodedConcept kAudioChannelSources[] = {
    {L"109110", L"Voice", L"DCM", nullptr, nullptr},
    {L"109111", L"Operator's narrative", L"DCM", nullptr, nullptr},
    {L"109112", L"Ambient room environment", L"DCM", nullptr, nullptr},
    {L"109113", L"Doppler audio", L"DCM", nullptr, nullptr},
    {L"109114", L"Phonocardiogram", L"DCM", nullptr, nullptr},
    {L"109115", L"Physiological audio signal", L"DCM", nullptr, nullptr},
};

constexpr VDicomContextGroup kAudioChannelSource = {L"CID 3000", kAudioChannelSources};

} // namespace

const VDicomContextGroup* FindContextGroup(std::wstring_view identifier)
{
    return identifier == kAudioChannelSource.identifier ? &kAudioChannelSource : nullptr;
}

const VDicomCodedConcept* FindCodedConcept(const VDicomContextGroup& group, std::wstring_view schemeDesignator,
                                           std::wstring_view codeValue)
{
    // The scheme is compared as well because a code value is unique only within its scheme.
    for (const VDicomCodedConcept& code : group.concepts) {
        if (code.schemeDesignator == schemeDesignator && code.codeValue == codeValue)
            return &code;
    }
    return nullptr;
}

} // namespace vorn::dicom

// Everything that an application can set on a writer, as one value. A run works from the copy taken at its start.
#pragma once

#include "dicomwriter/automation/codec_settings.h"

#include <mutex>
#include <string>

namespace vorn {

inline constexpr wchar_t kFilterName[] = L"VORN DICOM Writer Filter (2.0)";
inline constexpr wchar_t kFilterSettingsKey[] = L"SOFTWARE\\Vornware, Inc.\\DShow\\Filters\\VXDicWrt2";

class CVXArchive;

// The storage classes that can hold an MPEG-2 or H.264 stream.
inline constexpr int kStreamClasses[] = {
    VL_ENDOSCOPIC_IMAGE_STORAGE,
    VL_MICROSCOPIC_IMAGE_STORAGE,
    VL_PHOTOGRAPHIC_IMAGE_STORAGE,
    SC_MULTI_FRAME_TRUE_COLOR_IMAGE_STORAGE,
};

struct WriterSettings {
    // Both are shorter than MAX_PATH.
    std::wstring templateFileName;
    std::wstring outputFileName;

    std::int32_t dicomClass = DICOMCLASS::DEFAULT;
    std::int32_t compress = 0; // Carried through the stored forms; no run depends on it.
    MQZRCodecSettings codec;
    MPEG2DicomCompatibilityConstants mpeg2Compatibility = MPEG2DICOMCOMP_FORCE;

    // Only the codec settings and the compatibility option are kept in the registry.
    HRESULT LoadFromRegistry();
    HRESULT CommitToRegistry() const;

    // Each gives E_INVALIDARG, and changes nothing, for a value out of range.
    HRESULT SetFormat(std::int32_t format);
    HRESULT SetQFactor(std::int32_t factor);
    HRESULT SetMpeg2Compatibility(std::int32_t option);

    // Exchanges the stored record. A load that fails keeps what it has read until then.
    HRESULT Serialize(CVXArchive& archive);

    // Leaves the codec settings as they are.
    void ResetToDefaults();
};

// A writer's settings, which the application, the pages and the graph may reach from different threads.
class SharedSettings {
public:
    WriterSettings Snapshot() const
    {
        const std::lock_guard lock(m_mutex);
        return m_settings;
    }

    // Calls the function on the settings under the lock and returns its result. It must not call into the writer.
    template <class Function>
    auto With(Function function)
    {
        const std::lock_guard lock(m_mutex);
        return function(m_settings);
    }

private:
    mutable std::mutex m_mutex;
    WriterSettings m_settings;
};

} // namespace vorn

// The shape of the information object definitions (PS3.3): classes consist of modules, and modules of attributes.
#pragma once

#include "companions/dicom/standard/tags.h"
#include "companions/include/vorn_companions.h"

#include <span>
#include <string_view>

namespace vorn::dicom {

struct Attribute : VDicomIod {
    constexpr Attribute(Tag tag, VDicomIodUsage type, const wchar_t* initialValue = nullptr)
        : VDicomIod{tag, V_DICOM_IOD_ELEMENT, static_cast<uint8_t>(type)}, initialValue(initialValue)
    {}

    // Given where the standard leaves no choice, or where one value suits every recording. For a conditional attribute
    // it also says that the condition holds, and may then be empty.
    const wchar_t* initialValue;
};

struct Module {
    uint32_t code;
    std::span<const Attribute> attributes;
};

struct ModuleUse : VDicomIod {
    constexpr ModuleUse(const Module& module, VDicomIodUsage usage = V_DICOM_MODULE_MANDATORY)
        : VDicomIod{module.code, V_DICOM_IOD_MODULE, static_cast<uint8_t>(usage)}, attributes(module.attributes)
    {}

    std::span<const Attribute> attributes;
};

struct StorageClass : VDicomIod {
    constexpr StorageClass(VDicomClass code, std::string_view sopClassUid, std::string_view modality,
                           std::span<const ModuleUse> modules)
        : VDicomIod{code, V_DICOM_IOD_CLASS, V_DICOM_MODULE_MANDATORY},
          sopClassUid(sopClassUid),
          modality(modality),
          modules(modules)
    {}

    std::string_view sopClassUid;
    std::string_view modality; // empty where the class allows any

    // The mandatory ones come first.
    std::span<const ModuleUse> modules;
};

// The last one is the default class.
std::span<const StorageClass> StorageClasses();

} // namespace vorn::dicom

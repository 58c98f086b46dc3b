/*
 * Looks up classes, modules and attributes in the definition tables and applies them to data sets.
 * A new data set is filled module by module, and the strictest type of an attribute across the
 * whole class decides whether an optional one goes in. An existing data set is matched to its
 * class by its stored SOP Class UID, and its elements then fall to modules in table order. Lookups
 * by code return pointers into the tables, or null when nothing matches.
 */
#include "companions/dicom/classes/storage_class.h"

#include "companions/dicom/standard/dictionary.h"
#include "companions/dicom/standard/transfer_syntax.h"
#include "companions/dicom/values/ascii.h"
#include "companions/dicom/values/text.h"

#include <algorithm>

namespace vorn::dicom {
namespace {

constexpr Tag kMetaElements[] = {tag::MetaVersion,
                                 tag::MediaStorageSopClassUid,
                                 tag::MediaStorageSopInstanceUid,
                                 tag::TransferSyntaxUid,
                                 tag::ImplementationClassUid,
                                 tag::ImplementationVersionName,
                                 tag::SourceApplicationEntityTitle};

template <class Entry>
const Entry* FindByCode(std::span<const Entry> entries, uint32_t code)
{
    // The first match wins, so of two entries with the same code only the earlier is found.
    const auto found = std::ranges::find(entries, code, &Entry::code);
    return found != entries.end() ? &*found : nullptr;
}

// Modules are tried in the order of the class, so an attribute that several share counts for the
// earliest. An element whose tag gives null here is listed under no module by ElementsOfModule.
const ModuleUse* FirstModuleWith(const StorageClass& storageClass, Tag tag)
{
    for (const ModuleUse& module : storageClass.modules) {
        if (FindByCode(module.attributes, tag))
            return &module;
    }
    return nullptr;
}

// An attribute whose condition is not met must be absent, even where another module calls it optional. The default
// class starts from the required ones alone.
bool IsInitiallyPresent(const StorageClass& storageClass, const Attribute& attribute)
{
    // FindAttribute cannot give null here, because the attribute comes from one of the class's own
    // modules. Lossy Image Compression, for example, is type 3 in the general image module but 1C
    // in the ultrasound one, so a class with both starts without it. The default class is
    // recognised by its address, not its contents.
    if (attribute.usage == V_DICOM_TYPE_3)
        return &storageClass != &DefaultClass() && FindAttribute(storageClass, attribute.code)->usage == V_DICOM_TYPE_3;
    // The pointer is tested, not the text. Laterality is 2C with an empty initial value and goes
    // in; Patient Position is 2C without one and does not.
    return attribute.usage == V_DICOM_TYPE_1 || attribute.usage == V_DICOM_TYPE_2 || attribute.initialValue;
}

// Keeps a tag single in the data set when several modules list it.
Element& FindOrInsert(Element& dataSet, Tag tag)
{
    Element* const found = dataSet.Find(tag);
    return found ? *found : dataSet.Insert(tag, ImpliedVr(tag));
}

void InsertModule(Element& dataSet, const StorageClass& storageClass, const ModuleUse& module)
{
    for (const Attribute& attribute : module.attributes) {
        if (!IsInitiallyPresent(storageClass, attribute))
            continue;
        Element& element = FindOrInsert(dataSet, attribute.code);
        // An empty initial value leaves the element alone, so it cannot wipe what an earlier
        // module set. A non-empty one replaces it.
        if (attribute.initialValue && *attribute.initialValue)
            SetText(element, attribute.initialValue);
    }
}

} // namespace

const StorageClass* FindClass(uint32_t code)
{
    return FindByCode(StorageClasses(), code);
}

const StorageClass& DefaultClass()
{
    // The table must hold at least one class, as back() is undefined on an empty span.
    return StorageClasses().back();
}

const StorageClass& ClassOf(const Element& dataSet)
{
    const std::span<const StorageClass> classes = StorageClasses();
    const auto found =
        std::ranges::find(classes, StoredText(dataSet.Find(tag::SopClassUid)), &StorageClass::sopClassUid);
    return found != classes.end() ? *found : DefaultClass();
}

const ModuleUse* FindModule(const StorageClass& storageClass, uint32_t code)
{
    return FindByCode(storageClass.modules, code);
}

const Attribute* FindAttribute(const StorageClass& storageClass, Tag tag)
{
    const Attribute* strictest = nullptr;
    for (const ModuleUse& module : storageClass.modules) {
        const Attribute* const attribute = FindByCode(module.attributes, tag);
        // A lower usage counts as stricter, so this relies on the order of the type enumerators.
        // On a tie the earlier module's attribute stays.
        if (attribute && (!strictest || attribute->usage < strictest->usage))
            strictest = attribute;
    }
    return strictest;
}

std::unique_ptr<Element> NewDataSetOf(const StorageClass& storageClass)
{
    std::unique_ptr<Element> dataSet = Element::NewDataSet();
    for (const Tag tag : kMetaElements)
        FindOrInsert(*dataSet, tag);
    for (const ModuleUse& module : storageClass.modules)
        InsertModule(*dataSet, storageClass, module);

    // Runs after the modules so that the class's own values have the last word. ClassOf later
    // recognises the data set by the SOP Class UID stored here.
    const auto set = [&dataSet](Tag tag, std::string_view text) { StoreText(FindOrInsert(*dataSet, tag), text); };
    set(tag::TransferSyntaxUid, syntax::kExplicitLittleEndian);
    set(tag::MediaStorageSopClassUid, storageClass.sopClassUid);
    set(tag::SopClassUid, storageClass.sopClassUid);
    set(tag::Modality, storageClass.modality);
    return dataSet;
}

std::vector<Element*> ElementsOfModule(const Element& dataSet, uint32_t moduleCode)
{
    const StorageClass& storageClass = ClassOf(dataSet);
    std::vector<Element*> elements;
    // Only top-level elements are considered. The data set keeps ownership, so the pointers last
    // no longer than their elements.
    for (const auto& element : dataSet.Children()) {
        const ModuleUse* const module = FirstModuleWith(storageClass, element->tag);
        if (module && module->code == moduleCode)
            elements.push_back(element.get());
    }
    return elements;
}

} // namespace vorn::dicom

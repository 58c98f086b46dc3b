// A data set of the DICOM library, seen through the binder.
#pragma once

#include "dicomwriter/binder/loader.h"
#include "dicomwriter/dataset/tags.h"

#include <span>
#include <string>

namespace vorn {

// A view: copies name the same data set, and none of them frees it. Calls work on the top level, or inside `item`.
class DataSet {
public:
    DataSet(const CLoader& library, VDicomDataSet* handle) : m_library(&library), m_handle(handle) {}

    const CLoader& Library() const { return *m_library; }
    VDicomDataSet* Handle() const { return m_handle; }

    bool Load(const std::wstring& fileName) const;

    VDicomElement* Find(Tag tag) const;
    bool HasValue(Tag tag) const;
    // The value as the library converts it to text; empty when there is none.
    std::wstring Text(Tag tag) const;

    // An empty element of the dictionary's VR, in place of any that was there.
    VDicomElement* Insert(Tag tag, VDicomElement* item = nullptr) const;
    void Remove(Tag tag) const;

    // The library converts text and numbers to the element's VR. False when it refuses the value.
    template <class Value>
    bool Set(Tag tag, const Value& value, VDicomElement* item = nullptr) const
    {
        VDicomElement* element = Insert(tag, item);
        return element && SetValue(*element, value);
    }

    // An absent element stays absent, which is no failure.
    template <class Value>
    bool SetIfPresent(Tag tag, const Value& value) const
    {
        return !Find(tag) || Set(tag, value);
    }

    template <class Value>
    bool SetIfEmpty(Tag tag, const Value& value) const
    {
        return HasValue(tag) || Set(tag, value);
    }

    // New, empty Pixel Data, which takes native frames as well as items.
    VDicomElement* ReplacePixelData(Vr vr) const;

    // A new last item of a sequence or of encapsulated Pixel Data.
    VDicomElement* AppendItem(VDicomElement& parent, Vr vr) const;

    bool SetValue(VDicomElement& element, const std::wstring& text) const;
    bool SetValue(VDicomElement& element, std::int32_t number) const;
    bool SetValue(VDicomElement& element, double number) const;
    bool SetValue(VDicomElement& element, std::span<const std::uint8_t> bytes) const;

private:
    const CLoader* m_library;
    VDicomDataSet* m_handle;
};

} // namespace vorn

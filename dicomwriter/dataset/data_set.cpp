#include "dicomwriter/dataset/data_set.h"

namespace vorn {

bool DataSet::Load(const std::wstring& fileName) const
{
    return m_library->V_DicomLoadDS(m_handle, fileName.c_str(), 0) == V_DICOM_SUCCESS;
}

VDicomElement* DataSet::Find(Tag tag) const
{
    return m_library->V_DicomFindFirstElement(m_handle, nullptr, tag, FALSE);
}

bool DataSet::HasValue(Tag tag) const
{
    return !Text(tag).empty();
}

std::wstring DataSet::Text(Tag tag) const
{
    const wchar_t* text = m_library->V_DicomGetConvertValue(m_handle, Find(tag), 0, 0);
    return text ? text : L"";
}

VDicomElement* DataSet::Insert(Tag tag, VDicomElement* item) const
{
    const VDicomTag* entry = m_library->V_DicomFindTag(tag);
    return m_library->V_DicomInsertElement(m_handle, item, item != nullptr, tag, entry ? entry->vr : vr::UN, FALSE,
                                           V_DICOM_AT_END);
}

void DataSet::Remove(Tag tag) const
{
    if (VDicomElement* element = Find(tag))
        m_library->V_DicomDeleteElement(m_handle, element);
}

VDicomElement* DataSet::ReplacePixelData(Vr vr) const
{
    // These describe the frames that go.
    Remove(tag::ExtendedOffsetTable);
    Remove(tag::ExtendedOffsetTableLengths);
    return m_library->V_DicomInsertElement(m_handle, nullptr, FALSE, tag::PixelData, vr, TRUE, V_DICOM_AT_END);
}

VDicomElement* DataSet::AppendItem(VDicomElement& parent, Vr vr) const
{
    return m_library->V_DicomInsertElement(m_handle, &parent, TRUE, tag::Item, vr, FALSE, V_DICOM_AT_END);
}

bool DataSet::SetValue(VDicomElement& element, const std::wstring& text) const
{
    return m_library->V_DicomSetConvertValue(m_handle, &element, text.c_str(), 1) != 0;
}

bool DataSet::SetValue(VDicomElement& element, std::int32_t number) const
{
    return m_library->V_DicomSetLongValue(m_handle, &element, &number, 1) != 0;
}

bool DataSet::SetValue(VDicomElement& element, double number) const
{
    return m_library->V_DicomSetDoubleValue(m_handle, &element, &number, 1) != 0;
}

bool DataSet::SetValue(VDicomElement& element, std::span<const std::uint8_t> bytes) const
{
    return m_library->V_DicomSetBinaryValue(m_handle, &element, bytes.data(), static_cast<uint32_t>(bytes.size())) != 0;
}

} // namespace vorn

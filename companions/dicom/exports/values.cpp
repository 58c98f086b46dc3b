// The calls that store and read values.
#include "companions/dicom/exports/boundary.h"
#include "companions/dicom/values/ascii.h"
#include "companions/dicom/values/frames.h"
#include "companions/dicom/values/moments.h"
#include "companions/dicom/values/numbers.h"
#include "companions/dicom/values/text.h"

using namespace vorn::dicom;

namespace {

// A null pointer passes only with a count of 0, which gives an empty span. The span views the
// caller's memory and copies nothing.
template <class Item>
std::span<const Item> ArrayAt(const Item* items, uint32_t count)
{
    Require(items || count == 0);
    return {items, count};
}

ByteView BytesAt(const void* bytes, uint32_t length)
{
    return ArrayAt(static_cast<const uint8_t*>(bytes), length);
}

// A count of 0 selects all the rest.
template <class Item>
std::span<const Item> Select(const std::vector<Item>& items, uint32_t index, uint32_t count)
{
    // The index is checked first, so that the subtraction can't wrap. Of 5 items, index 2 with
    // count 0 gives the last 3, and with count 4 it fails. An empty list fails even with a count
    // of 0.
    Require(index < items.size() && count <= items.size() - index);
    return std::span(items).subspan(index, count != 0 ? count : items.size() - index);
}

// The calls have one type for integers of a size; the VR says whether their top bit is a sign.
double AsNumber(uint16_t value, Vr vr)
{
    // 0xFFFF becomes -1 for SS and 65535 for any other VR.
    return vr == vr::SS ? static_cast<int16_t>(value) : value;
}

double AsNumber(int32_t value, Vr vr)
{
    // Under these VRs an argument of -1 means 4294967295. The cast to uint32_t restores that
    // before the value becomes a double, which holds every 32-bit integer exactly.
    const bool isUnsigned = vr == vr::UL || vr == vr::OL || vr == vr::AT;
    return isUnsigned ? static_cast<double>(static_cast<uint32_t>(value)) : value;
}

double AsNumber(double value, Vr /*vr*/)
{
    return value;
}

// The type of the array picks the AsNumber overload. All numbers are converted before SetNumbers
// gets the element, so a null array with a count above 0 fails with the old value in place.
template <class Number>
int32_t SetNumberArray(VDicomDataSet* dataSet, VDicomElement* handle, const Number* values, uint32_t count)
{
    return Succeeds([&] {
        Element& element = ElementIn(dataSet, handle);
        std::vector<double> numbers;
        for (const Number value : ArrayAt(values, count))
            numbers.push_back(AsNumber(value, element.vr));
        SetNumbers(element, numbers);
    });
}

} // namespace

int32_t VORN_CALL V_DicomSetConvertValue(VDicomDataSet* dataSet, VDicomElement* element, const wchar_t* text,
                                         uint32_t count)
{
    return Succeeds([&] {
        Require(text || count == 0);
        // A count of 0 stores an empty text, whatever the pointer. Any other count is not passed
        // on: SetText gets the pointer alone, so the text must end in a null character.
        SetText(ElementIn(dataSet, element), count != 0 ? text : L"");
    });
}

int32_t VORN_CALL V_DicomSetStringValue(VDicomDataSet* dataSet, VDicomElement* element, const wchar_t* text,
                                        uint32_t count, uint32_t /*reserved*/)
{
    return V_DicomSetConvertValue(dataSet, element, text, count);
}

int32_t VORN_CALL V_DicomSetShortValue(VDicomDataSet* dataSet, VDicomElement* element, const uint16_t* values,
                                       uint32_t count)
{
    return SetNumberArray(dataSet, element, values, count);
}

int32_t VORN_CALL V_DicomSetLongValue(VDicomDataSet* dataSet, VDicomElement* element, const int32_t* values,
                                      uint32_t count)
{
    return SetNumberArray(dataSet, element, values, count);
}

int32_t VORN_CALL V_DicomSetDoubleValue(VDicomDataSet* dataSet, VDicomElement* element, const double* values,
                                        uint32_t count)
{
    return SetNumberArray(dataSet, element, values, count);
}

int32_t VORN_CALL V_DicomSetDateTimeValue(VDicomDataSet* dataSet, VDicomElement* element, const VDicomDateTime* values,
                                          uint32_t count)
{
    return Succeeds([&] {
        Element& target = ElementIn(dataSet, element);
        std::vector<std::string> texts;
        // All moments are formatted before anything is stored, so one that fails leaves the
        // element as it was.
        for (const VDicomDateTime& moment : ArrayAt(values, count))
            texts.push_back(FormatMoment(target.vr, moment));
        StoreText(target, Join<std::string>(texts));
    });
}

int32_t VORN_CALL V_DicomSetBinaryValue(VDicomDataSet* dataSet, VDicomElement* element, const void* bytes,
                                        uint32_t length)
{
    return Succeeds([&] { ElementIn(dataSet, element).SetValue(BytesAt(bytes, length)); });
}

int32_t VORN_CALL V_DicomInsertBinaryValue(VDicomDataSet* dataSet, VDicomElement* element, const void* bytes,
                                           uint64_t offset, uint32_t length)
{
    return Succeeds([&] {
        Element& target = ElementIn(dataSet, element);
        const ByteView added = BytesAt(bytes, length);
        // The end may be given as V_DICOM_AT_END or as 64 one bits. Either is turned into the
        // present size, since Value::Insert refuses an offset beyond that.
        const bool atEnd = offset == V_DICOM_AT_END || offset == UINT64_MAX;
        target.InsertIntoValue(atEnd ? target.GetValue().Size() : offset, length,
                               [added](const Sink& sink) { sink(added); });
    });
}

int32_t VORN_CALL V_DicomInsertUncompressedFrame(VDicomDataSet* dataSet, VDicomElement* pixelData, const void* bits,
                                                 uint32_t length, uint32_t frameIndex)
{
    return Succeeds([&] {
        InsertNativeFrame(ElementIn(dataSet, pixelData), BytesAt(bits, length),
                          frameIndex != V_DICOM_AT_END ? std::optional(frameIndex) : std::nullopt);
    });
}

uint32_t VORN_CALL V_DicomGetCountValue(VDicomDataSet* dataSet, VDicomElement* element)
{
    return OrNothing([&] { return CountValues(ElementIn(dataSet, element)); });
}

const int32_t* VORN_CALL V_DicomGetLongValue(VDicomDataSet* dataSet, VDicomElement* element, uint32_t index,
                                             uint32_t count)
{
    return OrNothing([&] {
        const std::vector<double> numbers = GetNumbers(ElementIn(dataSet, element));
        // The result lives in the data set, in one buffer for all its elements. A call that gets
        // this far invalidates the pointer an earlier one returned, so callers must copy what they
        // want to keep.
        dataSet->longs.clear();
        for (const double number : Select(numbers, index, count)) {
            // The range spans signed and unsigned 32-bit values. 4294967295 comes out as -1, the
            // same bits, which reverses AsNumber. The step through int64_t is needed because
            // casting a double above INT32_MAX straight to int32_t is undefined.
            Require(IsWhole(number, INT32_MIN, UINT32_MAX));
            dataSet->longs.push_back(static_cast<int32_t>(static_cast<int64_t>(number)));
        }
        return dataSet->longs.data();
    });
}

const wchar_t* VORN_CALL V_DicomGetConvertValue(VDicomDataSet* dataSet, VDicomElement* element, uint32_t index,
                                                uint32_t count)
{
    return OrNothing([&] {
        const std::vector<std::wstring> texts = GetTexts(ElementIn(dataSet, element));
        // The joined text replaces that of the previous call on this data set, whichever element
        // it was for, and the pointer returned then goes with it.
        dataSet->text = Join(Select(texts, index, count));
        return dataSet->text.c_str();
    });
}

void VORN_CALL V_DicomFreeValue(VDicomDataSet* dataSet, VDicomElement* element)
{
    // The element stays in its data set, with any children it has.
    ResultOf([&] { ElementIn(dataSet, element).ClearValue(); });
}

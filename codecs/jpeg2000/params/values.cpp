// Reading and writing the values of an object.
#include "codecs/jpeg2000/base/error.h"
#include "codecs/jpeg2000/params/store.h"

#include <charconv>
#include <utility>

namespace vorn::j2k {
namespace {

J2KAttribute& OwnAttribute(J2KParams& object, const J2KAttributeSpec& name)
{
    const auto found = std::ranges::find(object.attributes, &name, &J2KAttribute::spec);
    return found != object.attributes.end() ? *found : J2KParams_AppendAttribute(object, name);
}

std::optional<int> ReadCell(const J2KAttribute& attribute, int record, int field, bool extend)
{
    if (extend && (attribute.spec->flags & kLastRepeats))
        record = std::min(record, attribute.RecordCount() - 1);
    if (record < 0 || record >= attribute.RecordCount() || field < 0 || field >= attribute.fieldCount)
        return {};
    return attribute.cells[record * attribute.fieldCount + field];
}

void MarkChanged(J2KParams& object)
{
    if (std::exchange(object.changed, true))
        return;
    for (J2KParams* head : {J2KParams_AccessRelation(object, object.tile, object.component),
                            J2KParams_AccessRelation(object, object.tile, kEveryComponent),
                            J2KParams_AccessRelation(object, kMainHeader, kEveryComponent), &object.cluster->Root()}) {
        if (head)
            head->changed = true;
    }
}

} // namespace

int J2KPattern_CountFields(std::string_view pattern)
{
    int fields = 0;
    for (std::size_t at = 0; at < pattern.size(); ++at, ++fields) {
        if (pattern[at] == '(' || pattern[at] == '[')
            at = std::min(pattern.find(pattern[at] == '(' ? ')' : ']', at), pattern.size());
    }
    return fields;
}

J2KPatternItem J2KPattern_ParseValue(std::string_view items)
{
    J2KPatternItem item;
    item.name = items.substr(0, items.find('='));
    items.remove_prefix(std::min(item.name.size() + 1, items.size()));
    const char* end = std::from_chars(items.data(), items.data() + items.size(), item.value).ptr;
    item.rest = items.substr(end - items.data());
    return item;
}

const J2KAttribute* J2KParams_FindAttribute(const J2KParams& object, const J2KAttributeSpec& name)
{
    const auto found = std::ranges::find(object.attributes, &name, &J2KAttribute::spec);
    return found == object.attributes.end() ? nullptr : &*found;
}

J2KAttribute& J2KParams_AppendAttribute(J2KParams& object, const J2KAttributeSpec& name)
{
    return object.attributes.emplace_back(J2KAttribute{&name, J2KPattern_CountFields(name.pattern), {}});
}

void J2KAttribute_GrowRecords(J2KAttribute& attribute, int count)
{
    if (count > attribute.RecordCount())
        attribute.cells.resize(std::size_t(count) * attribute.fieldCount);
}

void J2KAttribute_FreeCells(J2KAttribute& attribute)
{
    attribute.cells = {};
}

void J2KParams_MarkHidden(J2KParams& object, const J2KAttributeSpec& name)
{
    OwnAttribute(object, name).hidden = true;
}

void J2KParams_ClearAttribute(J2KParams& object, const J2KAttributeSpec& name)
{
    J2KAttribute& attribute = OwnAttribute(object, name);
    if (!attribute.cells.empty())
        MarkChanged(object);
    J2KAttribute_FreeCells(attribute);
}

std::optional<int> J2KParams_GetInt(const J2KParams& object, const J2KAttributeSpec& name, int record, int field,
                                    J2KLookup lookup)
{
    const J2KAttribute* own = J2KParams_FindAttribute(object, name);
    if (own && !own->cells.empty() && (lookup.hidden || !own->hidden))
        return ReadCell(*own, record, field, lookup.extend);
    if (!lookup.inherit || object.instance != 0)
        return {};

    const J2KParams* tile = J2KParams_AccessRelation(object, object.tile, kEveryComponent);
    if (tile && tile != &object) {
        if (const auto value = J2KParams_GetInt(*tile, name, record, field, {false, lookup.extend, lookup.hidden}))
            return value;
    }
    const J2KParams* main = J2KParams_AccessRelation(object, kMainHeader, object.component);
    if (main && main != &object)
        return J2KParams_GetInt(*main, name, record, field, lookup);
    return {};
}

std::optional<float> J2KParams_GetFloat(const J2KParams& object, const J2KAttributeSpec& name, int record, int field,
                                        J2KLookup lookup)
{
    if (const auto bits = J2KParams_GetInt(object, name, record, field, lookup))
        return std::bit_cast<float>(*bits);
    return {};
}

std::optional<bool> J2KParams_GetBool(const J2KParams& object, const J2KAttributeSpec& name, int record,
                                      J2KLookup lookup)
{
    if (const auto value = J2KParams_GetInt(object, name, record, 0, lookup))
        return *value != 0;
    return {};
}

std::optional<J2KPoint> J2KParams_GetPair(const J2KParams& object, const J2KAttributeSpec& name, int record,
                                          J2KLookup lookup)
{
    const auto y = J2KParams_GetInt(object, name, record, 0, lookup);
    const auto x = J2KParams_GetInt(object, name, record, 1, lookup);
    if (y && x)
        return J2KPoint{*y, *x};
    return {};
}

int J2KParams_CountRecords(const J2KParams& object, const J2KAttributeSpec& name, J2KLookup lookup)
{
    lookup.extend = false;
    int count = 0;
    while (J2KParams_GetInt(object, name, count, 0, lookup))
        ++count;
    return count;
}

bool J2KParams_IntEquals(const J2KParams& object, const J2KAttributeSpec& name, int record, int field, int expected)
{
    return J2KParams_GetInt(object, name, record, field) == expected;
}

bool J2KParams_BoolEquals(const J2KParams& object, const J2KAttributeSpec& name, int field, bool expected)
{
    const std::optional<int> value = J2KParams_GetInt(object, name, 0, field);
    return value && (*value != 0) == expected;
}

void J2KParams_SetInt(J2KParams& object, const J2KAttributeSpec& name, int value, int record, int field)
{
    if (name.kind != object.kind || record < 0 || field < 0 || field >= J2KPattern_CountFields(name.pattern))
        return;
    J2KAttribute& attribute = OwnAttribute(object, name);
    J2KAttribute_GrowRecords(attribute, record + 1);
    if (std::exchange(attribute.cells[record * attribute.fieldCount + field], value) != value)
        MarkChanged(object);
    object.pristine = false;
}

void J2KParams_SetFloat(J2KParams& object, const J2KAttributeSpec& name, float value, int record, int field)
{
    J2KParams_SetInt(object, name, std::bit_cast<int>(value), record, field);
}

void J2KParams_SetBool(J2KParams& object, const J2KAttributeSpec& name, bool value, int record)
{
    J2KParams_SetInt(object, name, value, record);
}

void J2KParams_SetPair(J2KParams& object, const J2KAttributeSpec& name, J2KPoint value, int record)
{
    Require(std::in_range<int>(value.y) && std::in_range<int>(value.x));
    J2KParams_SetInt(object, name, static_cast<int>(value.y), record, 0);
    J2KParams_SetInt(object, name, static_cast<int>(value.x), record, 1);
}

} // namespace vorn::j2k

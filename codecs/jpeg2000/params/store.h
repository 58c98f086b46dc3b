// The parameter store: one object for each kind of marker segment and each place where such a segment can stand. A
// read falls back from place to place, which gives the precedence of ISO/IEC 15444-1 A.6.
#pragma once

#include "codecs/jpeg2000/base/geometry.h"
#include "codecs/jpeg2000/params/attributes.h"

#include <list>
#include <map>
#include <optional>
#include <vector>

namespace vorn::j2k {

inline constexpr int kMainHeader = -1;     // in place of a tile
inline constexpr int kEveryComponent = -1; // in place of a component

// A table of values, addressed by record and field.
struct J2KAttribute {
    const J2KAttributeSpec* spec;
    int fieldCount;
    std::vector<std::optional<std::int32_t>> cells; // record by record; a real number is held as its bits
    bool hidden = false;                            // derived for this object alone: finalisation does not inherit it

    int RecordCount() const { return static_cast<int>(cells.size()) / fieldCount; }
};

class J2KParamCluster;

struct J2KParams {
    J2KParamCluster* cluster;
    J2KKind kind;
    int tile;
    int component;
    int instance;
    std::vector<J2KAttribute> attributes; // those that were ever set
    bool pristine = true;                 // nothing was set
    bool changed = false;                 // a value changed here, or in an object that this one heads
    bool emitted = false;                 // a segment was written from it, or read into it
};

// Owns the objects of one code stream. It starts with its root, the SIZ object.
class J2KParamCluster {
public:
    using Instances = std::list<J2KParams>;
    using Components = std::map<int, Instances>;

    J2KParamCluster();
    J2KParamCluster(const J2KParamCluster&) = delete;
    J2KParamCluster& operator=(const J2KParamCluster&) = delete;

    J2KParams& Root() { return *m_root; }
    const J2KParams& Root() const { return *m_root; }

    // The objects of each kind and tile, in the order of their segments.
    std::map<std::pair<J2KKind, int>, Components> headers;

private:
    J2KParams* m_root;
};

// Relations

// Makes an object at that place: the next instance, if the place has one already.
J2KParams& J2KParams_BindRelation(J2KParamCluster& cluster, J2KKind kind, int tile = kMainHeader,
                                  int component = kEveryComponent);
J2KParams* J2KParams_Find(J2KParamCluster& cluster, J2KKind kind, int tile, int component, int instance = 0);
// The main header's object of a kind that the cluster is known to have.
J2KParams& J2KParams_FindKind(J2KParamCluster& cluster, J2KKind kind);
// The object of the same kind at another place.
J2KParams* J2KParams_AccessRelation(const J2KParams& object, int tile, int component, int instance = 0);
// How many components have an object of this kind in the object's header.
int J2KParams_ComponentCount(const J2KParams& object);
// Every object, or those of one header: by kind, tile, component and instance.
std::vector<J2KParams*> J2KParams_List(J2KParamCluster& cluster, std::optional<int> tile = {});
// Removes the object and all that it heads. The root goes with its cluster only.
void J2KParams_Destroy(J2KParams& object);
void J2KParams_ClearMarks(J2KParamCluster& cluster);

// Attributes

int J2KPattern_CountFields(std::string_view pattern);

struct J2KPatternItem {
    std::string_view name;
    int value = 0;
    std::string_view rest;
};

// Takes "name=value" from the front of an enumeration's or a flag set's items.
J2KPatternItem J2KPattern_ParseValue(std::string_view items);

const J2KAttribute* J2KParams_FindAttribute(const J2KParams& object, const J2KAttributeSpec& name);
// A new attribute without records at the end of the object's; the object must not have one of that name yet.
J2KAttribute& J2KParams_AppendAttribute(J2KParams& object, const J2KAttributeSpec& name);
// Makes records up to `count` usable; new ones are unset.
void J2KAttribute_GrowRecords(J2KAttribute& attribute, int count);
// Frees its records, which leaves it unset.
void J2KAttribute_FreeCells(J2KAttribute& attribute);
void J2KParams_MarkHidden(J2KParams& object, const J2KAttributeSpec& name);
void J2KParams_ClearAttribute(J2KParams& object, const J2KAttributeSpec& name);

// Values

// An object that has any record of an attribute answers for all of them; only one without a record inherits.
struct J2KLookup {
    bool inherit = true;
    bool extend = true; // honour kLastRepeats
    bool hidden = true; // see hidden values
};

inline constexpr J2KLookup kOwnValues{.inherit = false, .extend = false};
inline constexpr J2KLookup kGivenValues{.hidden = false};

std::optional<int> J2KParams_GetInt(const J2KParams& object, const J2KAttributeSpec& name, int record = 0,
                                    int field = 0, J2KLookup lookup = {});
std::optional<float> J2KParams_GetFloat(const J2KParams& object, const J2KAttributeSpec& name, int record = 0,
                                        int field = 0, J2KLookup lookup = {});
std::optional<bool> J2KParams_GetBool(const J2KParams& object, const J2KAttributeSpec& name, int record = 0,
                                      J2KLookup lookup = {});
std::optional<J2KPoint> J2KParams_GetPair(const J2KParams& object, const J2KAttributeSpec& name, int record = 0,
                                          J2KLookup lookup = {});
// The records from 0 on that can be read, without repeating the last.
int J2KParams_CountRecords(const J2KParams& object, const J2KAttributeSpec& name, J2KLookup lookup);

// Whether the value can be read, with every option of J2KLookup, and is this one.
bool J2KParams_IntEquals(const J2KParams& object, const J2KAttributeSpec& name, int record, int field, int expected);
// The same for a field of the first record, read as a boolean.
bool J2KParams_BoolEquals(const J2KParams& object, const J2KAttributeSpec& name, int field, bool expected);

// A field that the attribute lacks, or an attribute of another kind, is ignored.
void J2KParams_SetInt(J2KParams& object, const J2KAttributeSpec& name, int value, int record = 0, int field = 0);
void J2KParams_SetFloat(J2KParams& object, const J2KAttributeSpec& name, float value, int record = 0, int field = 0);
void J2KParams_SetBool(J2KParams& object, const J2KAttributeSpec& name, bool value, int record = 0);
// Refuses values beyond 32 bits.
void J2KParams_SetPair(J2KParams& object, const J2KAttributeSpec& name, J2KPoint value, int record = 0);

} // namespace vorn::j2k

// How the objects of a cluster are found, made and removed.
#include "codecs/jpeg2000/params/store.h"

namespace vorn::j2k {

J2KParamCluster::J2KParamCluster() : m_root(&J2KParams_BindRelation(*this, J2KKind::SIZ)) {}

J2KParams& J2KParams_BindRelation(J2KParamCluster& cluster, J2KKind kind, int tile, int component)
{
    J2KParamCluster::Instances& instances = cluster.headers[{kind, tile}][component];
    const int instance = instances.empty() ? 0 : instances.back().instance + 1;
    return instances.emplace_back(J2KParams{&cluster, kind, tile, component, instance, {}});
}

J2KParams* J2KParams_Find(J2KParamCluster& cluster, J2KKind kind, int tile, int component, int instance)
{
    const auto header = cluster.headers.find({kind, tile});
    if (header == cluster.headers.end())
        return nullptr;
    const auto place = header->second.find(component);
    if (place == header->second.end())
        return nullptr;
    const auto object = std::ranges::find(place->second, instance, &J2KParams::instance);
    return object == place->second.end() ? nullptr : &*object;
}

J2KParams& J2KParams_FindKind(J2KParamCluster& cluster, J2KKind kind)
{
    return cluster.headers.at({kind, kMainHeader}).at(kEveryComponent).front();
}

J2KParams* J2KParams_AccessRelation(const J2KParams& object, int tile, int component, int instance)
{
    return J2KParams_Find(*object.cluster, object.kind, tile, component, instance);
}

int J2KParams_ComponentCount(const J2KParams& object)
{
    const J2KParamCluster::Components& components = object.cluster->headers.at({object.kind, object.tile});
    return static_cast<int>(components.size() - components.count(kEveryComponent));
}

std::vector<J2KParams*> J2KParams_List(J2KParamCluster& cluster, std::optional<int> tile)
{
    std::vector<J2KParams*> objects;
    for (int number = 0; number <= static_cast<int>(J2KKind::TLM); ++number) {
        const auto kind = static_cast<J2KKind>(number);
        const auto first = cluster.headers.lower_bound({kind, tile.value_or(kMainHeader)});
        const auto end = cluster.headers.upper_bound({kind, tile.value_or(INT32_MAX)});
        for (auto header = first; header != end; ++header) {
            for (auto& [component, instances] : header->second) {
                for (J2KParams& object : instances)
                    objects.push_back(&object);
            }
        }
    }
    return objects;
}

void J2KParams_Destroy(J2KParams& object)
{
    auto& headers = object.cluster->headers;
    const auto header = headers.find({object.kind, object.tile});
    if (object.instance > 0)
        header->second[object.component].remove_if([&](const J2KParams& other) { return &other == &object; });
    else if (object.component != kEveryComponent)
        header->second.erase(header->second.find(object.component));
    else if (object.tile != kMainHeader)
        headers.erase(header);
    else if (object.kind != J2KKind::SIZ)
        headers.erase(header, headers.upper_bound({object.kind, INT32_MAX}));
}

void J2KParams_ClearMarks(J2KParamCluster& cluster)
{
    for (J2KParams* object : J2KParams_List(cluster)) {
        object->changed = false;
        object->emitted = false;
    }
}

} // namespace vorn::j2k

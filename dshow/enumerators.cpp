/*
 * Hands out lists of pins and media types through COM enumerators, and reads such enumerators back
 * into vectors. One template serves both interfaces, with the HandOut overloads making what the
 * caller receives. In the other direction PinsOf and MediaTypesOf fetch items singly, while Drain
 * runs the loop and its retries.
 */
#include "dshow/enumerators.h"

#include "dshow/unknown.h"

#include <vfwmsgs.h>

namespace vorn {
namespace {

IPin* HandOut(const ComPtr<IPin>& pin)
{
    // The copy adds a reference and Detach leaves it to the caller, so the list keeps its own.
    return ComPtr(pin).Detach();
}

AM_MEDIA_TYPE* HandOut(const CMediaType& type)
{
    return CreateMediaType(type);
}

template <class Interface, class Item>
class Enumerator final : public Implements<CUnknown, Interface> {
public:
    using Pointer = decltype(HandOut(std::declval<Item>()));

    explicit Enumerator(std::vector<Item> items, size_t position = 0) : m_items(std::move(items)), m_position(position)
    {}

    STDMETHODIMP Next(ULONG count, Pointer* items, ULONG* fetched) override
    {
        if (!items)
            return E_POINTER;
        if (!fetched && count > 1)
            return E_INVALIDARG;

        ULONG done = 0;
        // A null item breaks out before either counter moves, so it is not counted and the next
        // call tries it again. With three items and the position at 1, a request for four stores
        // two, leaves the position at 3 and returns S_FALSE.
        for (; done < count && m_position < m_items.size(); ++done, ++m_position) {
            items[done] = HandOut(m_items[m_position]);
            if (!items[done])
                break;
        }
        if (fetched)
            *fetched = done;
        return done == count ? S_OK : S_FALSE;
    }

    STDMETHODIMP Skip(ULONG count) override
    {
        // Clamped to what is left, so the position cannot pass the end and the subtraction cannot
        // wrap.
        const size_t step = std::min<size_t>(count, m_items.size() - m_position);
        m_position += step;
        return step == count ? S_OK : S_FALSE;
    }

    STDMETHODIMP Reset() override
    {
        m_position = 0;
        return S_OK;
    }

    STDMETHODIMP Clone(Interface** clone) override
    {
        return ComGuard([&] { return ComPtr<Interface>(MakeCom<Enumerator>(m_items, m_position)).CopyTo(clone); });
    }

private:
    const std::vector<Item> m_items;
    size_t m_position;
};

// Takes items one at a time, and starts over when the enumerated object changes meanwhile.
template <class Item, class Interface, class TakeNext>
std::vector<Item> Drain(const ComPtr<Interface>& enumerator, TakeNext takeNext)
{
    constexpr int kMaxAttempts = 8;
    std::vector<Item> items;
    for (int attempt = 0; enumerator && attempt < kMaxAttempts; ++attempt) {
        items.clear();
        HRESULT hr = S_OK;
        while (hr == S_OK)
            hr = takeNext(items);
        // The end of the list and any other failure stop here and keep what was gathered. If all
        // eight attempts fall out of step, the items of the last one are returned.
        if (hr != VFW_E_ENUM_OUT_OF_SYNC)
            break;
        enumerator->Reset();
    }
    return items;
}

} // namespace

ComPtr<IEnumPins> MakeEnumerator(std::vector<ComPtr<IPin>> pins)
{
    return MakeCom<Enumerator<IEnumPins, ComPtr<IPin>>>(std::move(pins));
}

ComPtr<IEnumMediaTypes> MakeEnumerator(std::vector<CMediaType> types)
{
    return MakeCom<Enumerator<IEnumMediaTypes, CMediaType>>(std::move(types));
}

std::vector<ComPtr<IPin>> PinsOf(IBaseFilter& filter)
{
    ComPtr<IEnumPins> enumerator;
    // The result is not looked at: an enumerator left null makes Drain return an empty list.
    filter.EnumPins(&enumerator);
    return Drain<ComPtr<IPin>>(enumerator, [&](auto& pins) {
        ComPtr<IPin> pin;
        const HRESULT hr = enumerator->Next(1, &pin, nullptr);
        if (hr == S_OK)
            pins.push_back(std::move(pin));
        return hr;
    });
}

std::vector<CMediaType> MediaTypesOf(IPin& pin)
{
    ComPtr<IEnumMediaTypes> enumerator;
    pin.EnumMediaTypes(&enumerator);
    return Drain<CMediaType>(enumerator, [&](auto& types) {
        AM_MEDIA_TYPE* type = nullptr;
        const HRESULT hr = enumerator->Next(1, &type, nullptr);
        if (hr == S_OK)
            types.emplace_back(*MediaTypePtr(type));
        return hr;
    });
}

} // namespace vorn

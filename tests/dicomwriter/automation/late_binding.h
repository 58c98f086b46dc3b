// A client that knows an object's members by name alone, as a script does.
#pragma once

#include "tests/support/test_graph.h"

#include <algorithm>

namespace vorn::test {

class LateBinding {
public:
    explicit LateBinding(ComPtr<IDispatch> object) : m_object(std::move(object)) {}

    DISPID IdOf(std::wstring name) const
    {
        LPOLESTR names[] = {name.data()};
        DISPID id = DISPID_UNKNOWN;
        m_object->GetIDsOfNames(IID_NULL, names, 1, LOCALE_USER_DEFAULT, &id);
        return id;
    }

    // The member's own failure, where Invoke reports that as an exception.
    HRESULT Invoke(const wchar_t* name, WORD kind, std::vector<VARIANT> arguments, VARIANT* result = nullptr) const
    {
        std::ranges::reverse(arguments);
        DISPID value = DISPID_PROPERTYPUT;
        DISPPARAMS parameters{arguments.data(), &value, UINT(arguments.size()), kind == DISPATCH_PROPERTYPUT};
        EXCEPINFO exception{};
        UINT badArgument = 0;
        const HRESULT hr = m_object->Invoke(IdOf(name), IID_NULL, LOCALE_USER_DEFAULT, kind, &parameters, result,
                                            &exception, &badArgument);
        return hr == DISP_E_EXCEPTION ? exception.scode : hr;
    }

    HRESULT Put(const wchar_t* name, const Variant& value) const { return Invoke(name, DISPATCH_PROPERTYPUT, {value}); }

    // The value as text; throws when there is none.
    std::wstring Get(const wchar_t* name, std::vector<VARIANT> arguments = {}) const
    {
        Variant value;
        Check(Invoke(name, DISPATCH_PROPERTYGET, std::move(arguments), &value));
        Check(VariantChangeType(value.Get(), value.Get(), 0, VT_BSTR));
        return value.bstrVal;
    }

private:
    ComPtr<IDispatch> m_object;
};

} // namespace vorn::test

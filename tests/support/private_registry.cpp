/*
 * Points predefined keys of this process at fresh, numbered subkeys below one randomly named key,
 * and undoes that at the end.
 */
#include "tests/support/private_registry.h"

#include <random>
#include <stdexcept>

namespace vorn::test {

namespace {

void Require(LSTATUS status)
{
    if (status != ERROR_SUCCESS)
        throw std::runtime_error("no private registry: error " + std::to_string(status));
}

} // namespace

PrivateRegistry::PrivateRegistry(std::initializer_list<HKEY> roots)
    : m_roots(roots), m_name(L"Software\\VornTest-" + std::to_wstring(std::random_device()()))
{
    // Opened before the first override, so that this handle still reaches the real key afterwards.
    Require(RegOpenCurrentUser(KEY_ALL_ACCESS, &m_user));
    for (std::size_t i = 0; i < m_roots.size(); ++i) {
        // Not volatile, because a volatile key refuses the lasting subkeys that the product makes.
        HKEY key = nullptr;
        Require(RegCreateKeyW(m_user, (m_name + L"\\" + std::to_wstring(i)).c_str(), &key));
        Require(RegOverridePredefKey(m_roots[i], key));
        // The system keeps a handle of its own for the override.
        RegCloseKey(key);
    }
}

PrivateRegistry::~PrivateRegistry()
{
    // Overrides end first, so nothing is redirected into the tree being deleted.
    for (HKEY root : m_roots)
        RegOverridePredefKey(root, nullptr);
    RegDeleteTreeW(m_user, m_name.c_str());
    RegCloseKey(m_user);
}

} // namespace vorn::test

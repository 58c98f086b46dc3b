// Gives a test a registry of its own, so that tests run side by side and leave nothing behind.
#pragma once

#include <initializer_list>
#include <string>
#include <vector>
#include <windows.h>

namespace vorn::test {

// While it lives, each of the predefined keys given is a new, empty key for every module of the process.
class PrivateRegistry {
public:
    explicit PrivateRegistry(std::initializer_list<HKEY> roots = {HKEY_CURRENT_USER});
    ~PrivateRegistry();
    PrivateRegistry(const PrivateRegistry&) = delete;
    PrivateRegistry& operator=(const PrivateRegistry&) = delete;

private:
    std::vector<HKEY> m_roots;
    std::wstring m_name;
    HKEY m_user = nullptr; // the real HKEY_CURRENT_USER
};

} // namespace vorn::test

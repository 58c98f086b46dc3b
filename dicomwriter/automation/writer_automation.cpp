/*
 * Builds the interface parts around one settings object and picks the part for a requested
 * interface. A change made through one part is therefore seen through the others.
 */
#include "dicomwriter/automation/writer_automation.h"

namespace vorn {

// Members are built in the order of their declaration, so m_settings exists before the parts that
// refer to it.
WriterAutomation::WriterAutomation(IUnknown& owner, AutomationHost& host, SharedSettings& settings)
    : m_settings(owner, settings),
      m_filterName(owner),
      m_common(owner, host, m_settings),
      m_encoderOptions(owner, host, m_settings),
      m_properties(owner, host, m_settings),
      m_old3Properties(owner, host, m_settings),
      m_old4Properties(owner, host, m_settings)
{}

IUnknown* WriterAutomation::Find(REFIID iid)
{
    // A client asking for plain IDispatch gets the current properties, not an older set.
    if (iid == IID_IVXDicWrt || iid == IID_IVXDicWrt1 || iid == IID_IDispatch)
        return &m_properties;
    if (iid == IID_IVXDicWrtOld4 || iid == IID_IVXDicWrt2)
        return &m_old4Properties;
    if (iid == IID_IVXDicWrtOld3)
        return &m_old3Properties;
    if (iid == IID_IVQMCommon || iid == IID_IVQMCommon1)
        return &m_common;
    if (iid == IID_IMQZREncoderOption)
        return &m_encoderOptions;
    if (iid == IID_IVQAVBase)
        return &m_filterName;
    // Selects the base whose method table the caller will use.
    if (iid == IID_IPersistStream)
        return static_cast<IPersistStream*>(&m_settings);
    return nullptr;
}

} // namespace vorn

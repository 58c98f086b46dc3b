#include "dicomwriter/automation/persistent_settings.h"

namespace vorn {

MQZRCodecSettings PersistentSettings::Codec()
{
    return m_settings.With([](const WriterSettings& settings) { return settings.codec; });
}

HRESULT PersistentSettings::Serialize(CVXArchive& archive)
{
    // On a copy, because the storage may be slow, or be the application's own code.
    WriterSettings copy = m_settings.Snapshot();
    const HRESULT result = copy.Serialize(archive);
    if (archive.IsLoading()) {
        m_settings.With([&](WriterSettings& settings) { settings = std::move(copy); });
        SetDirty(true);
    }
    return result;
}

// The platform's contract: the most that Save writes. A fixed size would leave a caller that sizes its buffer by it
// short of the names.
ULONG PersistentSettings::SizeMax()
{
    return static_cast<ULONG>(m_persistence.GetSaveSize(*this));
}

HRESULT PersistentSettings::WriteToStream(IStream& stream)
{
    return m_persistence.SaveToStream(&stream, *this);
}

HRESULT PersistentSettings::ReadFromStream(IStream& stream, DWORD /*version*/)
{
    return m_persistence.LoadFromStream(&stream, *this);
}

} // namespace vorn

#include "dicomwriter/streams/parsers/video/unit_scanner.h"

#include "dicomwriter/streams/parsers/video/start_codes.h"

namespace vorn {

void UnitScanner::Scan(ByteSpan piece)
{
    const std::uint8_t* const end = piece.data() + piece.size();
    const std::uint8_t* unit = piece.data();
    const auto beginUnitAt = [&](const std::uint8_t* code) {
        SwitchUnit({unit, code}, *code);
        unit = code;
    };

    // A unit in the first three bytes has a prefix that began in an earlier piece.
    for (const std::uint8_t& byte : Head(piece, kStartCodeSize)) {
        if ((m_lastBytes & 0xFFFFFF) == 1)
            beginUnitAt(&byte);
        m_lastBytes = m_lastBytes << 8 | byte;
    }
    for (const std::uint8_t* code = piece.data(); (code = FindStartCode(code, end - code)) != nullptr;)
        beginUnitAt(code);
    Collect({unit, end});
    if (piece.size() > kStartCodeSize)
        m_lastBytes = end[-3] << 16 | end[-2] << 8 | end[-1];
}

void UnitScanner::Finish()
{
    m_wanted = 0;
    if (!m_head.empty())
        ReadUnit(m_head);
    m_head.clear();
}

void UnitScanner::Collect(ByteSpan bytes)
{
    if (m_wanted == 0)
        return;
    const ByteSpan part = Head(bytes, m_wanted - m_head.size());
    m_head.insert(m_head.end(), part.begin(), part.end());
    if (m_head.size() == m_wanted)
        Finish();
}

void UnitScanner::SwitchUnit(ByteSpan upToCode, std::uint8_t code)
{
    Collect(upToCode);
    // What is still being gathered has just taken in the new unit's prefix.
    m_head.resize(m_head.size() - std::min(m_head.size(), kStartCodeSize));
    Finish();
    m_wanted = BeginUnit(code);
}

} // namespace vorn

// The bytes of one element, little endian, in memory or in a spool. A change that fails leaves them as they were.
#pragma once

#include "companions/dicom/storage/spool.h"

#include <memory>

namespace vorn::dicom {

class Value {
public:
    // The largest even length that is not the undefined one.
    static constexpr uint32_t kMaxSize = 0xFFFFFFFE;

    Value() = default;
    explicit Value(std::shared_ptr<Spool> spool) : m_spool(std::move(spool)) {}

    // An empty value that will be kept where this one is.
    Value EmptySibling() const { return Value(m_spool); }

    uint32_t Size() const { return m_size; }
    bool IsEmpty() const { return m_size == 0; }

    // `produce` yields exactly `size` bytes. A spooled value has them framed (Spool::Append).
    void Insert(uint64_t offset, uint64_t size, const Producer& produce, const Spool::Framing& framing = {});

    void Read(const Sink& sink) const;
    Bytes ReadAll() const;

    // The spool of this value and its siblings, if they are kept in one.
    Spool* Backing() const { return m_spool.get(); }

    // Where the whole value lies, when it is one piece of a spool.
    Spool* SpoolOf() const { return m_extents.size() == 1 ? m_spool.get() : nullptr; }
    Spool::Extent OnlyExtent() const { return m_extents.front(); }

private:
    void InsertInMemory(uint32_t offset, uint32_t size, const Producer& produce);
    void InsertInSpool(uint32_t offset, uint32_t size, const Producer& produce, const Spool::Framing& framing);
    size_t SplitExtentsAt(uint32_t offset);

    uint32_t m_size = 0;
    Bytes m_bytes;
    std::shared_ptr<Spool> m_spool;
    std::vector<Spool::Extent> m_extents;
};

} // namespace vorn::dicom

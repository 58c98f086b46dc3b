// The arithmetic encoder of H.264 (9.3.4.2 to 9.3.4.5), so that decoding can be held to what was encoded.
#pragma once

#include "codecs/h264/entropy/cabac.h"
#include "codecs/h264/entropy/cabac_tables.h"
#include "tests/codecs/h264/writer/bit_writer.h"

namespace vorn::test {

class CabacEncoder {
public:
    explicit CabacEncoder(BitWriter& w) : m_w(&w) {}

    // Writes from now on into `w`: a copy of a writer's bits can be finished by a copy of its encoder.
    void Bind(BitWriter& w) { m_w = &w; }

    void Decision(h264::ContextState& context, int bin)
    {
        const std::uint32_t lps = h264::kRangeTabLPS[context.state][(m_range >> 6) & 3];
        m_range -= lps;
        if (bin != context.mps) {
            m_low += m_range;
            m_range = lps;
            if (context.state == 0)
                context.mps = static_cast<std::uint8_t>(1 - context.mps);
            context.state = h264::kTransIdxLPS[context.state];
        } else if (context.state < 62) {
            ++context.state;
        }
        Renormalise();
    }

    void Bypass(int bin)
    {
        m_low <<= 1;
        if (bin)
            m_low += m_range;
        if (m_low >= 1024) {
            PutBit(1);
            m_low -= 1024;
        } else if (m_low < 512) {
            PutBit(0);
        } else {
            m_low -= 512;
            ++m_outstanding;
        }
    }

    // A terminating bin; 1 flushes the encoder. `stopBit` false leaves the last bit, rbsp_stop_one_bit, to the unit.
    void Terminate(int bin, bool stopBit = true)
    {
        m_range -= 2;
        if (!bin) {
            Renormalise();
            return;
        }
        m_low += m_range;
        m_range = 2;
        Renormalise();
        PutBit((m_low >> 9) & 1);
        m_w->U(1, (m_low >> 8) & 1);
        if (stopBit)
            m_w->U(1, 1);
    }

    void Restart()
    {
        m_low = 0;
        m_range = 510;
        m_first = true;
        m_outstanding = 0;
    }

private:
    void Renormalise()
    {
        while (m_range < 256) {
            if (m_low < 256) {
                PutBit(0);
            } else if (m_low >= 512) {
                m_low -= 512;
                PutBit(1);
            } else {
                m_low -= 256;
                ++m_outstanding;
            }
            m_range <<= 1;
            m_low <<= 1;
        }
    }

    void PutBit(std::uint32_t bit)
    {
        if (m_first)
            m_first = false;
        else
            m_w->U(1, bit);
        for (; m_outstanding > 0; --m_outstanding)
            m_w->U(1, 1 - bit);
    }

    BitWriter* m_w;
    std::uint32_t m_low = 0;
    std::uint32_t m_range = 510;
    bool m_first = true;
    int m_outstanding = 0;
};

} // namespace vorn::test

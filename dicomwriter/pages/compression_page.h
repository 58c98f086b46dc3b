// The writer's second property page. For video it edits the compression; for a stream, which is stored as it comes,
// the compatibility option. Applying also saves the settings in the registry.
#pragma once

#include "dicomwriter/pages/compression_choice.h"
#include "dicomwriter/pages/settings_page.h"

namespace vorn {

class CVornEncoderPropertyPage final : public CSettingsPage {
public:
    explicit CVornEncoderPropertyPage(IUnknown* outer);

private:
    HRESULT OnConnect(IUnknown& object) override;
    HRESULT OnDisconnect() override;
    HRESULT OnApplyChanges() override;
    INT_PTR OnReceiveMessage(UINT message, WPARAM wParam, LPARAM lParam) override;
    void FillControls() override;
    void Refresh() override;
    void OnCommand(int control, int notification) override;

    void FillCompressionControls();
    void TakeFormat();
    void TakeQuality();
    bool CheckQuality() const;

    ComPtr<IMQZREncoderOption> m_options;
    ComPtr<IVQMCommon> m_common;

    // Always what the controls show, even a quality that is refused: a frame may apply a page that it has deactivated.
    CompressionChoice m_choice;
    MPEG2DicomCompatibilityConstants m_compatibility = MPEG2DICOMCOMP_FORCE;
    long m_formatMask = 0;
};

} // namespace vorn

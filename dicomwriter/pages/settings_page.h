// What the writer's two settings pages share: the writer, the hint line, and a timer by which they follow the graph.
#pragma once

#include "VXDicWrt2.h"
#include "common/ui/filter_page.h"
#include "dicomwriter/pages/sheet_apply.h"

#include <initializer_list>
#include <optional>

namespace vorn {

class CSettingsPage : public CFilterPage {
public:
    CSettingsPage(IUnknown* outer, UINT dialogId, UINT titleId, UINT_PTR timerId);

protected:
    HRESULT OnConnect(IUnknown& object) override;
    HRESULT OnDisconnect() override;
    HRESULT OnActivate() override;
    HRESULT OnDeactivate() override;
    INT_PTR OnReceiveMessage(UINT message, WPARAM wParam, LPARAM lParam) override;

    // Sets up the controls, at activation and whenever the input changes between video and a stream.
    virtual void FillControls() = 0;
    // Every 100 ms: the writer announces no change of its state.
    virtual void Refresh() = 0;
    // For what the user does; never for what FillControls does.
    virtual void OnCommand(int control, int notification) = 0;

    IVXDicWrt& Writer() const { return *m_writer; }
    bool HasStreamInput() const { return m_streamInput; }

    void EnableItems(std::initializer_list<int> ids, bool enable) const;
    void ShowItems(std::initializer_list<int> ids, bool show) const;

private:
    bool AskForStreamInput() const;
    void ShowFace();
    void OnTimer();
    void ShowHint(HWND window);

    const UINT_PTR m_timerId;
    ComPtr<IVXDicWrt> m_writer;
    std::optional<SheetApply> m_sheetApply;
    bool m_streamInput = false;
    bool m_listening = false; // connected, active, and done with filling the controls
    int m_hintId = 0;
};

} // namespace vorn

/*
 * Edits the compression of video, or the compatibility option of a stream, and writes the result
 * to the writer and the registry. Connecting reads the settings into members, FillControls shows
 * them, and OnCommand takes each edit back into those members. Applying works from the members
 * alone, so it does not need the dialog. The quality lives in two controls: the trackbar writes
 * the number, and the number's change notice updates the choice and moves the trackbar.
 */
#include "dicomwriter/pages/compression_page.h"

#include "dicomwriter/pages/choice_list.h"
#include "dicomwriter/resources/page_ids.h"
#include "trace/system/seams.h"

#include <commctrl.h>
#include <strmif.h>

namespace vorn {

namespace {

constexpr UINT_PTR kTimerId = 7;
constexpr int kQualityTickStep = 11;
constexpr int kMiddleQuality = 127;
constexpr int kQualityDigits = 3;

constexpr Choice kCompatibilityOptions[] = {
    {L"Force", MPEG2DICOMCOMP_FORCE},
    {L"Ignore", MPEG2DICOMCOMP_IGNORE},
    {L"Stop graph", MPEG2DICOMCOMP_STOPGRAPH},
};

} // namespace

CVornEncoderPropertyPage::CVornEncoderPropertyPage(IUnknown* outer)
    : CSettingsPage(outer, IDD_COMPRESSION, IDS_COMPRESSION_TITLE, kTimerId)
{
    const INITCOMMONCONTROLSEX trackbar = {sizeof trackbar, ICC_BAR_CLASSES};
    InitCommonControlsEx(&trackbar);
}

HRESULT CVornEncoderPropertyPage::OnConnect(IUnknown& object)
{
    // The interfaces are held in locals until every step that can fail has passed, so a refused
    // object leaves none of this page's own pointers set. The base class has to connect before
    // Writer() may be used below.
    ComPtr<IMQZREncoderOption> options;
    ComPtr<IVQMCommon> common;
    RETURN_IF_FAILED(object.QueryInterface(IID_PPV_ARGS(&options)));
    RETURN_IF_FAILED(object.QueryInterface(IID_PPV_ARGS(&common)));
    RETURN_IF_FAILED(CSettingsPage::OnConnect(object));
    m_options = options;
    m_common = common;

    m_choice = CompressionChoice::From(*m_options);
    Writer().get_MPEG2DicomCompatibilityOption(&m_compatibility);
    return S_OK;
}

HRESULT CVornEncoderPropertyPage::OnDisconnect()
{
    m_options.Reset();
    m_common.Reset();
    return CSettingsPage::OnDisconnect();
}

HRESULT CVornEncoderPropertyPage::OnApplyChanges()
{
    // S_FALSE tells the caller that nothing was applied because the quality is out of range. A
    // stream has no quality to check.
    if (!HasStreamInput() && !CheckQuality())
        return S_FALSE;
    const HRESULT hr =
        HasStreamInput() ? Writer().put_MPEG2DicomCompatibilityOption(m_compatibility) : m_choice.PutTo(*m_options);
    // CommitSettings runs only if the writer took the settings. Either failure is reported as a
    // warning, and the page still counts as applied.
    if (FAILED(hr) || FAILED(m_common->CommitSettings()))
        ShowMessageBox(Dialog(), L"Warning: Error saving settings to the registry", FilterName().c_str(),
                       MB_ICONEXCLAMATION);
    return S_OK;
}

void CVornEncoderPropertyPage::FillControls()
{
    const ChoiceList compatibility(Item(IDC_COMPATIBILITY));
    compatibility.Fill(kCompatibilityOptions, &Choice::value);
    compatibility.Select(m_compatibility);
    // The choice is filled in for video only; for a stream these controls are hidden just below.
    if (!HasStreamInput())
        FillCompressionControls();

    ShowItems({IDC_COMPATIBILITY_LABEL, IDC_COMPATIBILITY}, HasStreamInput());
    ShowItems({IDC_ENABLE, IDC_FORMAT_LABEL, IDC_FORMAT, IDC_BETTER_LABEL, IDC_SMALLER_LABEL, IDC_QUALITY_BAR,
               IDC_QUALITY, IDC_FLIP_YUV},
              !HasStreamInput());
    Refresh();
}

void CVornEncoderPropertyPage::FillCompressionControls()
{
    m_options->get_FormatMask(&m_formatMask);
    // With an empty mask there is no format to offer. Returning here leaves m_choice as it was
    // read, so a later Apply does not store the unchecked box.
    if (m_formatMask == 0) {
        Button_SetCheck(Item(IDC_ENABLE), BST_UNCHECKED); // such input is stored as it comes
        return;
    }
    // Where uncompressed frames are not allowed, compression cannot be off. Refresh greys the
    // check box in the same case, so the user cannot undo this.
    if (!(m_formatMask & MQZR_MASK_UNCOMPRESSED))
        m_choice.enabled = true;
    Button_SetCheck(Item(IDC_ENABLE), m_choice.enabled);
    Button_SetCheck(Item(IDC_FLIP_YUV), m_choice.flipYuv);

    const ChoiceList formats(Item(IDC_FORMAT));
    formats.Fill(CompressionFormatTable, &CompressionFormatRow::format);
    // A format that the table does not hold would leave the list without a selection and m_choice
    // at odds with it, so both move to the first row.
    if (!formats.Select(m_choice.format)) {
        m_choice.format = CompressionFormatTable[0].format;
        formats.Select(m_choice.format);
    }

    const HWND bar = Item(IDC_QUALITY_BAR);
    // The range is set before the position, because a trackbar clamps a position to the range it
    // has at that moment.
    SendMessageW(bar, TBM_SETRANGE, FALSE, MAKELPARAM(kMinLossyQFactor, kMaxQFactor));
    SendMessageW(bar, TBM_SETTICFREQ, kQualityTickStep, 0);
    SendMessageW(bar, TBM_SETPOS, TRUE, m_choice.quality);
    Edit_LimitText(Item(IDC_QUALITY), kQualityDigits);
    SetDlgItemInt(Dialog(), IDC_QUALITY, m_choice.quality, FALSE);
}

void CVornEncoderPropertyPage::Refresh()
{
    if (HasStreamInput())
        return;
    long state = State_Stopped;
    m_options->get_FilterState(&state);
    // The compression can be changed only while the filter is stopped. The timer calls Refresh
    // again and again, so the controls follow the graph within about 100 ms.
    const bool editable = state == State_Stopped && m_formatMask != 0;

    EnableItems({IDC_ENABLE}, editable && m_formatMask & MQZR_MASK_UNCOMPRESSED);
    EnableItems({IDC_FLIP_YUV}, editable);
    EnableItems({IDC_FORMAT_LABEL, IDC_FORMAT}, editable && m_choice.enabled);
    EnableItems({IDC_BETTER_LABEL, IDC_SMALLER_LABEL, IDC_QUALITY_BAR, IDC_QUALITY},
                editable && m_choice.UsesQuality());
}

INT_PTR CVornEncoderPropertyPage::OnReceiveMessage(UINT message, WPARAM wParam, LPARAM lParam)
{
    // The number is what counts: the trackbar only writes it.
    const HWND bar = Item(IDC_QUALITY_BAR);
    // Setting the number sends EN_CHANGE, which leads to TakeQuality. That sets the trackbar's
    // position in turn, but a position set by message sends no WM_HSCROLL, so the round ends
    // there.
    if (message == WM_HSCROLL && reinterpret_cast<HWND>(lParam) == bar)
        SetDlgItemInt(Dialog(), IDC_QUALITY, UINT(SendMessageW(bar, TBM_GETPOS, 0, 0)), FALSE);
    return CSettingsPage::OnReceiveMessage(message, wParam, lParam);
}

// SetDlgItemInt sends EN_CHANGE before it returns, so resetting the number below enters this
// method a second time, as IDC_QUALITY, and TakeQuality stores 127 in m_choice. The first call
// then goes on to Refresh with the new value. A notification that matches no branch returns early
// and does not make the page dirty.
void CVornEncoderPropertyPage::OnCommand(int control, int notification)
{
    if (control == IDC_ENABLE && notification == BN_CLICKED)
        m_choice.enabled = Button_GetCheck(Item(IDC_ENABLE)) == BST_CHECKED;
    else if (control == IDC_FLIP_YUV && notification == BN_CLICKED)
        m_choice.flipYuv = Button_GetCheck(Item(IDC_FLIP_YUV)) == BST_CHECKED;
    else if (control == IDC_FORMAT && notification == CBN_SELCHANGE)
        TakeFormat();
    else if (control == IDC_QUALITY && notification == EN_CHANGE)
        TakeQuality();
    else if (control == IDC_COMPATIBILITY && notification == CBN_SELCHANGE)
        m_compatibility =
            MPEG2DicomCompatibilityConstants(ChoiceList(Item(control)).Selected().value_or(m_compatibility));
    else
        return;

    // A number that can no longer be edited must not stand in the way of Apply.
    if ((control == IDC_FORMAT || control == IDC_ENABLE) && !IsLossyQFactor(m_choice.quality))
        SetDlgItemInt(Dialog(), IDC_QUALITY, kMiddleQuality, FALSE);
    Refresh();
    SetDirty();
}

void CVornEncoderPropertyPage::TakeFormat()
{
    m_choice.format = ChoiceList(Item(IDC_FORMAT)).Selected().value_or(MQZR_FORMAT_UNCOMPRESSED);
}

void CVornEncoderPropertyPage::TakeQuality()
{
    // An empty field reads as 0. That is kept as the quality, so that Apply can refuse it, but the
    // trackbar stays where it was.
    m_choice.quality = long(GetDlgItemInt(Dialog(), IDC_QUALITY, nullptr, FALSE));
    if (m_choice.quality > 0)
        SendMessageW(Item(IDC_QUALITY_BAR), TBM_SETPOS, TRUE, m_choice.quality);
    // Only the beep and the focus matter here; the refused number stays in m_choice, and
    // OnApplyChanges checks it again.
    CheckQuality();
}

// Points the user to a number that is refused.
bool CVornEncoderPropertyPage::CheckQuality() const
{
    // A quality that the format does not use, as with lossless or disabled compression, is never a
    // reason to refuse.
    if (!m_choice.UsesQuality() || IsLossyQFactor(m_choice.quality))
        return true;
    MessageBeep(MB_ICONEXCLAMATION);
    // A page can be applied after it was deactivated, when there is no dialog to put the focus in.
    if (Dialog())
        SetFocus(Item(IDC_QUALITY));
    return false;
}

} // namespace vorn

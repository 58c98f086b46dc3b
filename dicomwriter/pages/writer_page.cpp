/*
 * Edits the writer's template file and its default DICOM class. The two travel differently: the
 * name stays in m_templateName until it is applied or the page disconnects, while a class goes to
 * the writer as soon as it is chosen. m_appliedClass remembers the class to return to, so
 * disconnecting undoes a choice that was not applied. The timer greys the controls while the input
 * pin is streaming.
 */
#include "dicomwriter/pages/writer_page.h"

#include "dicomwriter/pages/choice_list.h"
#include "dicomwriter/resources/page_ids.h"

#include <commdlg.h>
#include <span>

namespace vorn {

namespace {

constexpr UINT_PTR kTimerId = 1;

constexpr Choice kVideoClasses[] = {
    {L"Nuclear Medicine Image Storage", NM_IMAGE_STORAGE},
    {L"Ultrasound Multi-frame Image Storage", US_MULTI_FRAME_IMAGE_STORAGE},
    {L"X-Ray Radiofluoroscopic Image", XRF_IMAGE_STORAGE},
    {L"X-Ray Angiographic Image Storage", XA_IMAGE_STORAGE},
    {L"Secondary Capture Multi-frame Grayscale Byte Image Storage", SC_MULTI_FRAME_GRAYSCALE_BYTE_IMAGE_STORAGE},
    {L"Secondary Capture Multi-frame Grayscale Word Image Storage", SC_MULTI_FRAME_GRAYSCALE_WORD_IMAGE_STORAGE},
    {L"Secondary Capture Multi-Frame True Color Image Storage", SC_MULTI_FRAME_TRUE_COLOR_IMAGE_STORAGE},
    {L"Default Class", DICOMCLASS::DEFAULT},
};

// Streams have a list of their own, which has no default entry. A class that is set but not listed
// here leaves the drop-down list without a selection.
constexpr Choice kStreamClasses[] = {
    {L"Secondary Capture Multi-Frame True Color Image Storage", SC_MULTI_FRAME_TRUE_COLOR_IMAGE_STORAGE},
    {L"Video Endoscopic Image Storage", VL_ENDOSCOPIC_IMAGE_STORAGE},
    {L"Video Photographic Image Storage", VL_PHOTOGRAPHIC_IMAGE_STORAGE},
    {L"Video Microscopic Image Storage", VL_MICROSCOPIC_IMAGE_STORAGE},
};

} // namespace

CDICOMWrtProperties::CDICOMWrtProperties(IUnknown* outer) : CSettingsPage(outer, IDD_WRITER, IDS_WRITER_TITLE, kTimerId)
{}

HRESULT CDICOMWrtProperties::OnConnect(IUnknown& object)
{
    if (FAILED(CSettingsPage::OnConnect(object)))
        return S_FALSE;
    Bstr name;
    RETURN_IF_FAILED(Writer().get_DICOMTemplateFile(&name));
    m_templateName = name.View();
    // The class found at connection counts as applied, so disconnecting without Apply brings it
    // back.
    return Writer().get_DefaultDICOMClass(&m_appliedClass);
}

HRESULT CDICOMWrtProperties::OnDisconnect()
{
    // Both calls need the writer, which the base class lets go, so they come first. If XA was
    // applied and NM chosen afterwards, the writer returns to XA here; an edited template name is
    // kept even without Apply.
    Writer().put_DICOMTemplateFile(m_templateName.c_str());
    Writer().put_DefaultDICOMClass(m_appliedClass);
    return CSettingsPage::OnDisconnect();
}

HRESULT CDICOMWrtProperties::OnApplyChanges()
{
    Writer().put_DICOMTemplateFile(m_templateName.c_str());
    // The writer already has the chosen class, so applying only reads it back as the one that
    // OnDisconnect will restore.
    Writer().get_DefaultDICOMClass(&m_appliedClass);
    return S_OK;
}

void CDICOMWrtProperties::FillControls()
{
    // One character of MAX_PATH is left for the terminating null, which matches the buffer in
    // TakeName.
    Edit_LimitText(Item(IDC_TEMPLATE), MAX_PATH - 1);
    SetDlgItemTextW(Dialog(), IDC_TEMPLATE, m_templateName.c_str());

    using Classes = std::span<const Choice>;
    const ChoiceList list(Item(IDC_CLASS));
    list.Fill(HasStreamInput() ? Classes(kStreamClasses) : Classes(kVideoClasses), &Choice::value);
    int dicomClass = m_appliedClass;
    // The writer is asked again because the controls can be refilled while the page is open. By
    // then a class may have been chosen that is not yet applied, and m_appliedClass would show the
    // older one.
    Writer().get_DefaultDICOMClass(&dicomClass);
    list.Select(dicomClass);

    EnableControls(!IsStreaming() && !HasStreamInput());
}

void CDICOMWrtProperties::Refresh()
{
    EnableControls(!IsStreaming());
}

bool CDICOMWrtProperties::IsStreaming() const
{
    VARIANT_BOOL streaming = VARIANT_FALSE;
    Writer().get_InputPinStreamingState(&streaming);
    return streaming != VARIANT_FALSE;
}

void CDICOMWrtProperties::EnableControls(bool enable) const
{
    EnableItems({IDC_TEMPLATE, IDC_BROWSE}, enable);
    // The default class is used only when there is no template, so naming a file greys the list
    // and clearing the name frees it again.
    EnableItems({IDC_CLASS}, enable && m_templateName.empty());
}

void CDICOMWrtProperties::OnCommand(int control, int notification)
{
    if (control == IDC_BROWSE && notification == BN_CLICKED)
        Browse();
    else if (control == IDC_TEMPLATE && notification == EN_CHANGE)
        TakeName();
    else if (control == IDC_CLASS && notification == CBN_SELCHANGE)
        TakeClass();
}

void CDICOMWrtProperties::Browse()
{
    wchar_t path[MAX_PATH] = L"";
    OPENFILENAMEW request{};
    request.lStructSize = sizeof request;
    request.hwndOwner = Dialog();
    request.lpstrFilter = L"DICOM(*.Dic;*.dcm)\0*.Dic;*.dcm\0All(*.*)\0*.*\0";
    request.nFilterIndex = 1;
    request.lpstrFile = path;
    request.nMaxFile = MAX_PATH;
    // The host's current folder stays: a relative output name depends on it.
    request.Flags = OFN_ENABLESIZING | OFN_LONGNAMES | OFN_FILEMUSTEXIST | OFN_PATHMUSTEXIST | OFN_NOCHANGEDIR;
    // Setting the text sends EN_CHANGE, so TakeName stores the path and marks the page as changed.
    // If the dialog is cancelled, the name stays as it was.
    if (GetOpenFileNameW(&request))
        SetDlgItemTextW(Dialog(), IDC_TEMPLATE, path);
}

void CDICOMWrtProperties::TakeName()
{
    wchar_t name[MAX_PATH] = L"";
    GetDlgItemTextW(Dialog(), IDC_TEMPLATE, name, MAX_PATH);
    // The exchange stores the new name and gives back the old one. Text that is set again
    // unchanged does not make the page dirty.
    if (std::exchange(m_templateName, name) != name)
        SetDirty();
}

void CDICOMWrtProperties::TakeClass()
{
    // Without a selection there is no value to pass on, and the writer keeps its class.
    if (const std::optional<int> dicomClass = ChoiceList(Item(IDC_CLASS)).Selected()) {
        Writer().put_DefaultDICOMClass(*dicomClass);
        SetDirty();
    }
}

} // namespace vorn

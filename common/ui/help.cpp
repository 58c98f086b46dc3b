/*
 * Looks for a filter's help in several places and stops at the first that opens. ShowFilterHelp
 * maps the display name to a topic, tries the web page, then walks the folders listed in the
 * registry and lastly the module's own folder. LocalHelp holds the candidate file names for one
 * topic, so that the search and the message about missing files use the same ones.
 */
#include "common/ui/help.h"

#include "common/registry/registry.h"
#include "common/system/files.h"
#include "common/system/text.h"
#include "common/ui/documents.h"
#include "dshow/com_memory.h"
#include "dshow/module.h"
#include "trace/system/seams.h"

namespace vorn {

namespace {

constexpr wchar_t kHelpKey[] = L"SOFTWARE\\Vornware, Inc.\\DShow\\Help";
constexpr wchar_t kOnlineVersion[] = L"/v2";

struct TopicRow {
    const wchar_t* displayName;
    const wchar_t* topic;
};

constexpr TopicRow kTopics[] = {
    {L"VORN DICOM Writer Filter (2.0)", L"DICOM Writer (2.0)"},
};

std::wstring TopicOf(const std::wstring& name)
{
    // A name without a row is its own topic.
    for (const TopicRow& row : kTopics) {
        if (EqualsIgnoringCase(name, row.displayName))
            return row.topic;
    }
    return name;
}

// The files in which one topic may be installed. Folders end with a backslash.
class LocalHelp {
public:
    LocalHelp(const std::wstring& topic, HelpKind kind)
        : m_compiledFile(kind == HelpKind::Transform ? L"VxTransforms.chm" : L"rudovodar.adu"),
          m_page(HelpFileName(topic, kind)),
          m_userInterfacePage(HelpFileName(topic, kind, true))
    {}

    // The page name is empty when the topic is too long or has nothing left after cleaning.
    bool IsUsable() const { return !m_page.empty(); }

    bool ShowCompiled(const std::wstring& folder) const
    {
        // Only the file itself can be tested for existence; the page inside it is added
        // afterwards, as in "::/Filters/DICOMWriter2.0.htm" for "DICOM Writer (2.0)".
        const std::wstring file = folder + m_compiledFile;
        return FileExists(file.c_str()) && seam::htmlHelp(file + L"::/Filters/" + m_page);
    }

    bool ShowLoose(const std::wstring& folder) const
    {
        // A file that exists but won't open counts as not shown, so the search goes on to the next
        // candidate.
        const auto show = [](const std::wstring& file) { return FileExists(file.c_str()) && OpenDocument(file); };
        return show(folder + LooseName(m_page)) || show(folder + LooseName(m_userInterfacePage));
    }

    std::wstring NotFoundText() const
    {
        return L"The following help files were not found in the help path(s): \n\n- ...\\" + LooseName(m_page) +
               L"\n- ...\\" + LooseName(m_userInterfacePage) + L"\n- ...\\" + m_compiledFile + L"\n";
    }

private:
    static std::wstring LooseName(const std::wstring& page) { return L"Filters\\" + page; }

    std::wstring m_compiledFile;
    std::wstring m_page;
    std::wstring m_userInterfacePage;
};

bool ShowFromFolders(const LocalHelp& help, const std::wstring& folders)
{
    for (std::wstring& folder : SplitFields(folders, L';')) {
        // An empty field, as between two semicolons, would otherwise become "\", the root of the
        // current drive.
        if (folder.empty())
            continue;
        if (!folder.ends_with(L'\\'))
            folder += L'\\';
        // Within one folder the compiled file wins over loose pages, and an earlier folder wins
        // over a later one.
        if (help.ShowCompiled(folder) || help.ShowLoose(folder))
            return true;
    }
    const std::wstring module = ModulePath();
    // Adding 1 keeps the backslash: "C:\App\x.ax" gives "C:\App\". Only loose pages are looked for
    // here.
    return !module.empty() && help.ShowLoose(module.substr(0, module.rfind(L'\\') + 1));
}

} // namespace

HelpResult ShowOnlineHelp(const std::wstring& name, HelpKind kind)
{
    // Tested before OnlineTopic, which answers an overlong name with an empty topic, so that the
    // caller gets NameTooLong and not Unusable.
    if (name.size() > MAX_PATH)
        return HelpResult::NameTooLong;
    const std::wstring topic = OnlineTopic(name, kind);
    if (topic.empty())
        return HelpResult::Unusable;
    // For "DICOM Writer (2.0)" as a filter, the part after the help address is
    // "/v2/help/filters/DICOM-Writer-2-0.html".
    const std::wstring address = std::wstring(seam::helpAddress) + kOnlineVersion +
                                 (kind == HelpKind::Transform ? L"/help/transforms/" : L"/help/filters/") +
                                 PercentEncode(topic) + L".html";
    // Shown means that the shell took the address, not that the page exists. An address without an
    // http or https scheme ends as NotFound.
    return OpenWebAddress(address) ? HelpResult::Shown : HelpResult::NotFound;
}

HelpResult ShowFilterHelp(const std::wstring& name, HelpKind kind)
{
    const std::wstring topic = TopicOf(name);
    // Every other result, whatever its cause, leads on to the local files.
    if (ShowOnlineHelp(topic, kind) == HelpResult::Shown)
        return HelpResult::Shown;

    const LocalHelp help(topic, kind);
    std::wstring folders;
    if (!help.IsUsable() || FAILED(RegReadString(HKEY_LOCAL_MACHINE, kHelpKey, L"Path", folders)))
        return HelpResult::Unusable;
    if (ShowFromFolders(help, folders))
        return HelpResult::Shown;
    // The caption is the name as the caller gave it, while the files listed come from the mapped
    // topic.
    ShowMessageBox(nullptr, help.NotFoundText().c_str(), name.c_str(), MB_OK | MB_TASKMODAL);
    return HelpResult::NotFound;
}

void AnswerHelpKey(const std::wstring& name, HelpKind kind)
{
    if (ShowFilterHelp(name, kind) != HelpResult::Shown)
        ShowMessageBox(nullptr, L"Can't find help file.", name.c_str(), MB_OK | MB_TASKMODAL);
}

HRESULT GetFilterHelpFile(PROPPAGEINFO& info, const std::wstring& name)
{
    info.pszDocString = nullptr;
    info.dwHelpContext = 0;
    // By the COM rules for PROPPAGEINFO, the caller of GetPageInfo frees this string with the task
    // allocator.
    return CopyToTaskMemory(HelpFileName(name, HelpKind::Filter), &info.pszHelpFile);
}

} // namespace vorn

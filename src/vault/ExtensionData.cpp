/*
 * Finds the extension's data folder and reads what is kept there: the list of account files and
 * the installation identifier. Both lookups start with GetDataFolder and give an empty result when
 * it fails, so they do not go on to search the temporary directory. The identifier file is read as
 * raw bytes and passed to FirstLineOf, which picks a decoder by byte-order mark.
 */
#include "vault/ExtensionData.h"

#include "ground/Diagnostics.h"
#include "ground/FileHelpers.h"
#include "platform/UserDirs.h"

#include <wx/dir.h>
#include <wx/filename.h>
#include <wx/strconv.h>

#include <memory>

namespace
{
const wxString DataFolderName = "Korvatin";
const wxString InstallationIdFile = "kv.uid";

bool StartsWith(std::string_view text, std::string_view prefix)
{
    // A text shorter than the prefix is compared as it is and simply does not match.
    return text.substr(0, prefix.size()) == prefix;
}

// Gives each conversion class a maker with the same signature, so that the table below can hold
// plain function pointers.
template <typename Conversion> std::unique_ptr<wxMBConv> Make()
{
    return std::make_unique<Conversion>();
}

// The byte-order marks, the UTF-32 ones before the UTF-16 ones that begin them.
struct ByteOrderMark
{
    std::string_view bytes;
    std::unique_ptr<wxMBConv> (*conversion)();
};

using namespace std::string_view_literals;
// The sv suffix keeps the zero bytes inside the UTF-32 marks; a view made from a plain literal
// would end at the first zero.
const ByteOrderMark ByteOrderMarks[] = {
    {"\xFF\xFE\x00\x00"sv, &Make<wxMBConvUTF32LE>}, {"\x00\x00\xFE\xFF"sv, &Make<wxMBConvUTF32BE>},
    {"\xFF\xFE"sv, &Make<wxMBConvUTF16LE>},         {"\xFE\xFF"sv, &Make<wxMBConvUTF16BE>},
    {"\xEF\xBB\xBF"sv, &Make<wxMBConvUTF8>},
};

// The conversion named by a byte-order mark, and the mark's length; UTF-8 without a mark.
std::unique_ptr<wxMBConv> ConversionFor(std::string_view bytes, std::size_t& markLength)
{
    for (const ByteOrderMark& mark : ByteOrderMarks)
    {
        if (StartsWith(bytes, mark.bytes))
        {
            markLength = mark.bytes.size();
            return mark.conversion();
        }
    }
    markLength = 0;
    return Make<wxMBConvUTF8>();
}
} // namespace

bool GetDataFolder(wxString& folder)
{
    const wxString path = UserDirs::DataHome() + "/" + DataFolderName;
    if (!UserDirs::MakePrivateDir(path))
    {
        // The folder is still filled in on failure, so a caller must test the result to know which
        // directory it got.
        folder = UserDirs::TempDir();
        return false;
    }
    folder = path + "/";
    return true;
}

bool IsAccountFileName(const wxString& name)
{
    return name.EndsWith("_kvs.act.xml") || name.EndsWith("_kvs.act.sxml");
}

std::vector<wxString> GetLocalAccountFiles()
{
    std::vector<wxString> files;
    wxString folder;
    if (!GetDataFolder(folder) || !wxFileName::DirExists(folder))
        return files;

    wxDir dir(folder);
    if (!dir.IsOpened())
    {
        Error(false, wxString::Format("GetLocalAccountFiles() : GetAllFiles() failed dir=%s", folder));
        return files;
    }
    wxString name;
    // Without wxDIR_DIRS the listing holds no sub-folders.
    for (bool found = dir.GetFirst(&name, wxEmptyString, wxDIR_FILES | wxDIR_HIDDEN); found;
         found = dir.GetNext(&name))
    {
        if (IsAccountFileName(name))
            files.push_back(folder + name);
    }
    return files;
}

wxString FirstLineOf(std::string_view bytes)
{
    std::size_t markLength = 0;
    std::unique_ptr<wxMBConv> conversion = ConversionFor(bytes, markLength);
    // The mark must go before decoding, or it could become the first character of the line.
    bytes.remove_prefix(markLength);
    if (bytes.empty())
        return wxString();
    // The whole text is decoded before the line end is sought, as a line end takes two or four
    // bytes in UTF-16 and UTF-32. Bytes that do not decode therefore empty the result even when
    // they come after the first line.
    const wxString text(bytes.data(), *conversion, bytes.size());
    const std::size_t end = text.find_first_of("\r\n");
    return end == wxString::npos ? text : text.substr(0, end);
}

wxString GetInstallationId()
{
    wxString folder;
    if (!GetDataFolder(folder))
        return wxString();
    const wxString path = folder + InstallationIdFile;
    // An empty identifier file is simply an empty identifier, not a read failure worth reporting.
    if (!wxFileName::FileExists(path) || wxFileName::GetSize(path) == 0)
        return wxString();
    SecureBytes bytes;
    if (!ReadFileToBuffer(path, bytes))
        return wxString();
    return FirstLineOf(std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()));
}

// Checks the Windows resources as Windows itself reads them: each program's version information
// says what the version header says, in English and in Japanese, its icon group holds both
// pictures, and its manifest is one that Windows reads, giving the dialog program the common
// controls of version 6 and per-monitor DPI awareness.
//
// This executable links the dialog program's resources itself, so that the manifest's effect can
// be seen from inside a running process. The real programs, built into the same folder as this
// test, are read as files where the build has them.
#define WIN32_LEAN_AND_MEAN
#define NOMINMAX
#define UNICODE
#define _WIN32_WINNT 0x0A00
#include <gtest/gtest.h>
#include <windows.h>

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <iterator>
#include <string>
#include <string_view>
#include <vector>

#include "morvantel/Version.h"
#include "res/Resource.h"

namespace {

namespace version = morvantel::version;

std::wstring Wide(std::string_view utf8) {
    if (utf8.empty()) {
        return {};
    }
    const int size = static_cast<int>(utf8.size());
    std::wstring wide(
        static_cast<std::size_t>(MultiByteToWideChar(CP_UTF8, 0, utf8.data(), size, nullptr, 0)),
        L'\0');
    MultiByteToWideChar(CP_UTF8, 0, utf8.data(), size, wide.data(), static_cast<int>(wide.size()));
    return wide;
}

std::filesystem::path ThisProgram() {
    std::wstring path(32768, L'\0');
    path.resize(GetModuleFileNameW(nullptr, path.data(), static_cast<DWORD>(path.size())));
    return path;
}

// A program whose resources are checked, with the names its version information must give.
struct Program {
    std::filesystem::path file;
    std::string_view fileDescription;
    std::string_view englishFileDescription;
    std::string_view internalName;
    std::string_view originalFilename;
    // Whether the program has windows, and so a manifest that sets their DPI awareness.
    bool drawsWindows;
};

std::vector<Program> ProgramsToCheck() {
    const std::filesystem::path folder = ThisProgram().parent_path();
    std::vector<Program> programs = {{ThisProgram(), version::kFileDescription,
                                      version::kEnglishFileDescription, version::kInternalName,
                                      version::kOriginalFilename, true}};
#if MORVANTEL_DIALOG_PROGRAM_BUILT
    programs.push_back({folder / L"Morvantel.exe", version::kFileDescription,
                        version::kEnglishFileDescription, version::kInternalName,
                        version::kOriginalFilename, true});
#endif
#if MORVANTEL_CLI_PROGRAM_BUILT
    programs.push_back({folder / L"morvantel-cli.exe", version::kCliFileDescription,
                        version::kEnglishCliFileDescription, version::kCliInternalName,
                        version::kCliOriginalFilename, false});
#endif
    return programs;
}

// A program file loaded for its resources only, never run.
class ResourceFile {
public:
    explicit ResourceFile(const std::filesystem::path& file)
        : m_module(LoadLibraryExW(file.c_str(), nullptr,
                                  LOAD_LIBRARY_AS_DATAFILE | LOAD_LIBRARY_AS_IMAGE_RESOURCE)) {}
    ~ResourceFile() {
        if (m_module != nullptr) {
            FreeLibrary(m_module);
        }
    }
    ResourceFile(const ResourceFile&) = delete;
    ResourceFile& operator=(const ResourceFile&) = delete;

    HMODULE Module() const { return m_module; }

    // The bytes of one resource, empty when the file has no such resource.
    std::vector<std::uint8_t> Bytes(const wchar_t* type, int id) const {
        HRSRC found = FindResourceW(m_module, MAKEINTRESOURCEW(id), type);
        if (found == nullptr) {
            return {};
        }
        const auto* data =
            static_cast<const std::uint8_t*>(LockResource(LoadResource(m_module, found)));
        return {data, data + SizeofResource(m_module, found)};
    }

private:
    HMODULE m_module;
};

std::uint32_t Little(const std::vector<std::uint8_t>& bytes, std::size_t at, int size) {
    std::uint32_t value = 0;
    for (int i = size - 1; i >= 0; --i) {
        value = value << 8 | bytes[at + static_cast<std::size_t>(i)];
    }
    return value;
}

TEST(Win32Resources, VersionInformationSaysWhatTheVersionHeaderSays) {
    for (const Program& program : ProgramsToCheck()) {
        SCOPED_TRACE(program.file.string());
        const DWORD size = GetFileVersionInfoSizeW(program.file.c_str(), nullptr);
        ASSERT_NE(size, 0u) << "no version information";
        std::vector<std::byte> data(size);
        ASSERT_TRUE(GetFileVersionInfoW(program.file.c_str(), 0, size, data.data()));

        void* value = nullptr;
        UINT length = 0;
        ASSERT_TRUE(VerQueryValueW(data.data(), L"\\", &value, &length));
        const auto* fixed = static_cast<const VS_FIXEDFILEINFO*>(value);
        const DWORD high = static_cast<DWORD>(version::kMajor << 16 | version::kMinor);
        const DWORD low = static_cast<DWORD>(version::kPatch << 16 | version::kTweak);
        EXPECT_EQ(fixed->dwFileVersionMS, high);
        EXPECT_EQ(fixed->dwFileVersionLS, low);
        EXPECT_EQ(fixed->dwProductVersionMS, high);
        EXPECT_EQ(fixed->dwProductVersionLS, low);
        EXPECT_EQ(fixed->dwFileType, static_cast<DWORD>(VFT_APP));

        // Explorer looks the strings up under the languages and code pages that the translation
        // table names, so the table must name each block that holds them: English first, for a
        // system of neither language, then Japanese.
        ASSERT_TRUE(VerQueryValueW(data.data(), L"\\VarFileInfo\\Translation", &value, &length));
        ASSERT_EQ(length, 8u);
        const auto* translation = static_cast<const WORD*>(value);
        EXPECT_EQ(translation[0], 0x0409);
        EXPECT_EQ(translation[1], 0x04B0);
        EXPECT_EQ(translation[2], 0x0411);
        EXPECT_EQ(translation[3], 0x04B0);

        const struct {
            const wchar_t* block;
            std::string_view fileDescription;
            std::string_view productName;
        } languages[] = {
            {L"040904B0", program.englishFileDescription, version::kEnglishProductName},
            {L"041104B0", program.fileDescription, version::kProductName},
        };
        for (const auto& language : languages) {
            const struct {
                const wchar_t* name;
                std::string_view expected;
            } strings[] = {
                {L"CompanyName", version::kCompanyName},
                {L"FileDescription", language.fileDescription},
                {L"FileVersion", version::kFileVersion},
                {L"InternalName", program.internalName},
                {L"LegalCopyright", version::kLegalCopyright},
                {L"OriginalFilename", program.originalFilename},
                {L"ProductName", language.productName},
                {L"ProductVersion", version::kFileVersion},
            };
            for (const auto& string : strings) {
                SCOPED_TRACE(std::string(string.expected));
                const std::wstring key =
                    std::wstring(L"\\StringFileInfo\\") + language.block + L"\\" + string.name;
                ASSERT_TRUE(VerQueryValueW(data.data(), key.c_str(), &value, &length));
                const std::wstring actual(static_cast<const wchar_t*>(value));
                EXPECT_EQ(actual, Wide(string.expected));
            }
        }
    }
}

TEST(Win32Resources, IconGroupHoldsThe32And16PixelPictures) {
    for (const Program& program : ProgramsToCheck()) {
        SCOPED_TRACE(program.file.string());
        const ResourceFile file(program.file);
        ASSERT_NE(file.Module(), nullptr);
        // A group icon: reserved, type 1, count, then 14 bytes per picture: width, height,
        // colours, reserved, planes, bits per pixel, size and the number of its RT_ICON.
        const std::vector<std::uint8_t> group =
            file.Bytes(RT_GROUP_ICON, morvantel::res::IDI_MAIN_ICON);
        ASSERT_EQ(group.size(), 6u + 2 * 14);
        EXPECT_EQ(Little(group, 2, 2), 1u);
        ASSERT_EQ(Little(group, 4, 2), 2u);
        const int sizes[] = {32, 16};
        for (std::size_t i = 0; i < 2; ++i) {
            const std::size_t entry = 6 + 14 * i;
            EXPECT_EQ(group[entry], sizes[i]);
            EXPECT_EQ(group[entry + 1], sizes[i]);
            EXPECT_EQ(Little(group, entry + 6, 2), 4u);
            // The picture itself must be there and readable as an icon of that size.
            std::vector<std::uint8_t> picture =
                file.Bytes(RT_ICON, static_cast<int>(Little(group, entry + 12, 2)));
            ASSERT_EQ(picture.size(), Little(group, entry + 8, 4));
            HICON icon =
                CreateIconFromResourceEx(picture.data(), static_cast<DWORD>(picture.size()), TRUE,
                                         0x00030000, sizes[i], sizes[i], 0);
            ASSERT_NE(icon, nullptr);
            ICONINFO info{};
            ASSERT_TRUE(GetIconInfo(icon, &info));
            BITMAP mask{};
            GetObjectW(info.hbmMask, sizeof(mask), &mask);
            EXPECT_EQ(mask.bmWidth, sizes[i]);
            DeleteObject(info.hbmMask);
            DeleteObject(info.hbmColor);
            DestroyIcon(icon);
        }
    }
    // The dialog asks for its window icon by this number from its own module.
    EXPECT_NE(LoadIconW(GetModuleHandleW(nullptr), MAKEINTRESOURCEW(morvantel::res::IDI_MAIN_ICON)),
              nullptr);
}

TEST(Win32Resources, ManifestsReadByWindowsGiveTheirSettings) {
    // Windows ignores a manifest it cannot parse, and a setting under a misspelt namespace, without
    // a word; the activation context built from the resource shows what it really took.
    constexpr const wchar_t* kSettings2005 =
        L"http://schemas.microsoft.com/SMI/2005/WindowsSettings";
    constexpr const wchar_t* kSettings2016 =
        L"http://schemas.microsoft.com/SMI/2016/WindowsSettings";
    for (const Program& program : ProgramsToCheck()) {
        SCOPED_TRACE(program.file.string());
        ACTCTXW request{};
        request.cbSize = sizeof(request);
        request.dwFlags = ACTCTX_FLAG_RESOURCE_NAME_VALID;
        request.lpSource = program.file.c_str();
        request.lpResourceName = MAKEINTRESOURCEW(1);
        HANDLE context = CreateActCtxW(&request);
        ASSERT_NE(context, INVALID_HANDLE_VALUE) << "error " << GetLastError();
        const auto setting = [context](const wchar_t* space, const wchar_t* name) {
            wchar_t value[128] = {};
            SIZE_T written = 0;
            if (!QueryActCtxSettingsW(0, context, space, name, value, std::size(value), &written)) {
                return std::wstring(L"(none)");
            }
            return std::wstring(value);
        };
        EXPECT_EQ(setting(kSettings2016, L"longPathAware"), L"true");
        if (program.drawsWindows) {
            EXPECT_EQ(setting(kSettings2016, L"dpiAwareness"), L"PerMonitorV2, PerMonitor");
            EXPECT_EQ(setting(kSettings2005, L"dpiAware"), L"true/pm");
        }
        ReleaseActCtx(context);
    }
}

TEST(Win32Resources, DialogManifestLoadsTheCommonControlsOfVersion6) {
    // Without the manifest's dependency the process gets the common controls of version 5 from
    // the system folder, which draw buttons in the flat style of Windows 2000; version 6 lives in
    // the side-by-side store.
    HMODULE controls = LoadLibraryW(L"comctl32.dll");
    ASSERT_NE(controls, nullptr);
    std::wstring loaded(MAX_PATH, L'\0');
    loaded.resize(GetModuleFileNameW(controls, loaded.data(), MAX_PATH));
    std::wstring system(MAX_PATH, L'\0');
    system.resize(GetSystemDirectoryW(system.data(), MAX_PATH));
    std::wstring versionFive = system + L"\\comctl32.dll";
    // Paths compare without regard to case on Windows.
    CharLowerBuffW(loaded.data(), static_cast<DWORD>(loaded.size()));
    CharLowerBuffW(versionFive.data(), static_cast<DWORD>(versionFive.size()));
    EXPECT_NE(loaded, versionFive);
}

}  // namespace

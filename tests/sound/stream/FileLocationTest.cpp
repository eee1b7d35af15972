/*
 * Checks how the default IO hook turns file IDs and names into paths: the base path, bank and
 * streamed-media sub-paths, the current language, the company and codec flags, length limits, and
 * deferred opening that leaves the disk untouched. SetUp initialises the hook directly, and the
 * tests call its Open and Close themselves, telling found files apart by their sizes. StreamMgr
 * supplies the current language that language-specific lookups insert into the path.
 */
#include <gtest/gtest.h>

#include <string>

#include "StreamFixture.h"
#include "platform/os/FileIO.h"

namespace {

using namespace SX;
using sxtest::Wide;

// The hook opens files synchronously here, so every path is looked up at once.
class FileLocationTest : public sxtest::StreamTest {
protected:
    void SetUp() override {
        StreamTest::SetUp();
        ASSERT_EQ(hook_.Init(DefaultDevice(), false), SX_Success);
    }
    // The size of the file the hook opened, or the failure.
    SXRESULT OpenByID(uint32_t id, SxFileSystemFlags flags, int64_t& size) {
        // Passed in as true and expected to stay true; each file found is closed before returning,
        // so no case leaves one open.
        bool sync = true;
        SxFileDesc desc;
        SXRESULT result = hook_.Open(id, SX_OpenModeRead, &flags, sync, desc);
        if (result == SX_Success) {
            size = desc.fileSize;
            EXPECT_TRUE(sync);
            EXPECT_EQ(desc.deviceID, hook_.DeviceID());
            hook_.Close(desc);
        }
        return result;
    }
};

TEST_F(FileLocationTest, IDsResolveUnderBaseSubPathsAndLanguage) {
    tree_.Write("Audio/English(US)/1234.bnk", "bank!");
    tree_.Write("Audio/Streamed/7.med", "media");
    tree_.Write("Audio/1234.bnk", "no language");
    ASSERT_EQ(hook_.SetBasePath(Wide(tree_.Path("Audio") + "\\").c_str()), SX_Success);
    ASSERT_EQ(hook_.SetAudioSrcPath(L"streamed\\"), SX_Success);
    ASSERT_EQ(StreamMgr::SetCurrentLanguage(L"English(US)"), SX_Success);

    struct Case {
        const char* what;
        uint32_t id;
        uint32_t company, codec;
        bool languageSpecific;
        SXRESULT expected;
        int64_t size;
    };
    // Sizes tell the files apart: 5 is the English(US) bank or the streamed media, 11 the bank
    // shared by all languages; company 1 resolves like company 0, company 2 does not.
    const Case cases[] = {
        {"language-specific bank", 1234, 0, 0, true, SX_Success, 5},
        {"bank for every language", 1234, 0, 0, false, SX_Success, 11},
        {"streamed media", 7, 0, 1, false, SX_Success, 5},
        {"external company", 1234, 1, 0, false, SX_Success, 11},
        {"unknown company", 1234, 2, 0, false, SX_Fail, 0},
        {"missing file", 99, 0, 0, false, SX_FileNotFound, 0},
    };
    for (const Case& c : cases) {
        SxFileSystemFlags flags;
        flags.companyID = c.company;
        flags.codecID = c.codec;
        flags.isLanguageSpecific = c.languageSpecific;
        int64_t size = 0;
        EXPECT_EQ(OpenByID(c.id, flags, size), c.expected) << c.what;
        EXPECT_EQ(size, c.size) << c.what;
    }
    bool sync = true;
    SxFileDesc desc;
    // Opening by ID needs flags; none fails.
    EXPECT_EQ(hook_.Open(1234u, SX_OpenModeRead, nullptr, sync, desc), SX_Fail);  // flags are needed
}

TEST_F(FileLocationTest, NamesResolveUnderTheBasePathOrAsGiven) {
    tree_.Write("Audio/Banks/Init.bnk", "init");
    tree_.Write("Audio/French/Voice.bnk", "voix");
    tree_.Write("Elsewhere/raw.bin", "raw");
    ASSERT_EQ(hook_.SetBasePath(Wide(tree_.Path("Audio/")).c_str()), SX_Success);
    ASSERT_EQ(hook_.SetBankPath(L"Banks/"), SX_Success);
    bool sync = true;
    SxFileDesc desc;
    SxFileSystemFlags bank;
    // The bank path is added under the base path, and init.BNK finds Banks/Init.bnk, whose 4 bytes
    // are "init".
    ASSERT_EQ(hook_.Open(L"init.BNK", SX_OpenModeRead, &bank, sync, desc), SX_Success);
    EXPECT_EQ(desc.fileSize, 4);
    hook_.Close(desc);

    // With the bank path cleared, a language-specific bank is looked up in the current language's
    // folder under the base path.
    ASSERT_EQ(hook_.SetBankPath(L""), SX_Success);
    ASSERT_EQ(StreamMgr::SetCurrentLanguage(L"French"), SX_Success);
    bank.isLanguageSpecific = true;
    ASSERT_EQ(hook_.Open(L"Voice.bnk", SX_OpenModeRead, &bank, sync, desc), SX_Success);
    hook_.Close(desc);

    SxFileSystemFlags raw;
    // With the raw-name codec the full path is opened as given, outside the base path.
    raw.codecID = SXCODECID_RAW_NAME;
    const std::wstring full = Wide(tree_.Path("Elsewhere/raw.bin"));
    ASSERT_EQ(hook_.Open(full.c_str(), SX_OpenModeRead, &raw, sync, desc), SX_Success);
    EXPECT_EQ(desc.fileSize, 3);
    hook_.Close(desc);

    // A null name, a 260-character name and open mode 9 are refused, the last as an invalid
    // parameter.
    EXPECT_EQ(hook_.Open(static_cast<const wchar_t*>(nullptr), SX_OpenModeRead, &bank, sync, desc), SX_Fail);
    EXPECT_EQ(hook_.Open(std::wstring(260, L'a').c_str(), SX_OpenModeRead, &bank, sync, desc), SX_Fail);
    EXPECT_EQ(hook_.Open(L"x", static_cast<SxOpenMode>(9), &bank, sync, desc), SX_InvalidParameter);
}

TEST_F(FileLocationTest, PathsThatWouldNotFitAreRefused) {
    ASSERT_EQ(StreamMgr::SetCurrentLanguage(L"English(US)"), SX_Success);
    // 259 minus the language and its separator is the longest base path.
    const std::wstring longest(260 - 1 - 11 - 1, L'a');
    EXPECT_EQ(hook_.SetBasePath(longest.c_str()), SX_Success);
    EXPECT_EQ(hook_.SetBasePath((longest + L"a").c_str()), SX_InvalidParameter);
    SxFileSystemFlags flags;
    flags.isLanguageSpecific = true;
    int64_t size;
    // Even the longest accepted base path leaves no room for the file name, so the open fails.
    EXPECT_EQ(OpenByID(1, flags, size), SX_Fail);  // no room for the file name
}

TEST_F(FileLocationTest, DeferredOpeningLeavesTheDiskAlone) {
    hook_.Term();
    // Initialising with true defers opening, and GetDeviceData then reports 1.
    ASSERT_EQ(hook_.Init(DefaultDevice(), true), SX_Success);
    EXPECT_EQ(hook_.GetDeviceData(), 1u);
    bool sync = false;
    SxFileDesc desc;
    SxFileSystemFlags flags;
    // A deferred open succeeds for a file that does not exist, returning no handle, no size and
    // sync cleared.
    EXPECT_EQ(hook_.Open(555u, SX_OpenModeRead, &flags, sync, desc), SX_Success);  // no such file
    EXPECT_FALSE(sync);
    EXPECT_EQ(desc.fileSize, 0);
    EXPECT_EQ(desc.file, nullptr);
    EXPECT_EQ(desc.deviceID, hook_.DeviceID());
    // The plain-file IO makes a device of either scheduler, and none of another.
    for (const auto& [flags, result] : {std::pair{uint32_t(SX_SCHEDULER_DEFERRED_LINED_UP), SX_Success},
                                        std::pair{0u, SX_Fail}, std::pair{4u, SX_Fail}}) {
        SxDeviceSettings settings = DefaultDevice();
        settings.schedulerTypeFlags = flags;
        sxtest::GatedHook other;
        EXPECT_EQ(other.Init(settings), result) << "scheduler flags " << flags;
        other.Term();
    }
}

}  // namespace

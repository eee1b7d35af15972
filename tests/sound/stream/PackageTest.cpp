/*
 * Packs a folder of loose files into one package file with the package writer, loads it through
 * the package-aware blocking device and reads its files back through the stream manager. The
 * fixture creates the manager first, then starts the device with Audio/ as its base path, and
 * TearDown undoes both in reverse order. Pack writes header then body under Audio/, and
 * LoadPackage takes that name. The tests compare packed and loose reads, check the package search
 * order and language choice, keep an unloaded package alive for an open stream, refuse broken
 * headers, and check the language map of the lookup table directly.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "StreamFixture.h"
#include "core/Logger.h"
#include "sound/stream/package/CSxFilePackageLowLevelIO.h"
#include "sound/stream/manager/CSxStreamMgr.h"
#include "sound/stream/package/SxPackageWriter.h"

namespace {

using namespace SX;
using sxtest::FileBytes;
using sxtest::SameBytes;
using sxtest::Wide;

class PackageTest : public ::testing::Test {
protected:
    // Builds a 1 MB stream manager, then the device with 256 KB of heap IO memory.
    void SetUp() override {
        SxStreamMgrSettings settings;
        settings.memorySize = 1 << 20;
        ASSERT_NE(StreamMgr::Create(settings), nullptr);
        SxDeviceSettings device;
        device.ioMemorySize = 256 * 1024;
        device.poolAttributes = SxMemPool_Heap;
        ASSERT_EQ(io_.Init(device), SX_Success);
        // Both package names and loose files are looked up under Audio/, as the 4321.bnk and 8.med
        // reads show.
        ASSERT_EQ(io_.SetBasePath(Wide(tree_.Path("Audio/")).c_str()), SX_Success);
    }
    void TearDown() override {
        // The device is terminated before the manager it was started on is destroyed.
        io_.Term();
        ISxStreamMgr::m_pStreamMgr->Destroy();
    }
    // Packs Pack/<name> files into Audio/<package> as the packaging tool packs them.
    void Pack(const std::string& package, uint32_t blockSize = 16) {
        std::vector<SxPackageInput> files;
        std::string error;
        // Every file under Pack, including its language subfolders, becomes an input; error holds
        // the reason printed on failure.
        ASSERT_TRUE(CollectPackageFolder(tree_.Path("Pack"), files, error)) << error;
        std::vector<uint8_t> header, body;
        // The header and the body come back separately, and the package file is the header
        // followed directly by the body.
        ASSERT_TRUE(BuildPackage(files, blockSize, header, body, error)) << error;
        tree_.Write("Audio/" + package,
                    std::string(header.begin(), header.end()) + std::string(body.begin(), body.end()));
    }
    std::string ReadStd(ISxStdStream* stream) {
        SxStreamInfo info;
        stream->QueryInfo(info);
        // Whole blocks are asked for; the read stops at the end of the file.
        const uint32_t block = stream->GetBlockSize();
        // Rounds the size up to whole blocks: a 5-byte file with 16-byte blocks asks for 16 bytes.
        std::string bytes((size_t(info.size) + block - 1) / block * block, '\0');
        uint32_t size = 0;
        EXPECT_EQ(stream->Read(&bytes[0], uint32_t(bytes.size()), true, 50, 0.0f, size), SX_Success);
        // size holds the bytes actually read, so the padding past the end of the file is dropped.
        bytes.resize(size);
        return bytes;
    }
    std::string ReadBank(uint32_t id, bool languageSpecific = false) {
        SxFileSystemFlags flags;
        flags.isLanguageSpecific = languageSpecific;
        ISxStdStream* stream = nullptr;
        if (ISxStreamMgr::m_pStreamMgr->CreateStd(id, &flags, SX_OpenModeRead, stream, true) != SX_Success)
            return "<none>";
        std::string bytes = ReadStd(stream);
        stream->Destroy();
        return bytes;
    }
    ISxAutoStream* OpenMedia(uint32_t id) {
        SxFileSystemFlags flags;
        flags.codecID = 1;
        SxAutoStmHeuristics heuristics;
        heuristics.throughput = 100.0f;
        ISxAutoStream* stream = nullptr;
        // EXPECT rather than ASSERT, since gtest's ASSERT can only be used in functions returning
        // void; on failure the caller gets null.
        EXPECT_EQ(ISxStreamMgr::m_pStreamMgr->CreateAuto(id, &flags, heuristics, nullptr, stream, false), SX_Success);
        return stream;
    }

    qvtest::TempTree tree_;
    sxtest::TestMemory memory_;
    CSxFilePackageLowLevelIOBlocking io_;
};

// Starts the stream and takes buffers, waiting for each, until the result is no longer
// SX_DataReady. A final call may still carry bytes, so they are appended before the result is
// checked, and only non-empty buffers are returned.
std::string ReadAuto(ISxAutoStream* stream) {
    std::string got;
    EXPECT_EQ(stream->Start(), SX_Success);
    for (;;) {
        void* data = nullptr;
        uint32_t size = 0;
        SXRESULT result = stream->NextBuffer(data, size, true);
        got.append(static_cast<char*>(data), size);
        if (size) stream->ReturnBuffer();
        if (result != SX_DataReady) return got;
    }
}

TEST_F(PackageTest, FilesReadThroughAPackageEqualTheLooseFiles) {
    const std::string bank = FileBytes(50000, 1), media = FileBytes(300000, 2);
    tree_.Write("Pack/1234.bnk", bank);
    tree_.Write("Pack/7.med", media);
    Pack("game.sxpk", 2048);
    // The same files loose, under other IDs.
    tree_.Write("Audio/4321.bnk", bank);
    tree_.Write("Audio/8.med", media);
    uint32_t id = 0;
    ASSERT_EQ(io_.LoadPackage(L"game.sxpk", id), SX_Success);
    // A package's ID is the 32-bit name ID of its file name.
    EXPECT_EQ(id, StreamMgr::NameID32(L"game.sxpk"));

    EXPECT_TRUE(SameBytes(ReadBank(1234), bank));
    // Bank 4321 is in no package, so the device falls back to the loose file.
    EXPECT_TRUE(SameBytes(ReadBank(4321), bank));
    ISxAutoStream* packed = OpenMedia(7);
    ISxAutoStream* loose = OpenMedia(8);
    ASSERT_TRUE(packed && loose);
    EXPECT_EQ(packed->GetBlockSize(), 2048u);
    EXPECT_TRUE(SameBytes(ReadAuto(packed), media));
    EXPECT_TRUE(SameBytes(ReadAuto(loose), media));
    packed->Destroy();
    loose->Destroy();
}

TEST_F(PackageTest, LanguagesNamesAndOrderOfPackages) {
    tree_.Write("Pack/English(US)/55.bnk", "hello");
    tree_.Write("Pack/French(France)/55.bnk", "bonjour");
    tree_.Write("Pack/Music.bnk", "music!");
    tree_.Write("Pack/Readme.txt", "external");
    tree_.Write("Pack/9.bnk", "first");
    Pack("a.sxpk");
    // Clearing Pack means b.sxpk holds only the second 9.bnk and the Spanish bank.
    std::filesystem::remove_all(tree_.Path("Pack"));
    tree_.Write("Pack/9.bnk", "second");
    tree_.Write("Pack/Spanish/1.bnk", "uno");
    Pack("b.sxpk");

    ASSERT_EQ(StreamMgr::SetCurrentLanguage(L"French(France)"), SX_Success);
    uint32_t a = 0, b = 0;
    ASSERT_EQ(io_.LoadPackage(L"a.sxpk", a), SX_Success);
    // A one-language package loads even when it lacks the current language.
    ASSERT_EQ(io_.LoadPackage(L"b.sxpk", b), SX_Success);
    // Both packages hold bank 9; b was loaded after a.
    EXPECT_EQ(ReadBank(9), "second");  // the last loaded is searched first
    EXPECT_EQ(ReadBank(55, true), "bonjour");
    // The language is matched regardless of case: "ENGLISH(us)" finds English(US).
    ASSERT_EQ(StreamMgr::SetCurrentLanguage(L"ENGLISH(us)"), SX_Success);
    EXPECT_EQ(ReadBank(55, true), "hello");
    // Bank 55 exists only in language folders, so a request without the language flag finds
    // nothing.
    EXPECT_EQ(ReadBank(55, false), "<none>");

    SxFileSystemFlags flags;  // a bank by name: its ID without the extension
    ISxStdStream* stream = nullptr;
    ASSERT_EQ(ISxStreamMgr::m_pStreamMgr->CreateStd(L"Music.bnk", &flags, SX_OpenModeRead, stream, true), SX_Success);
    EXPECT_EQ(ReadStd(stream), "music!");
    stream->Destroy();
    // With the external company ID the name is kept whole, extension included, and its case does
    // not matter.
    flags.companyID = SXCOMPANYID_EXTERNAL;
    ASSERT_EQ(ISxStreamMgr::m_pStreamMgr->CreateStd(L"readme.TXT", &flags, SX_OpenModeRead, stream, true), SX_Success);
    EXPECT_EQ(ReadStd(stream), "external");
    stream->Destroy();

    EXPECT_EQ(io_.UnloadPackage(b), SX_Success);
    // A second unload of the same ID fails.
    EXPECT_EQ(io_.UnloadPackage(b), SX_Fail);
    EXPECT_EQ(ReadBank(9), "first");
    ASSERT_EQ(StreamMgr::SetCurrentLanguage(L"German"), SX_Success);
    uint32_t again = 0;
    // a.sxpk has no German, yet the package is added, so a is loaded twice alongside nothing else:
    // two packages.
    EXPECT_EQ(io_.LoadPackage(L"a.sxpk", again), SX_LanguageNotLoaded);  // loaded all the same
    EXPECT_EQ(io_.NumPackages(), 2u);
}

TEST_F(PackageTest, AnUnloadedPackageLivesUntilItsStreamsClose) {
    const std::string media = FileBytes(200000, 3);
    tree_.Write("Pack/7.med", media);
    Pack("game.sxpk");
    uint32_t id = 0;
    ASSERT_EQ(io_.LoadPackage(L"game.sxpk", id), SX_Success);
    ISxAutoStream* stream = OpenMedia(7);
    ASSERT_TRUE(stream);
    // Unloaded while the media stream is still open.
    ASSERT_EQ(io_.UnloadPackage(id), SX_Success);
    EXPECT_EQ(io_.NumPackages(), 0u);
    EXPECT_TRUE(SameBytes(ReadAuto(stream), media));  // read from the package's file still
    stream->Destroy();
    // Once its last stream is gone, nothing in the package can be opened.
    EXPECT_EQ(ReadBank(7), "<none>");
}

// A package with banks 1 and 2 (block size 16, no languages): the fixed header, then the bank
// table at 28: count, then entries of {ID, block size, size, start block, language}.
struct Mutation {
    const char* what;
    void (*apply)(std::string& bytes);
};

// Writes value in the host's byte order at byte at; bytes must hold at least at + 4.
void SetU32(std::string& bytes, size_t at, uint32_t value) { std::memcpy(&bytes[at], &value, 4); }

TEST_F(PackageTest, MalformedPackagesAreRefusedWithNothingOpened) {
    tree_.Write("Pack/1.bnk", "one");
    tree_.Write("Pack/2.bnk", "two");
    Pack("good.sxpk");
    const std::string good = tree_.Read("Audio/good.sxpk");
    // The magic is checked so that the fixed offsets the mutations use apply.
    ASSERT_EQ(good.substr(0, 4), "SXPK");
    const Mutation cases[] = {
        {"header cut short", [](std::string& b) { b.resize(40); }},
        {"shorter than 8 bytes", [](std::string& b) { b.resize(6); }},
        {"not a package", [](std::string& b) { b[0] = 'X'; }},
        {"header size 0", [](std::string& b) { SetU32(b, 4, 0); }},
        {"header larger than the file", [](std::string& b) { SetU32(b, 4, 0xFFFFFFF0u); }},
        {"version 0", [](std::string& b) { SetU32(b, 8, 0); }},
        {"sections larger than the header", [](std::string& b) { SetU32(b, 20, 64); }},
        {"section sizes that overflow",
         [](std::string& b) {
             // In 32 bits 0xFFFFFFFF + 0x10 wraps to 0xF, which would look small enough.
             SetU32(b, 12, 0xFFFFFFFFu);
             SetU32(b, 20, 0x10u);
         }},
        {"count that overflows the table", [](std::string& b) { SetU32(b, 28, 0x40000001u); }},
        {"entry past the file", [](std::string& b) { SetU32(b, 40, 1u << 20); }},
        {"start block past the file", [](std::string& b) { SetU32(b, 44, 0xFFFFFFFFu); }},
        {"block size 0", [](std::string& b) { SetU32(b, 56, 0); }},
        {"unsorted table",
         [](std::string& b) {
             // The entry IDs now read 2 then 1.
             SetU32(b, 32, 2);
             SetU32(b, 52, 1);
         }},
        {"duplicate entry", [](std::string& b) { SetU32(b, 52, 1); }},
    };
    Debug::GlobalLogger logger;
    for (const Mutation& c : cases) {
        // Each case starts from an unmodified copy, so only one field is wrong at a time.
        std::string bytes = good;
        c.apply(bytes);
        tree_.Write("Audio/bad.sxpk", bytes);
        qvtest::StderrCapture log;
        uint32_t id = 0;
        EXPECT_EQ(io_.LoadPackage(L"bad.sxpk", id), SX_Fail) << c.what;
        EXPECT_NE(log.Text().find("bad.sxpk refused"), std::string::npos) << c.what;
        EXPECT_EQ(io_.NumPackages(), 0u) << c.what;
        // Bank 1 is in the good table, so finding nothing shows no part of the refused table was
        // listed.
        EXPECT_EQ(ReadBank(1), "<none>") << c.what;  // nothing was listed
    }
    uint32_t id = 0;
    EXPECT_EQ(io_.LoadPackage(L"missing.sxpk", id), SX_FileNotFound);
    // After every refusal the good package still loads.
    ASSERT_EQ(io_.LoadPackage(L"good.sxpk", id), SX_Success);
    EXPECT_EQ(ReadBank(2), "two");
}

TEST(PackageLanguageMap, NamesMustEndInsideTheMapAndBeSorted) {
    // Header: fixed part, then a language map of two entries and their names.
    auto build = [](const std::u16string& first, const std::u16string& second) {
        // The count, then two entries of {name offset, language ID}, with offsets counted from the
        // start of the map.
        std::string map(4 + 16, '\0');
        SetU32(map, 0, 2);
        std::string names;
        for (const std::u16string* name : {&first, &second}) {
            // Names follow the 20 bytes of entries. "english" is 7 units plus a terminator, 16
            // bytes, so "french" starts at 36. The map is 20 + 16 + 14 = 50 bytes, padded to 52.
            SetU32(map, 4 + (name == &first ? 0 : 8), uint32_t(20 + names.size()));
            SetU32(map, 8 + (name == &first ? 0 : 8), name == &first ? 1 : 2);
            for (char16_t unit : *name) names.append(reinterpret_cast<const char*>(&unit), 2);
            names.append(2, '\0');
        }
        map += names;
        while (map.size() % 4) map += '\0';
        std::string header = "SXPK" + std::string(24, '\0');
        // The stored size is the header size less its first 8 bytes: 28 + map in all, 20 + map
        // stored.
        SetU32(header, 4, uint32_t(20 + map.size()));
        SetU32(header, 8, 1);
        SetU32(header, 12, uint32_t(map.size()));
        return header + map;
    };
    CSxFilePackageLUT lut;
    std::string error;
    std::string good = build(u"english", u"french");
    ASSERT_TRUE(lut.Setup(reinterpret_cast<const uint8_t*>(good.data()), good.size(), good.size(), error)) << error;
    uint16_t id = 0;
    EXPECT_TRUE(lut.LanguageID(u"french", id));
    EXPECT_EQ(id, 2);
    EXPECT_FALSE(lut.LanguageID(u"german", id));
    // "English" finds "english" regardless of case.
    EXPECT_TRUE(lut.SetCurrentLanguage(L"English"));
    EXPECT_EQ(lut.CurrentLanguageID(), 1);

    // Names out of order are refused.
    std::string unsorted = build(u"french", u"english");
    EXPECT_FALSE(lut.Setup(reinterpret_cast<const uint8_t*>(unsorted.data()), unsorted.size(), unsorted.size(), error));
    EXPECT_NE(error.find("not sorted"), std::string::npos);
    std::string unended = good;
    // Map offset 12 is the second entry's name offset. Pointing it far outside the map leaves the
    // name with no terminator inside the map.
    SetU32(unended, 28 + 12, 0xFFFFFFF0u);  // the second name's offset
    EXPECT_FALSE(lut.Setup(reinterpret_cast<const uint8_t*>(unended.data()), unended.size(), unended.size(), error));
    EXPECT_NE(error.find("not ended"), std::string::npos);
}

}  // namespace

// Media files through the bank thread: a whole file kept as one media item's bytes, its
// references counted by loads and unloads, and a replacement that leaves the bytes a playing
// source still reads in place until the media goes.
#include <gtest/gtest.h>

#include <cstdint>
#include <fstream>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "platform/os/Threads.h"
#include "sound/engine/CSxEngine.h"
#include "sound/engine/bank/SxBankCalls.h"
#include "support/TempTree.h"
#include "tests/sound/engine/SxBankFixture.h"

using namespace SX;

namespace {

void WriteFile(const qvtest::TempTree& tree, const std::string& name, const std::string& bytes) {
    std::ofstream(tree.Path(name), std::ios::binary).write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

class MediaFiles : public sxtest::BankEngine {
protected:
    void SetUp() override {
        BankEngine::SetUp();
        WriteFile(tree, "first.wem", std::string(100, 'a'));
        WriteFile(tree, "second.wem", std::string(37, 'b'));
        WriteFile(tree, "empty.wem", "");
        SxSetBankFolder(tree.Root());
    }
    void TearDown() override {
        SxSetBankFolder("");
        BankEngine::TearDown();
    }
    // The media's bytes as a source gets them now; empty when the table has none. A media
    // file's bytes start on a 16-byte boundary.
    static std::string Bytes(SxUniqueID media, bool fromFile = true) {
        SxMediaRef ref;
        if (!SxEngine().BankMgr().GetMedia(media, ref)) return "";
        if (fromFile) {
            EXPECT_EQ(reinterpret_cast<uintptr_t>(ref.data) % 16, 0u) << "sources read from a 16-byte boundary";
        }
        std::string bytes(reinterpret_cast<const char*>(ref.data), ref.size);
        SxEngine().BankMgr().ReleaseMedia(media, ref);
        return bytes;
    }
    qvtest::TempTree tree;
};

TEST_F(MediaFiles, LoadsAndUnloadsCountReferencesAndBadFilesLeaveNoMedia) {
    namespace se = SoundEngine;
    struct Step {
        const char* label;
        SXRESULT result;
        std::string bytes;  // of media 7 afterwards
    };
    const std::vector<std::pair<std::function<SXRESULT()>, Step>> steps = {
        {[] { return se::UnloadMediaFile(7); }, {"unload of media never loaded", SX_IDNotFound, ""}},
        {[] { return se::LoadMediaFile(7, "missing.wem"); }, {"a missing file", SX_FileNotFound, ""}},
        {[] { return se::LoadMediaFile(7, "empty.wem"); }, {"an empty file", SX_InvalidFile, ""}},
        {[] { return se::LoadMediaFile(7, ""); }, {"an empty name", SX_InvalidParameter, ""}},
        {[] { return se::LoadMediaFile(7, nullptr); }, {"no name", SX_InvalidParameter, ""}},
        {[] { return se::LoadMediaFile(7, "first.wem"); }, {"loaded", SX_Success, std::string(100, 'a')}},
        // A second load only counts: the bytes are not read again, whatever file it names.
        {[] { return se::LoadMediaFile(7, "second.wem"); }, {"loaded again", SX_Success, std::string(100, 'a')}},
        {[] { return se::UnloadMediaFile(7); }, {"one reference left", SX_Fail, std::string(100, 'a')}},
        {[] { return se::UnloadMediaFile(7); }, {"the last reference", SX_Success, ""}},
        {[] { return se::UnloadMediaFile(7); }, {"gone", SX_IDNotFound, ""}},
    };
    for (const auto& [call, step] : steps) {
        SCOPED_TRACE(step.label);
        EXPECT_EQ(call(), step.result);
        EXPECT_EQ(Bytes(7), step.bytes);
    }
}

TEST_F(MediaFiles, AReplacementIsPlayedFromWhileTheOldBytesStayForTheSourceReadingThem) {
    ASSERT_EQ(SoundEngine::LoadMediaFile(9, "first.wem"), SX_Success);
    SxMediaRef playing;
    ASSERT_TRUE(SxEngine().BankMgr().GetMedia(9, playing));
    EXPECT_EQ(SoundEngine::ReplaceMediaFile(9, "second.wem"), SX_Success);
    EXPECT_EQ(Bytes(9), std::string(37, 'b')) << "a source starting now plays the new bytes";
    // The source that started before still reads its bytes whole (freed, this read would be
    // reported by the address sanitizer).
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(playing.data), playing.size), std::string(100, 'a'));
    EXPECT_EQ(SoundEngine::ReplaceMediaFile(9, "missing.wem"), SX_FileNotFound);
    EXPECT_EQ(Bytes(9), std::string(37, 'b')) << "a failed replacement keeps the bytes";
    SxEngine().BankMgr().ReleaseMedia(9, playing);
    EXPECT_EQ(SoundEngine::UnloadMediaFile(9), SX_Success);
    EXPECT_EQ(Bytes(9), "");

    // Media not in the table: a replacement is a load.
    EXPECT_EQ(SoundEngine::ReplaceMediaFile(10, "second.wem"), SX_Success);
    EXPECT_EQ(Bytes(10), std::string(37, 'b'));
    EXPECT_EQ(SoundEngine::UnloadMediaFile(10), SX_Success);
}

TEST_F(MediaFiles, AnUnloadDropsOnlyTheReferencesMediaFileLoadsTook) {
    // Media 310 lives in a loaded bank's data: the bank's reference is not a media file's to drop.
    const sxtest::AlignedBank bank(bankwriter::WriteBank(sxtest::PlayableBank(77)));
    SxBankID bankID = 0;
    ASSERT_EQ(SoundEngine::LoadBank(bank.Data(), bank.Size(), bankID), SX_Success);
    const std::string bankBytes(100, '\x0a');
    ASSERT_EQ(Bytes(310, false), bankBytes);
    struct Step {
        const char* label;
        std::function<SXRESULT()> call;
        SXRESULT result;
    };
    const Step steps[] = {
        {"an unload of media only the bank holds", [] { return SoundEngine::UnloadMediaFile(310); }, SX_IDNotFound},
        {"a load beside the bank counts", [] { return SoundEngine::LoadMediaFile(310, "first.wem"); }, SX_Success},
        {"its unload leaves the bank's", [] { return SoundEngine::UnloadMediaFile(310); }, SX_Fail},
        {"one unload more", [] { return SoundEngine::UnloadMediaFile(310); }, SX_IDNotFound},
    };
    for (const Step& step : steps) {
        SCOPED_TRACE(step.label);
        EXPECT_EQ(step.call(), step.result);
        EXPECT_EQ(Bytes(310, false), bankBytes) << "the bank's media stay playable";
    }
    ASSERT_EQ(SoundEngine::UnloadBank(bankID), SX_Success);
    EXPECT_EQ(Bytes(310, false), "") << "the bank's unload lets its media go";
}

TEST_F(MediaFiles, TheFormsWithACallbackReportTheResultFromTheBankThread) {
    struct Reply {
        SXRESULT result = SX_Fail;
        platform::Event done{false, false};
    };
    const auto reply = [](SxBankID, SXRESULT result, SxMemPoolId, void* cookie) {
        auto* r = static_cast<Reply*>(cookie);
        r->result = result;
        r->done.Set();
    };
    struct Case {
        const char* label;
        std::function<SXRESULT(Reply&)> call;
        SXRESULT result;
    } cases[] = {
        {"load", [&](Reply& r) { return SoundEngine::LoadMediaFile(4, "first.wem", reply, &r); }, SX_Success},
        {"replace", [&](Reply& r) { return SoundEngine::ReplaceMediaFile(4, "second.wem", reply, &r); }, SX_Success},
        {"unload", [&](Reply& r) { return SoundEngine::UnloadMediaFile(4, reply, &r); }, SX_Success},
        {"load of a missing file", [&](Reply& r) { return SoundEngine::LoadMediaFile(4, "none.wem", reply, &r); },
         SX_FileNotFound},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        Reply r;
        ASSERT_EQ(c.call(r), SX_Success) << "queued";
        r.done.Wait();
        EXPECT_EQ(r.result, c.result);
    }
    EXPECT_EQ(Bytes(4), "");
}

}  // namespace

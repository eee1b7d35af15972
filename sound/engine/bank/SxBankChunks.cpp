// The bank file: chunks of {u32 tag, u32 body size, body}, "BKHD" first. Every count and size
// read from a bank is checked against the bytes there are before anything is made for it, and
// a chunk's settings are read whole before any of them is applied.
#include <cstring>
#include <new>
#include <string>
#include <utility>
#include <vector>

#include "core/Logger.h"
#include "sound/engine/bank/CSxBankMgr.h"
#include "sound/engine/bank/SxBankSource.h"
#include "sound/engine/base/SxAudioThread.h"
#include "sound/engine/base/SxEngineLimits.h"
#include "sound/engine/base/SxManagers.h"
#include "sound/engine/base/SxReadCursor.h"
#include "sound/engine/curves/CSxConversionTable.h"
#include "sound/engine/environments/CSxEnvironmentsMgr.h"
#include "sound/engine/memory/SxMemoryMgr.h"
#include "sound/engine/records/SxHircReader.h"
#include "sound/engine/rtpc/CSxRTPCMgr.h"
#include "sound/engine/states/CSxStateMgr.h"

namespace SX {

namespace {

// Packs four characters as a little-endian word, first character lowest, so a tag equals U32At
// over the same four bytes as they lie in the file.
constexpr uint32_t Tag(const char (&name)[5]) {
    return uint32_t(uint8_t(name[0])) | uint32_t(uint8_t(name[1])) << 8 | uint32_t(uint8_t(name[2])) << 16 |
           uint32_t(uint8_t(name[3])) << 24;
}
constexpr uint32_t kBKHD = Tag("BKHD"), kSTMG = Tag("STMG"), kDATA = Tag("DATA"), kHIRC = Tag("HIRC"),
                   kSTID = Tag("STID"), kENVS = Tag("ENVS"), kDIDX = Tag("DIDX");
// Each curve point is 12 bytes (f32 x, f32 y, u32 shape), and so is each switch point (f32 x, u32
// switchID, u32 shape).
constexpr uint32_t kPointSize = 12;
constexpr uint32_t kBankSettingsLevel = 2;

// Reads a little-endian u32 byte by byte, so the pointer needs no alignment and the result does
// not depend on the host's byte order.
uint32_t U32At(const uint8_t* p) {
    return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24;
}

// A chunk body: where it lies in a bank held in memory, else read into the default pool.
class ChunkBody {
public:
    // Only m_owned is freed: a body handed out in place belongs to the source.
    ~ChunkBody() { MemoryMgr::Free(g_DefaultPoolId, m_owned); }
    // Fetch tries the source's in-place bytes first and falls back to a copy. A zero size leaves
    // Data null with Size 0. After a short read, m_data stays null and the copy is released by the
    // destructor.
    SXRESULT Fetch(ISxBankSource& source, uint32_t size) {
        m_size = size;
        if (size == 0) return SX_Success;
        m_data = source.InPlace(size);
        if (m_data) return SX_Success;
        m_owned = static_cast<uint8_t*>(MemoryMgr::Malloc(g_DefaultPoolId, size));
        if (!m_owned) return SX_InsufficientMemory;
        uint32_t read = 0;
        if (source.Read(m_owned, size, read) != SX_Success || read != size) return SX_InvalidFile;
        m_data = m_owned;
        return SX_Success;
    }
    const uint8_t* Data() const { return m_data; }
    uint32_t Size() const { return m_size; }

private:
    const uint8_t* m_data = nullptr;
    uint8_t* m_owned = nullptr;
    uint32_t m_size = 0;
};

// The room check comes before the resize, so a huge count read from a damaged bank fails without
// allocating. For example, a count of 3 needs 36 bytes left.
bool ReadCurve(SxReadCursor& cursor, uint32_t count, std::vector<SxCurvePoint>& points) {
    if (!cursor.HasRoomFor(count, kPointSize)) return false;
    points.resize(count);
    for (SxCurvePoint& point : points)
        if (!cursor.F32(point.x) || !cursor.F32(point.y) || !cursor.U32(point.shape)) return false;
    return true;
}

// Holds a whole settings chunk, so nothing is applied unless every part of it parsed.
struct GlobalSettings {
    float volumeThreshold = 0;
    uint16_t maxVoices = 0;
    struct Transition {
        uint32_t from, to, ms;
    };
    struct StateGroup {
        uint32_t id, defaultMs;
        std::vector<Transition> transitions;
    };
    struct SwitchGroup {
        uint32_t id, parameter;
        std::vector<SxSwitchPoint> points;
    };
    std::vector<StateGroup> stateGroups;
    std::vector<SwitchGroup> switchGroups;
    std::vector<std::pair<uint32_t, float>> defaults;
};

// The layout is f32 threshold, u16 voice count, then three counted lists: state groups, switch
// groups and 8-byte defaults. The 12 in each group check is the size of the group's fixed fields,
// a lower bound that keeps each resize within the bytes there are.
bool ParseGlobalSettings(const uint8_t* body, uint32_t size, GlobalSettings& out) {
    SxReadCursor cursor(body, size);
    uint32_t count;
    if (!cursor.F32(out.volumeThreshold) || !cursor.U16(out.maxVoices) || !cursor.U32(count) ||
        !cursor.HasRoomFor(count, 12))
        return false;
    out.stateGroups.resize(count);
    for (auto& group : out.stateGroups) {
        uint32_t transitions;
        if (!cursor.U32(group.id) || !cursor.U32(group.defaultMs) || !cursor.U32(transitions) ||
            !cursor.HasRoomFor(transitions, 12))
            return false;
        group.transitions.resize(transitions);
        for (auto& t : group.transitions)
            if (!cursor.U32(t.from) || !cursor.U32(t.to) || !cursor.U32(t.ms)) return false;
    }
    if (!cursor.U32(count) || !cursor.HasRoomFor(count, 12)) return false;
    out.switchGroups.resize(count);
    for (auto& group : out.switchGroups) {
        uint32_t points;
        if (!cursor.U32(group.id) || !cursor.U32(group.parameter) || !cursor.U32(points) ||
            !cursor.HasRoomFor(points, kPointSize))
            return false;
        group.points.resize(points);
        for (auto& point : group.points)
            if (!cursor.F32(point.x) || !cursor.U32(point.switchID) || !cursor.U32(point.shape)) return false;
    }
    if (!cursor.U32(count) || !cursor.HasRoomFor(count, 8)) return false;
    out.defaults.resize(count);
    for (auto& value : out.defaults)
        if (!cursor.U32(value.first) || !cursor.F32(value.second)) return false;
    return true;
}

// On a parse failure nothing is applied. On success the threshold and voice limit are set first,
// outside the lock, and the group and default settings are applied after them under it.
SXRESULT ReadGlobalSettings(const uint8_t* body, uint32_t size) {
    GlobalSettings settings;
    if (!ParseGlobalSettings(body, size, settings)) {
        SD_WARNING(Debug::kLogSevere, "bank settings chunk of %u bytes is cut short or counts past its end", size);
        return SX_InvalidFile;
    }
    // Refused values (a threshold out of range, no voices, a setting the game owns) are
    // the settings' own business: the bank reads on.
    SoundEngine::SetVolumeThresholdInternal(settings.volumeThreshold, kBankSettingsLevel);
    SoundEngine::SetMaxNumVoicesLimitInternal(settings.maxVoices, kBankSettingsLevel);
    // The audio frame reads these settings under the global lock.
    platform::Lock lock(g_csMain);
    for (const auto& group : settings.stateGroups) {
        SxStateMgr().AddStateGroup(group.id);
        SxStateMgr().SetStateGroupDefaultTime(group.id, group.defaultMs);
        for (const auto& t : group.transitions) SxStateMgr().AddStateTransition(group.id, t.from, t.to, t.ms, false);
    }
    for (const auto& group : settings.switchGroups)
        SxRTPCMgr().AddSwitchRTPC(group.id, group.parameter, group.points.data(),
                                  static_cast<uint32_t>(group.points.size()));
    for (const auto& value : settings.defaults) SxRTPCMgr().SetDefaultValue(value.first, value.second);
    return SX_Success;
}

// Every curve is read into locals before the lock is taken. A cut-short later curve therefore
// leaves all earlier curves unapplied too.
SXRESULT ReadEnvSettings(const uint8_t* body, uint32_t size) {
    struct Curve {
        bool enabled;
        uint8_t scaling;
        std::vector<SxCurvePoint> points;
    } curves[CSxEnvironmentsMgr::kCurves];
    SxReadCursor cursor(body, size);
    // Each curve is u8 enabled, u8 scaling, u16 point count, then its 12-byte points.
    for (Curve& curve : curves) {
        uint8_t enabled;
        uint16_t count;
        if (!cursor.U8(enabled) || !cursor.U8(curve.scaling) || !cursor.U16(count) ||
            !ReadCurve(cursor, count, curve.points)) {
            SD_WARNING(Debug::kLogSevere, "environment chunk of %u bytes is cut short", size);
            return SX_InvalidFile;
        }
        curve.enabled = enabled != 0;
    }
    platform::Lock lock(g_csMain);
    // Curves come in pairs: the kind changes every two curves and the target alternates within a
    // pair. For example, i = 3 gives kind 1 and target 1.
    for (uint32_t i = 0; i < CSxEnvironmentsMgr::kCurves; ++i) {
        const auto kind = static_cast<SxObsOccCurveKind>(i / 2);
        const auto target = static_cast<SxObsOccCurveTarget>(i % 2);
        SxEnvironmentsMgr().SetObsOccCurve(kind, target, curves[i].scaling, curves[i].points.data(),
                                           static_cast<uint32_t>(curves[i].points.size()));
        SxEnvironmentsMgr().SetCurveEnabled(kind, target, curves[i].enabled);
    }
    return SX_Success;
}

}  // namespace

// Entries are three u32 values, 12 bytes each. A remainder is ignored: 40 bytes give 3 entries and
// 4 unread bytes. An empty body gives no entries, so a null body is never read.
SXRESULT CSxBankMgr::ReadMediaIndex(const uint8_t* body, uint32_t size, CSxLoadedBank& bank) {
    if (bank.m_hasMediaIndex) return SX_Success;  // kept from an earlier preparation
    const uint32_t count = size / 12;
    bank.m_mediaIndex.resize(count);
    for (uint32_t i = 0; i < count; ++i) {
        const uint8_t* entry = body + i * 12;
        bank.m_mediaIndex[i] = {U32At(entry), U32At(entry + 4), U32At(entry + 8)};
    }
    bank.m_hasMediaIndex = true;
    return SX_Success;
}

// The bank's earlier data is freed first. In-place bytes are only pointed at, and m_dataInPlace
// records that.
SXRESULT CSxBankMgr::ReadData(ISxBankSource& source, uint32_t size, CSxLoadedBank& bank) {
    FreeBankData(bank);
    if (size == 0) return SX_Success;
    if (const uint8_t* inPlace = source.InPlace(size)) {
        bank.m_data = inPlace;
        bank.m_dataSize = size;
        bank.m_dataInPlace = true;
        return SX_Success;
    }
    uint8_t* data;
    // A bank with no pool gets one of its own, marked by m_ownPool. If its block cannot be had,
    // the pool is destroyed again so nothing is left half-made.
    if (bank.m_pool == SxInvalidPoolId) {
        // A pool of exactly one block of the chunk's size, destroyed with the bank.
        const SxMemPoolId pool = MemoryMgr::CreatePool(nullptr, size, size, SxMemPool_Heap | SxMemPool_FixedBlocks, 16);
        if (pool == SxInvalidPoolId) return SX_Fail;
        data = static_cast<uint8_t*>(MemoryMgr::GetBlock(pool));
        if (!data) {
            MemoryMgr::DestroyPool(pool);
            return SX_Fail;
        }
        bank.m_pool = pool;
        bank.m_ownPool = true;
    } else {
        data = static_cast<uint8_t*>(MemoryMgr::Malloc(bank.m_pool, size));
        if (!data) return SX_Fail;
    }
    // The block is recorded on the bank before the read, so a failed read still leaves it held by
    // the bank.
    bank.m_data = data;
    bank.m_dataSize = size;
    uint32_t read = 0;
    if (source.Read(data, size, read) != SX_Success || read != size) return SX_InvalidFile;
    return SX_Success;
}

// The chunk is a run of groups: u32 type, u32 count, then entries of u32 ID, u8 length and that
// many name bytes, stored with ".bnk" appended. The bank lock is taken only after the whole chunk
// parsed, so a damaged table adds no names.
SXRESULT CSxBankMgr::ReadStringTable(const uint8_t* body, uint32_t size) {
    SxReadCursor cursor(body, size);
    std::vector<std::pair<SxBankID, std::string>> names;
    while (cursor.Left() > 0) {
        uint32_t type, count;
        // 5 is the size of an entry's fixed part (ID and length), a lower bound on the bytes the
        // count needs.
        if (!cursor.U32(type) || !cursor.U32(count) || !cursor.HasRoomFor(count, 5)) return SX_InvalidFile;
        for (uint32_t i = 0; i < count; ++i) {
            uint32_t id;
            uint8_t length;
            // The length is checked against the bytes left before the name is copied out of the
            // cursor.
            if (!cursor.U32(id) || !cursor.U8(length) || length > cursor.Left()) return SX_InvalidFile;
            names.emplace_back(id, std::string(reinterpret_cast<const char*>(cursor.Data()), length) + ".bnk");
            cursor.Skip(length);
        }
    }
    platform::Lock lock(m_bankLock);
    for (auto& name : names) m_bankNames.emplace(name.first, std::move(name.second));
    return SX_Success;
}

// The size limit is checked before any byte is read.
SXRESULT CSxBankMgr::ReadBank(ISxBankSource& source, CSxLoadedBank& bank, SxBankLoadMode mode) {
    if (source.Remaining() > kLargestBank) {
        SD_WARNING(Debug::kLogSevere, "%s is %llu bytes, larger than any bank (%llu bytes): it is not read",
                   BankLabel(bank.ID()).c_str(), static_cast<unsigned long long>(source.Remaining()),
                   static_cast<unsigned long long>(kLargestBank));
        return SX_InvalidFile;
    }
    // A reader's allocation that fails refuses the bank; it never ends the bank thread.
    try {
        // The vector and string growth in the chunk readers can throw bad_alloc, and this catch
        // turns it into a result code.
        return ReadBankChunks(source, bank, mode);
    } catch (const std::bad_alloc&) {
        SD_WARNING(Debug::kLogSevere, "%s: out of memory while it was read", BankLabel(bank.ID()).c_str());
        return SX_InsufficientMemory;
    }
}

// Each record the reader skipped is logged and remembered in m_skipped under its object ID, with
// this bank's label. A later bank that fails over that missing object can then give the reason in
// its refusal.
SXRESULT CSxBankMgr::ReadHierarchy(const uint8_t* body, uint32_t size, CSxLoadedBank& bank, SXRESULT cut,
                                   std::string& refusal) {
    SxHircChunkNotes notes;
    const SXRESULT result = SxReadHircChunk(body, size, bank.m_objects, bank.ID(), cut, &refusal, &notes);
    const std::string label = BankLabel(bank.ID());
    for (const SxHircChunkNotes::Skipped& skipped : notes.skipped) {
        const std::string record = "hierarchy record " + std::to_string(skipped.index) + " at offset " +
                                   std::to_string(skipped.offset) + " (ID " + std::to_string(skipped.id) +
                                   ") is of type " + std::to_string(skipped.type) + ", which this engine does not read";
        SD_WARNING(Debug::kLogSevere, "%s: %s; skipped", label.c_str(), record.c_str());
        platform::Lock lock(m_bankLock);
        m_skipped[skipped.id] = label + " skipped it: its " + record;
    }
    // An object another bank's damaged record left out is named with that record, the damage.
    if (result != SX_Success && notes.missing.id) {
        platform::Lock lock(m_bankLock);
        auto found = m_skipped.find(notes.missing.id);
        if (found != m_skipped.end()) refusal += "; " + found->second;
    }
    return result;
}

// The bank's earlier refusal is dropped, so m_refusals only ever tells of this read.
SXRESULT CSxBankMgr::ReadBankChunks(ISxBankSource& source, CSxLoadedBank& bank, SxBankLoadMode mode) {
    {
        platform::Lock lock(m_bankLock);
        m_refusals.erase(bank.ID());
    }
    uint8_t header[8];
    uint8_t bkhd[16];
    uint32_t read = 0;
    // The first 8 bytes must be a chunk header tagged BKHD.
    if (source.Read(header, 8, read) != SX_Success || read != 8 || U32At(header) != kBKHD) {
        SD_WARNING(Debug::kLogSevere, "%s does not start with its header chunk", BankLabel(bank.ID()).c_str());
        return SX_InvalidFile;
    }
    const uint32_t headerSize = U32At(header + 4);
    // The header body must hold at least 16 bytes and fit in the source. Only the first 16 are
    // kept and the rest is skipped. Within them, offset 0 is the format version and offset 12 the
    // feedback-bus flag.
    if (headerSize < sizeof bkhd || headerSize > source.Remaining() ||
        source.Read(bkhd, sizeof bkhd, read) != SX_Success || read != sizeof bkhd ||
        !source.Skip(headerSize - sizeof bkhd)) {
        SD_WARNING(Debug::kLogSevere, "%s: header chunk of %u bytes is cut short", BankLabel(bank.ID()).c_str(),
                   headerSize);
        return SX_PartialRead;
    }
    // Kept whatever the version: the node records of this bank are read by it.
    SxSetNodesCarryFeedbackBus(U32At(bkhd + 12) != 0);
    if (U32At(bkhd) != kFormatVersion) {
        SD_WARNING(Debug::kLogSevere, "%s has format version %u; %u is read", BankLabel(bank.ID()).c_str(), U32At(bkhd),
                   kFormatVersion);
        return SX_WrongBankVersion;
    }
    SXRESULT result = SX_Success;
    std::string refusal;
    // The offset counts from the start of the bank and only serves the messages. The loop stops at
    // the end of the source or at the first failed chunk.
    for (uint64_t offset = 8 + uint64_t(headerSize); result == SX_Success;) {
        if (source.Read(header, 8, read) != SX_Success) return SX_InvalidFile;
        // A read of zero bytes is the clean end of the bank; 1 to 7 bytes is a cut-short chunk
        // header.
        if (read == 0) break;
        const uint32_t tag = U32At(header), size = U32At(header + 4);
        // A copied hierarchy record that cannot be read whole is a failed copy.
        const SXRESULT cut = tag == kHIRC && !source.InMemory() ? SX_Fail : SX_InvalidFile;
        if (read < 8 || size > source.Remaining()) {
            SD_WARNING(Debug::kLogSevere, "%s: chunk at offset %llu is cut short", BankLabel(bank.ID()).c_str(),
                       (unsigned long long)offset);
            // A cut-short header is an invalid file. A body longer than what remains takes the
            // value cut: SX_Fail for a hierarchy chunk from a source not in memory, else invalid
            // file.
            return read < 8 ? SX_InvalidFile : cut;
        }
        // Media-only reads DIDX and DATA; structure-only reads DIDX, HIRC, STMG, ENVS and STID;
        // any other mode reads all of these. Tags not listed are skipped.
        const bool structure = mode != SxBankLoad_MediaOnly;
        const bool media = mode != SxBankLoad_StructureOnly;
        // The media index comes with the structure too: a preparation by game sync finds there
        // the bank to read a node's media from.
        const bool wanted = tag == kDIDX                                                   ? true
                            : tag == kDATA                                                 ? media
                            : tag == kHIRC || tag == kSTMG || tag == kENVS || tag == kSTID ? structure
                                                                                           : false;
        if (!wanted) {
            if (!source.Skip(size)) return SX_InvalidFile;
        } else if (tag == kDATA) {
            result = ReadData(source, size, bank);
        } else if (tag == kENVS && size == 0) {
            SD_WARNING(Debug::kLogSevere, "%s: empty environment chunk", BankLabel(bank.ID()).c_str());
            result = SX_Fail;
        } else {
            // The body lives for this chunk only: a copy made by Fetch is freed when the iteration
            // ends.
            ChunkBody body;
            result = body.Fetch(source, size);
            // A failed fetch leaves the loop before the refusal text below is written, so
            // m_refusals gets no entry for it.
            if (result != SX_Success) break;
            if (tag == kDIDX) result = ReadMediaIndex(body.Data(), size, bank);
            if (tag == kSTMG) result = ReadGlobalSettings(body.Data(), size);
            if (tag == kENVS) result = ReadEnvSettings(body.Data(), size);
            if (tag == kSTID) result = ReadStringTable(body.Data(), size);
            if (tag == kHIRC) result = ReadHierarchy(body.Data(), size, bank, cut, refusal);
        }
        // The hierarchy reader may already have written the refusal. Otherwise it names the
        // chunk's offset and the result in words.
        if (result != SX_Success) {
            if (refusal.empty())
                refusal = "its chunk at offset " + std::to_string(offset) + " is not read: " + FailureWords(result);
            SD_WARNING(Debug::kLogSevere, "%s: %s", BankLabel(bank.ID()).c_str(), refusal.c_str());
            platform::Lock lock(m_bankLock);
            m_refusals[bank.ID()] = refusal;
        }
        offset += 8 + uint64_t(size);
    }
    // After a failure, or in structure-only mode, the media are left as they are. A load indexes
    // the media in the bank's data; any other mode copies them out and then frees that data.
    if (result != SX_Success || mode == SxBankLoad_StructureOnly) return result;
    if (mode == SxBankLoad_Load) return IndexMedia(bank);
    result = CopyMedia(bank);
    FreeBankData(bank);
    return result;
}

}  // namespace SX

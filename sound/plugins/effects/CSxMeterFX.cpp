/*
 * Measures each buffer's level in dB without changing its samples, and publishes the reading to a
 * game parameter. Execute takes Level (peak or RMS, clamped to the range), runs Ballistics
 * (attack, a hold kept in eight slots, then release), and posts the result to one shared
 * CSxMeterRTPCWriter. That writer is created by the first meter's Init and counts live meters. It
 * collects posts during the frame; SxMeterWriterFrame merges them, writes them to the RTPC
 * manager, and frees the writer once no meter is left. Init must precede Execute, and Term only
 * lowers the writer's count.
 */
#include "sound/plugins/effects/CSxMeterFX.h"

#include <cmath>

#include "sound/engine/base/SxBehavioralExtensions.h"
#include "sound/engine/base/SxManagers.h"
#include "sound/engine/memory/SxMemoryMgr.h"
#include "sound/engine/plugin/SxParamsBlockReader.h"
#include "sound/engine/plugin/SxPluginDsp.h"
#include "sound/engine/rtpc/CSxRTPCMgr.h"
#include "sound/plugins/effects/SxFxObject.h"

namespace SX {

namespace {
// Times are held to 0..60 s and levels to -200..200 dB; each caller passes its own fallback, which
// is the field's default.
float Time(float seconds, float fallback) { return SxSanitizeParam(seconds, 0.0f, 60.0f, fallback); }
float Db(float db, float fallback) { return SxSanitizeParam(db, -200.0f, 200.0f, fallback); }
}  // namespace

// One for the whole engine: created by the first meter, gone at the first frame after the
// last. Its record and entries come from the default pool, not from a plug-in's allocator.
class CSxMeterRTPCWriter {
public:
    struct Entry {
        uint32_t gameParamID;
        float level;
    };
    // Counts meters between Init and Term; the capacity follows its peak, so every live meter has
    // room for one post per frame.
    uint32_t liveMeters = 0;
    Entry* entries = nullptr;
    uint32_t count = 0;
    uint32_t capacity = 0;

    // Makes room for one value per live meter; when that fails, values beyond the old room
    // are dropped.
    void AddMeter() {
        ++liveMeters;
        if (liveMeters <= capacity) return;
        // Grows to exactly the live count. Only the entries already posted this frame are copied,
        // and the capacity never shrinks.
        void* grown = MemoryMgr::Malloc(g_DefaultPoolId, liveMeters * sizeof(Entry));
        if (!grown) return;
        Entry* old = entries;
        if (old) {
            std::memcpy(grown, old, count * sizeof(Entry));
            MemoryMgr::Free(g_DefaultPoolId, old);
        }
        entries = static_cast<Entry*>(grown);
        capacity = liveMeters;
    }
    void Post(uint32_t gameParamID, float level) {
        // A post beyond the room is dropped.
        if (count < capacity) entries[count++] = Entry{gameParamID, level};
    }
};

namespace {
CSxMeterRTPCWriter* g_pMeterWriter = nullptr;

CSxMeterRTPCWriter* AcquireWriter() {
    // Only the first meter allocates the writer and registers the frame function; later meters
    // share it.
    if (g_pMeterWriter) return g_pMeterWriter;
    void* memory = MemoryMgr::Malloc(g_DefaultPoolId, sizeof(CSxMeterRTPCWriter));
    if (!memory) return nullptr;
    g_pMeterWriter = new (memory) CSxMeterRTPCWriter();
    SxBehavioralExtensions::Add(SxMeterWriterFrame);
    return g_pMeterWriter;
}
}  // namespace

void SxMeterWriterFrame(bool) {
    CSxMeterRTPCWriter* writer = g_pMeterWriter;
    if (!writer) return;
    CSxMeterRTPCWriter::Entry* e = writer->entries;
    // Merges posts for the same game parameter into the first one, keeping the larger level. A
    // duplicate is replaced by the last entry without advancing j. E.g. (7,-10),(3,-20),(7,-5)
    // becomes (7,-5),(3,-20).
    for (uint32_t i = 0; i < writer->count; ++i) {
        for (uint32_t j = i + 1; j < writer->count;) {
            if (e[j].gameParamID != e[i].gameParamID) {
                ++j;
                continue;
            }
            if (e[j].level > e[i].level) e[i].level = e[j].level;
            e[j] = e[--writer->count];  // the entry moved in is looked at in turn
        }
    }
    const SxRTPCTransitionParams now{0, SxCurve_Linear};
    for (uint32_t i = 0; i < writer->count; ++i)
        SxRTPCMgr().SetRTPCInternal(e[i].gameParamID, e[i].level, nullptr, now, SxValueMeaning_Independent);
    // Cleared every frame, so posts never carry over into the next one.
    writer->count = 0;
    // Removal waits until this walk is over: meters that went during the frame only lowered
    // the count.
    if (writer->liveMeters == 0) {
        SxBehavioralExtensions::Remove(SxMeterWriterFrame);
        if (writer->entries) MemoryMgr::Free(g_DefaultPoolId, writer->entries);
        // The pointer is cleared before destruction, so the next meter's Init builds a new writer.
        g_pMeterWriter = nullptr;
        writer->~CSxMeterRTPCWriter();
        MemoryMgr::Free(g_DefaultPoolId, writer);
    }
}

SXRESULT CSxMeterFXParams::SetParam(int16_t paramID, const void* value, uint32_t size) {
    float f = 0.0f;
    uint32_t u = 0;
    // The first switch only reads and type-checks the value, so an unknown ID or a wrong size
    // changes nothing; the second switch applies it.
    switch (paramID) {
        case Meter_Attack:
        case Meter_Release:
        case Meter_MinLevel:
        case Meter_MaxLevel:
        case Meter_Hold:
            if (!SxFxReadValue(value, size, f)) return SX_InvalidParameter;
            break;
        case Meter_Mode:
        case Meter_GameParameter:
            if (!SxFxReadValue(value, size, u)) return SX_InvalidParameter;
            break;
        default:
            return SX_InvalidParameter;
    }
    // An out-of-range or invalid value falls back to the field's default, not to its previous
    // value.
    const SxMeterFXParams defaults;
    switch (paramID) {
        case Meter_Attack:
            attack = Time(f, defaults.attack);
            break;
        case Meter_Release:
            release = Time(f, defaults.release);
            break;
        case Meter_MinLevel:
            minLevel = Db(f, defaults.minLevel);
            break;
        case Meter_MaxLevel:
            maxLevel = Db(f, defaults.maxLevel);
            break;
        case Meter_Hold:
            hold = Time(f, defaults.hold);
            break;
        case Meter_Mode:
            // Any nonzero mode selects RMS and is stored as 1.
            mode = u != 0;
            break;
        case Meter_GameParameter:
            gameParamID = u;
            break;
    }
    return SX_Success;
}

ISxPluginParam* CSxMeterFXParams::Clone(ISxPluginMemAlloc* allocator) {
    CSxMeterFXParams* copy = SxFxNew<CSxMeterFXParams>(allocator);
    // Copies every plain field through the base struct.
    if (copy) static_cast<SxMeterFXParams&>(*copy) = *this;
    return copy;
}

SXRESULT CSxMeterFXParams::Init(ISxPluginMemAlloc*, const void* block, uint32_t size) {
    if (size != 0) return SetParamsBlock(block, size);
    static_cast<SxMeterFXParams&>(*this) = SxMeterFXParams();
    return SX_Success;
}

SXRESULT CSxMeterFXParams::Term(ISxPluginMemAlloc* allocator) { return SxFxDelete(this, allocator); }

SXRESULT CSxMeterFXParams::SetParamsBlock(const void* block, uint32_t size) {
    SxParamsBlockReader reader(block, size, SxMeterFXParamsBlockSize);
    const SxMeterFXParams defaults;
    // The defaults go in first, so a refused block leaves the defaults.
    static_cast<SxMeterFXParams&>(*this) = defaults;
    if (!reader.IsValid()) return reader.Result();
    // Layout: five floats (20 bytes), one mode byte, then the 4-byte game parameter, 25 bytes in
    // all.
    attack = Time(reader.ReadF32(), defaults.attack);
    release = Time(reader.ReadF32(), defaults.release);
    minLevel = Db(reader.ReadF32(), defaults.minLevel);
    maxLevel = Db(reader.ReadF32(), defaults.maxLevel);
    hold = Time(reader.ReadF32(), defaults.hold);
    mode = reader.ReadU8();
    gameParamID = reader.ReadU32();
    return SX_Success;
}

SXRESULT CSxMeterFX::Init(ISxPluginMemAlloc* allocator, ISxEffectPluginContext* context, ISxPluginParam* params,
                          SxAudioFormat& format) {
    params_ = static_cast<CSxMeterFXParams*>(params);
    context_ = context;
    allocator_ = allocator;
    sampleRate_ = format.sampleRate;
    // Reset reads minLevel from params_, which is why params_ is set before it.
    Reset();  // a host need not reset before the first buffer
    writer_ = AcquireWriter();
    // Without the shared writer the meter cannot post, so Init fails.
    if (!writer_) return SX_Fail;
    writer_->AddMeter();
    return SX_Success;
}

SXRESULT CSxMeterFX::Term(ISxPluginMemAlloc* allocator) {
    // Only the count drops; the writer frees itself at its next frame once the count reaches zero.
    if (writer_) --writer_->liveMeters;  // the writer itself goes at its next frame
    writer_ = nullptr;
    return SxFxDelete(this, allocator);
}

SXRESULT CSxMeterFX::Reset() {
    // Every stored level starts at the floor, so the first reading above it counts as a rise.
    const float minimum = params_ ? params_->minLevel : SxMeterFXParams().minLevel;
    holdTimer_ = 0.0f;
    held_ = output_ = minimum;
    for (float& slot : slots_) slot = minimum;
    return SX_Success;
}

SXRESULT CSxMeterFX::GetPluginInfo(SxPluginInfo& info) {
    info.type = SxPluginType_Effect;
    info.inPlace = 1;
    info.reserved = 0;
    return SX_Success;
}

float CSxMeterFX::Level(const SxAudioBuffer& buffer, const SxMeterFXParams& params) const {
    // An empty buffer reads as the floor.
    if (buffer.validFrames == 0) return params.minLevel;
    const uint32_t channels = buffer.Channels();
    float value = 0.0f;
    for (uint32_t c = 0; c < channels; ++c) {
        const float* x = buffer.Channel(c);
        // Peak mode keeps the largest absolute sample over all channels. RMS mode keeps the
        // largest per-channel mean square and takes the square root once, after the loop. E.g. a
        // peak of 0.5 gives 20*log10(0.5), about -6.0 dB.
        if (params.mode == 0) {
            for (uint32_t k = 0; k < buffer.validFrames; ++k) value = std::fmax(value, std::fabs(x[k]));
        } else {
            double sum = 0.0;
            for (uint32_t k = 0; k < buffer.validFrames; ++k) sum += double(x[k]) * x[k];
            value = std::fmax(value, static_cast<float>(sum / buffer.validFrames));
        }
    }
    if (params.mode != 0) value = std::sqrt(value);
    float level = 20.0f * std::log10(value);
    // Silence gives log10(0) = -infinity, which fails this test and becomes the floor.
    if (!(level >= params.minLevel)) level = params.minLevel;  // also silence and not-a-number
    if (level > params.maxLevel) level = params.maxLevel;
    return level;
}

void CSxMeterFX::Ballistics(float level, float dt, const SxMeterFXParams& params) {
    const float minimum = params.minLevel;
    // A rise restarts the hold and clears its slots, and the output climbs 10 dB per attack time.
    // E.g. with attack 0.1 s and a 1024-frame buffer at 48000 Hz (dt about 0.0213 s), it can climb
    // about 2.13 dB per buffer.
    if (level > output_) {
        holdTimer_ = 0.0f;
        for (float& slot : slots_) slot = minimum;
        output_ = params.attack > 0.0f ? std::fmin(level, output_ + 10.0f * dt / params.attack) : level;
        held_ = output_;
        return;
    }
    holdTimer_ += dt;
    // With hold 0 this branch runs on every buffer, so the division in the other branch never sees
    // a zero hold.
    if (holdTimer_ >= params.hold) {
        // The loudest of the reading and the hold slots; a later slot wins a tie, 8 is the reading.
        float best = level;
        uint32_t index = 8;
        for (uint32_t k = 0; k < 8; ++k)
            if (slots_[k] >= best) {
                best = slots_[k];
                index = k;
            }
        // The slots after the winner move to the front, and the timer restarts at (8 - index)/9 of
        // the hold. E.g. hold 0.9 s with slot 2 winning gives 0.6 s, so the next pick comes 0.3 s
        // later; when the reading wins (index 8), the timer restarts at 0.
        holdTimer_ = static_cast<float>(8 - index) * params.hold * (1.0f / 9.0f);
        uint32_t to = 0;
        for (uint32_t from = index + 1; from < 8; ++from) slots_[to++] = slots_[from];
        for (; to < 8; ++to) slots_[to] = minimum;
        held_ = best;
    } else {
        // Picks the slot for this point of the hold as k = round(timer/hold*8). E.g. with hold 0.8
        // s, a timer of 0.3 s gives k = 3 and fills slot 2. Below 1/16 of the hold, k is 0 and no
        // slot is touched.
        const int k = static_cast<int>(holdTimer_ / params.hold * 8.0f + 0.5f);
        if (k >= 1 && k <= 8 && level > slots_[k - 1]) slots_[k - 1] = level;
        if (level > held_) held_ = level;
    }
    // Falls 10 dB per release time, never below the held level.
    output_ = params.release > 0.0f ? std::fmax(held_, output_ - 10.0f * dt / params.release) : held_;
}

void CSxMeterFX::Execute(SxAudioBuffer* buffer) {
    // One copy of the parameters serves the whole buffer.
    const SxMeterFXParams params = *params_;
    // dt counts maxFrames, whether or not all of them are valid.
    const float dt = sampleRate_ ? static_cast<float>(buffer->maxFrames) / static_cast<float>(sampleRate_) : 0.0f;
    Ballistics(Level(*buffer, params), dt, params);
    // A state that is no longer finite starts the meter over at the floor.
    if (!std::isfinite(output_) || !std::isfinite(held_)) Reset();
    // When the input has ended but the reading is still above the floor, the buffer is zero-filled
    // and kept alive so that the reading can release down to the floor.
    if (buffer->state == SX_NoMoreData && output_ > params.minLevel) {
        buffer->ZeroFillToMaxFrames();
        buffer->state = SX_DataReady;
    }
    // Posts only when a game parameter is assigned; 0 means none.
    if (params.gameParamID != 0 && writer_) writer_->Post(params.gameParamID, output_);
}

ISxPlugin* CreateMeterFX(ISxPluginMemAlloc* allocator) { return SxFxNew<CSxMeterFX>(allocator); }
ISxPluginParam* CreateMeterFXParams(ISxPluginMemAlloc* allocator) { return SxFxNew<CSxMeterFXParams>(allocator); }

}  // namespace SX

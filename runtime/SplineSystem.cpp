/*
 * Keeps the running program's splines, each fitted per axis through its points with a duration per
 * leg, and moves each along its path by the core clock. Splines live in a fixed table of slots. A
 * handle holds a slot index, that slot's generation and the table, and freeing a slot bumps its
 * generation so older handles resolve to null. CreateSpline fits the curves, and Link places the
 * spline in a free slot, in splines_ (which owns it) and under its name in names_. Update sets
 * positions from the time since each spline started; LoadSplines and SaveSpline read and rewrite a
 * text file of records checked against the same ranges.
 */
#include "runtime/SplineSystem.h"

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <sstream>
#include <system_error>

#include "core/Assert.h"
#include "core/EngineCore.h"
#include "core/FileUtil.h"
#include "core/Logger.h"
#include "core/NeededData.h"
#include "core/NumberRule.h"
#include "core/Singleton.h"
#include "platform/os/Files.h"
#include "runtime/CurveSampling.h"

namespace SD {
namespace {

bool ReadLine(std::istream& in, std::string& line) {
    // A trailing carriage return is dropped, so files with Windows line ends read the same.
    if (!std::getline(in, line)) return false;
    if (!line.empty() && line.back() == '\r') line.pop_back();
    return true;
}

}  // namespace

double Spline::Parameter(double elapsed) const {
    // With no durations the elapsed time is itself the curve parameter, as for four-point splines.
    if (durations.empty()) return elapsed;
    double accumulated = 0.0;
    for (size_t i = 0; i < durations.size(); ++i) {
        double d = durations[i];
        // A stretch of no duration is passed at once rather than divided by.
        if (d > 0.0 && accumulated + d >= elapsed) return static_cast<double>(i) + (elapsed - accumulated) / d;
        accumulated += d;
    }
    // Past the end of every leg, the parameter stops at the last point, which equals the leg
    // count.
    return static_cast<double>(durations.size());
}

Vec3 Spline::GetPointAtLength(double time) const {
    // Time is held to 0 through totalDuration before it becomes a parameter.
    if (time < 0.0) time = 0.0;
    if (time > totalDuration) time = totalDuration;
    double t = Parameter(time);
    return Vec3(static_cast<float>(EvaluateCurve(x, t)), static_cast<float>(EvaluateCurve(y, t)),
                static_cast<float>(EvaluateCurve(z, t)));
}

void Spline::Restart() {
    finished = false;
    elapsed = 0.0;
    startTime = Core::GetTime();
}

Spline* SplineHandle::Get() const { return table ? table->Resolve(index, generation) : nullptr; }

Spline_System& Spline_System::GetInstance() { return *Singleton<Spline_System>::Get(); }

void Spline_System::DestroyInstance() { Singleton<Spline_System>::Destroy(); }

Spline_System::Spline_System() = default;

Spline_System::~Spline_System() { DestroyAllSplines(); }

void Spline_System::Initialize() {
    // The system outlives a run of the program; a new run starts from the file's splines alone,
    // not beside those of the run before (whose clock and users are gone).
    DestroyAllSplines();
    LoadSplines();
}

Spline* Spline_System::Resolve(uint32_t index, uint32_t generation) const {
    QV_ASSERT(index < kSlotCount, "a spline handle holds the index of a slot of its table");
    const Slot& slot = slots_[index];
    // A freed slot, or one reused since the handle was made (its generation has moved on), gives
    // null.
    return slot.spline && slot.generation == generation ? slot.spline : nullptr;
}

SplineHandle Spline_System::AllocateSlot(Spline* spline) {
    // The search cycles through 1 to 100 once it has left slot 0, so it is bounded by one lap.
    uint32_t tries = 0;
    // The search starts at the cursor, which stays on the slot it last filled.
    while (slots_[cursor_].spline) {
        // More tries than slots means every slot is full; the empty handle, with no table, signals
        // that.
        if (++tries > kSlotCount) return {};
        // The cursor steps 1, 2, … up to kWrap and then back to 1; at cursor_ == kWrap, kWrap %
        // kWrap + 1 gives 1.
        cursor_ = cursor_ % kWrap + 1;
    }
    Slot& slot = slots_[cursor_];
    slot.spline = spline;
    ++usedSlots_;
    return {cursor_, slot.generation, this};
}

SplineHandle Spline_System::Link(std::unique_ptr<Spline> spline, const SharedString& name, SplineHandle* out) {
    SplineHandle handle = AllocateSlot(spline.get());
    if (!handle.table) {
        SD_WARNING(Debug::kLogData, "no free spline slot for \"%s\": all %u are in use", name.c_str(), kSlotCount);
        if (out) *out = {};
        return {};
    }
    spline->handle = handle;
    // Each spline's clock starts when it is linked, so one loaded at start-up begins moving at
    // once.
    spline->startTime = Core::GetTime();
    splines_.push_back(std::move(spline));
    // An unnamed spline is reachable only by its handle. A name already taken is pointed at the
    // new spline, leaving the older one reachable only by its own handle.
    if (name.Length() != 0) names_[name] = handle;
    if (out) *out = handle;
    return handle;
}

SplineHandle Spline_System::CreateSpline(const std::vector<Vec3>& points, const std::vector<double>& durations,
                                         const SharedString& name, SplineHandle* out) {
    // Durations are taken as given, not checked against the point count; totalDuration is their
    // sum.
    if (points.size() < 2 || points.size() > kMaxPoints) {
        SD_WARNING(Debug::kLogData, "spline \"%s\" needs 2 to %zu points, has %zu", name.c_str(), kMaxPoints,
                   points.size());
        if (out) *out = {};
        return {};
    }
    auto spline = std::make_unique<Spline>();
    std::vector<double> xs, ys, zs;
    for (const Vec3& p : points) {
        xs.push_back(p.x);
        ys.push_back(p.y);
        zs.push_back(p.z);
    }
    FitNaturalCubic(xs, spline->x);
    FitNaturalCubic(ys, spline->y);
    FitNaturalCubic(zs, spline->z);
    spline->durations = durations;
    for (double d : durations) spline->totalDuration += d;
    spline->position = points.front();
    return Link(std::move(spline), name, out);
}

SplineHandle Spline_System::CreateFourPointSpline(const Vec3 points[4], const SharedString& name, SplineHandle* out) {
    auto spline = std::make_unique<Spline>();
    FitNaturalCubic4(points[0].x, points[1].x, points[2].x, points[3].x, spline->x);
    FitNaturalCubic4(points[0].y, points[1].y, points[2].y, points[3].y, spline->y);
    FitNaturalCubic4(points[0].z, points[1].z, points[2].z, points[3].z, spline->z);
    // Four-point splines carry no durations, so Parameter uses the clamped time itself, up to
    // kFourPointDuration.
    spline->totalDuration = kFourPointDuration;
    spline->position = points[0];
    return Link(std::move(spline), name, out);
}

Spline* Spline_System::FindSpline(const SharedString& name) const {
    auto it = names_.find(name);
    // names_ keeps the names of destroyed splines; their handles no longer resolve, so the lookup
    // gives null.
    return it == names_.end() ? nullptr : it->second.Get();
}

Spline* Spline_System::StartSpline(const SharedString& name) {
    Spline* spline = FindSpline(name);
    if (spline) spline->Restart();
    return spline;
}

void Spline_System::DestroySpline(const SplineHandle& handle) {
    // A handle from another table, or a stale one, destroys nothing.
    Spline* spline = handle.table == this ? handle.Get() : nullptr;
    if (!spline) return;
    Slot& slot = slots_[handle.index];
    slot.spline = nullptr;
    // Bumping the generation makes every copy of this handle stale before the erase below deletes
    // the spline.
    ++slot.generation;
    --usedSlots_;
    for (auto it = splines_.begin(); it != splines_.end(); ++it) {
        if (it->get() == spline) {
            splines_.erase(it);
            break;
        }
    }
}

void Spline_System::DestroyAllSplines() {
    while (!splines_.empty()) DestroySpline(splines_.front()->handle);
}

Vec3 Spline_System::GetPositionAtTime(const Spline& spline, double time) const { return spline.GetPointAtLength(time); }

Vec3 Spline_System::GetCurvatureAtTime(const Spline& spline, double time) const {
    // This is clamped like GetPointAtLength. The result is the second derivative with respect to
    // the curve parameter, not to time.
    if (time < 0.0) time = 0.0;
    if (time > spline.totalDuration) time = spline.totalDuration;
    double t = spline.Parameter(time);
    return Vec3(static_cast<float>(EvaluateCurveSecondDerivative(spline.x, t)),
                static_cast<float>(EvaluateCurveSecondDerivative(spline.y, t)),
                static_cast<float>(EvaluateCurveSecondDerivative(spline.z, t)));
}

// The frame step is ignored: elapsed is measured on the core clock from each spline's startTime.
void Spline_System::Update(float) {
    for (const std::unique_ptr<Spline>& s : splines_) {
        double elapsed = Core::GetTime() - s->startTime;
        // Written as not-less-than, so a NaN elapsed also ends the spline, and a zero
        // totalDuration finishes at once.
        if (!(elapsed < s->totalDuration)) {
            s->finished = true;
            elapsed = s->totalDuration;
        }
        s->elapsed = elapsed;
        s->position = s->GetPointAtLength(elapsed);
    }
}

bool Spline_System::SaveSpline(const std::vector<Vec3>& points, const std::vector<double>& durations,
                               const std::string& name, const std::string& path) {
    // The file is replaced whole with the splines it held and the new one after them: a write cut
    // short (a full disc, a crash) leaves the file as it was, never a record torn half way.
    std::string text;
    std::error_code ec;
    // Only an existing path is read, symlink or not. A missing file starts from empty text, while
    // a file that cannot be read whole stops the save before anything is written.
    if (std::filesystem::symlink_status(platform::NativePath(path), ec).type() !=
        std::filesystem::file_type::not_found) {
        const std::string unread = ReadFileOfAtMost(path, kLargestFile, text);
        if (!unread.empty()) {
            SD_WARNING(Debug::kLogData, "%s %s: spline \"%s\" is not saved", path.c_str(), unread.c_str(),
                       name.c_str());
            return false;
        }
    }
    // Each number goes through the rule the loader applies, so what is written loads back as it
    // stands: a point beyond the world is held to it, told in the loader's words, before it is
    // written.
    const std::string object = "spline (\"" + name + "\")";
    auto append = [&](double value, const std::string& field, const NumberRange& range) {
        char number[64];
        // The raw value is printed first so CheckNumber can quote it; the second print replaces it
        // with the checked value and a line end.
        std::snprintf(number, sizeof number, "%0.6f", value);
        std::snprintf(number, sizeof number, "%0.6f\n",
                      CheckNumber(value, number, 0.0, range, NumberPlace{path, object, field}).used);
        text += number;
    };
    const NumberRange inWorld = NumberRange::Between(-kWorldBound, kWorldBound);
    // A file whose last line has no end (written by hand) keeps that line apart from the new name.
    if (!text.empty() && text.back() != '\n') text += '\n';
    text += name + "\n" + std::to_string(points.size()) + "\n";
    for (size_t i = 0; i < points.size(); ++i) {
        const float axes[] = {points[i].x, points[i].y, points[i].z};
        for (int a = 0; a < 3; ++a) append(axes[a], "point " + std::to_string(i) + "." + "xyz"[a], inWorld);
    }
    // There is one duration per leg, count − 1 lines in all, and a missing duration is written as
    // 0.
    if (points.size() != 1)
        for (size_t i = 0; i + 1 < points.size(); ++i)
            append(i < durations.size() ? durations[i] : 0.0, "duration " + std::to_string(i),
                   NumberRange::NotNegative());
    if (WriteWholeFile(path, nullptr, 0, text.data(), text.size())) return true;
    SD_WARNING(Debug::kLogData, "writing spline \"%s\" to %s failed", name.c_str(), path.c_str());
    return false;
}

int Spline_System::LoadSplines(const std::string& path) {
    std::string text;
    const std::string why = ReadFileOfAtMost(path, kLargestFile, text);
    if (!why.empty()) {
        SD_WARNING(Debug::kLogData, "%s %s: no splines are loaded, and what follows one stands still", path.c_str(),
                   why.c_str());
        return 0;
    }
    std::istringstream in(text);
    int created = 0;
    std::string name, line;
    int record = 0;
    // An empty name line ends the records, as does the end of the text.
    while (ReadLine(in, name) && !name.empty()) {
        ++record;
        if (!ReadLine(in, line)) {
            SD_WARNING(Debug::kLogData, "%s: spline %d (\"%s\") has no point count", path.c_str(), record,
                       name.c_str());
            break;
        }
        // strtol gives 0 for text that is no number, and the range check below refuses it.
        long count = std::strtol(line.c_str(), nullptr, 10);
        if (count < 2 || count > static_cast<long>(kMaxPoints)) {
            SD_WARNING(Debug::kLogData, "%s: spline %d (\"%s\") has a point count of \"%s\"", path.c_str(), record,
                       name.c_str(), line.c_str());
            // A bad record stops the load; splines created from earlier records stay.
            break;
        }
        std::vector<Vec3> points(static_cast<size_t>(count));
        std::vector<double> durations(static_cast<size_t>(count - 1));
        bool complete = true;
        // A point lies within the world; a leg lasts no time or more. Either read under the number
        // rule: one that is none, infinite or beyond is told and held (a point's axis to 0).
        const std::string object = "spline " + std::to_string(record) + " (\"" + name + "\")";
        auto number = [&](const std::string& field, const NumberRange& range) {
            double value = 0.0;
            // Text that ParseNumberText rejects still gets atof's reading before the range rule is
            // applied.
            if (!ParseNumberText(line, value)) value = std::atof(line.c_str());
            return CheckNumber(value, line, 0.0, range, NumberPlace{path, object, field}).used;
        };
        const NumberRange inWorld = NumberRange::Between(-kWorldBound, kWorldBound);
        for (size_t i = 0; i < points.size() && complete; ++i) {
            float* axes[] = {&points[i].x, &points[i].y, &points[i].z};
            for (int a = 0; a < 3; ++a) {
                if (!(complete = ReadLine(in, line))) break;
                *axes[a] = static_cast<float>(number("point " + std::to_string(i) + "." + "xyz"[a], inWorld));
            }
        }
        for (size_t i = 0; complete && i < durations.size(); ++i) {
            if (!(complete = ReadLine(in, line))) break;
            durations[i] = number("duration " + std::to_string(i), NumberRange::NotNegative());
        }
        if (!complete) {
            SD_WARNING(Debug::kLogData, "%s: spline %d (\"%s\") is cut short", path.c_str(), record, name.c_str());
            break;
        }
        if (CreateSpline(points, durations, SharedString(name))) ++created;
    }
    // record stays 0 only when the first line is empty or the text has no lines.
    if (record == 0) SD_WARNING(Debug::kLogData, "%s holds no splines: what follows one stands still", path.c_str());
    return created;
}

}  // namespace SD

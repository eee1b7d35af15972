/*
 * Holds every note in one function-local static list, made on first use and shared by the three
 * functions below.
 */
#include "core/LostData.h"

namespace SD {
namespace {

std::vector<std::string>& Lost() {
    static std::vector<std::string> lost;
    return lost;
}

}  // namespace

void NoteDataLost(const std::string& what) { Lost().push_back(what); }

const std::vector<std::string>& DataLost() { return Lost(); }

void ForgetDataLost() { Lost().clear(); }

}  // namespace SD

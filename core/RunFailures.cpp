/*
 * Keeps the noted failures in one static pair of lists, losses before unread data. Each note
 * function appends to its own list, and NotedFailure reports only from the first list that holds
 * anything.
 */
#include "core/RunFailures.h"

#include <array>
#include <vector>

namespace SD {
namespace {

struct Notes {
    const char* heading;
    std::vector<std::string> noted;  // in the order noted
};

// The kinds in the order the run's failure names them.
std::array<Notes, 2>& Kinds() {
    static std::array<Notes, 2> kinds{{{"lost: ", {}}, {"needed data could not be read: ", {}}}};
    return kinds;
}

}  // namespace

void NoteDataLost(const std::string& what) { Kinds()[0].noted.push_back(what); }

void NoteNeededDataUnread(const std::string& what) { Kinds()[1].noted.push_back(what); }

std::string NotedFailure() {
    for (const Notes& kind : Kinds()) {
        if (kind.noted.empty()) continue;
        // With two losses and three unread files, this gives "lost: <first> (and 1 more)", and the
        // unread ones go unmentioned.
        const size_t more = kind.noted.size() - 1;
        return kind.heading + kind.noted.front() + (more > 0 ? " (and " + std::to_string(more) + " more)" : "");
    }
    return "";
}

void ForgetNotedFailures() {
    for (Notes& kind : Kinds()) kind.noted.clear();
}

}  // namespace SD

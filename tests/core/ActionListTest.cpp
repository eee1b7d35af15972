/*
 * Tests SD::ActionList by filling lists with logging actions and checking which ones run, and in
 * what order, on each Update or Run. Each action logs "<kind><group>@<frame>" to g_log, and the
 * helper clears the log before every pass. The frame travels in the argument vector, while each
 * action also receives the list and its own group. The tests cover finishing, blocking groups,
 * replacing and popping entries, actions that change the list while it runs, exceptions, and empty
 * lists.
 */
#include <gtest/gtest.h>

#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "core/ActionList.h"
#include "tests/core/CoreProbes.h"

namespace {

using Group = SD::ActionList::GroupIDs::GroupID;
// Lets the tests name groups by raw bit values such as 0x100.
Group G(uint32_t bits) { return static_cast<Group>(bits); }

std::vector<std::string> g_log;

// For example, a "run" action in group 4 on frame 3 logs "run4@3".
void Log(const char* what, int frame, Group group) {
    g_log.push_back(std::string(what) + std::to_string(static_cast<uint32_t>(group)) + "@" + std::to_string(frame));
}
void Plain(int frame, SD::ActionList*, Group group) { Log("run", frame, group); }
void Finishes(int frame, SD::ActionList* list, Group group) {
    Log("finish", frame, group);
    list->Finish();
}
void BlocksTwo(int frame, SD::ActionList* list, Group group) {
    Log("block", frame, group);
    list->Block(2);
}
void BlocksAll(int frame, SD::ActionList* list, Group group) {
    Log("blockall", frame, group);
    list->BlockAll();
}
void Throws(int frame, SD::ActionList*, Group group) {
    Log("throw", frame, group);
    throw std::runtime_error("action failed");
}

// The list and group parameters are not in the argument vector; the list supplies them when it
// calls the action.
SD::ActionList::Action Make(void (*f)(int, SD::ActionList*, Group)) {
    return std::make_shared<MFCore::StaticFunction_3Parameters<void, int, SD::ActionList*, Group>>(f);
}

std::vector<std::string> UpdateList(SD::ActionList& list, int frame) {
    g_log.clear();
    std::vector<MFCore::Any> args{MFCore::Any(frame)};
    list.Update(args);
    EXPECT_EQ(args.size(), 1u);  // the caller's arguments come back as given
    return g_log;
}

TEST(ActionList, FinishBlockAndGroupsAsATable) {
    struct Case {
        const char* what;
        std::vector<std::pair<void (*)(int, SD::ActionList*, Group), uint32_t>> actions;
        std::vector<std::string> first, second;
    };
    // In the block case, group 6 shares bit 2 with group 2, so it is skipped along with the later
    // group-2 action, while group 4 runs. The group-2 action placed before the blocker still runs,
    // and each block lasts only one pass, so frame 2 repeats frame 1.
    const Case cases[] = {
        {"finish is removed, the next still runs", {{Finishes, 1}, {Plain, 2}}, {"finish1@1", "run2@1"}, {"run2@2"}},
        {"block skips later members of the group only",
         {{Plain, 2}, {BlocksTwo, 1}, {Plain, 2}, {Plain, 4}, {Plain, 6}},
         {"run2@1", "block1@1", "run4@1"},
         {"run2@2", "block1@2", "run4@2"}},
        {"block all spares group 0 and bits above the low eight",
         {{BlocksAll, 1}, {Plain, 0}, {Plain, 0x80}, {Plain, 0x100}},
         {"blockall1@1", "run0@1", "run256@1"},
         {"blockall1@2", "run0@2", "run256@2"}},
        {"a finished blocker still blocks",
         {{Finishes, 1}, {BlocksTwo, 8}, {Plain, 2}, {Finishes, 2}, {Plain, 16}},
         {"finish1@1", "block8@1", "run16@1"},
         {"block8@2", "run16@2"}},
    };
    for (const Case& c : cases) {
        SD::ActionList list;
        // Every case builds a fresh list, so no finish or block carries over between cases.
        for (auto& [f, group] : c.actions) list.PushBack(Make(f), G(group));
        EXPECT_EQ(UpdateList(list, 1), c.first) << c.what;
        EXPECT_EQ(UpdateList(list, 2), c.second) << c.what;
    }
}

TEST(ActionList, ReplaceGroupLeavesOneEntryAtTheEnd) {
    SD::ActionList list;
    list.PushBack(Make(Plain), G(4));
    list.PushBack(Make(Plain), G(1));
    list.PushBack(Make(Plain), G(4));
    list.PushFront(Make(Plain), G(4));
    // The list is then [4, 4, 1, 4]. Every group-4 entry goes and one group-4 entry is added at
    // the end, leaving [1, Finishes].
    list.ReplaceGroupBack(Make(Finishes), G(4));
    EXPECT_EQ(list.Size(), 2u);
    EXPECT_EQ(UpdateList(list, 1), (std::vector<std::string>{"run1@1", "finish4@1"}));
    // The single group-1 entry is replaced, and Finishes already removed itself on frame 1, so
    // only one action is left.
    list.ReplaceGroupFront(Make(Plain), G(1));
    EXPECT_EQ(UpdateList(list, 2), (std::vector<std::string>{"run1@2"}));
}

// Same as UpdateList but through Run, and without checking the arguments afterwards.
std::vector<std::string> RunList(SD::ActionList& list, int frame) {
    g_log.clear();
    std::vector<MFCore::Any> args{MFCore::Any(frame)};
    list.Run(args);
    return g_log;
}

void PopsLast(int frame, SD::ActionList* list, Group group) {
    Log("pop", frame, group);
    list->PopBack();
}

TEST(ActionList, GameCodeNamesAndPopBack) {
    SD::ActionList list;
    list.PopBack();  // nothing to drop
    list.Append(Make(Plain), G(4));
    list.Append(Make(Plain), G(1));
    list.Append(Make(Plain), G(4));
    // As with ReplaceGroupBack, both group-4 entries give way to one entry at the end, leaving [1,
    // 4].
    list.Replace(Make(Plain), G(4));
    EXPECT_EQ(RunList(list, 1), (std::vector<std::string>{"run1@1", "run4@1"}));
    list.ReplaceFront(Make(Finishes), G(1));
    EXPECT_EQ(RunList(list, 2), (std::vector<std::string>{"finish1@2", "run4@2"}));
    list.Append(Make(Plain), G(8));
    list.PopBack();
    EXPECT_EQ(RunList(list, 3), (std::vector<std::string>{"run4@3"}));
    // An action may drop the last one, itself included, while the list runs.
    list.Append(Make(PopsLast), G(2));
    // On frame 4 the list is [4, pop2, 16]; PopsLast removes 16 before it can run. On frame 5 it
    // removes itself.
    list.Append(Make(Plain), G(16));
    EXPECT_EQ(RunList(list, 4), (std::vector<std::string>{"run4@4", "pop2@4"}));
    EXPECT_EQ(RunList(list, 5), (std::vector<std::string>{"run4@5", "pop2@5"}));
    EXPECT_EQ(RunList(list, 6), (std::vector<std::string>{"run4@6"}));
    EXPECT_EQ(list.Size(), 1u);
}

void PushesFrontAndFinishes(int frame, SD::ActionList* list, Group group) {
    Log("front", frame, group);
    list->PushFront(Make(Plain), G(16));
    list->Finish();
}
void RemovesOwnGroupAndFinishes(int frame, SD::ActionList* list, Group group) {
    Log("remove", frame, group);
    list->RemoveGroup(group);
    list->Finish();
}

// The running action may move in the list; finishing removes that action, not its old slot.
TEST(ActionList, FinishRemovesTheRunningActionWhereverItMoved) {
    // The action pushed to the front is not reached on frame 1, because it sits before the running
    // action; it first runs on frame 2.
    SD::ActionList list;
    list.PushBack(Make(PushesFrontAndFinishes), G(1));
    list.PushBack(Make(Plain), G(2));
    EXPECT_EQ(UpdateList(list, 1), (std::vector<std::string>{"front1@1", "run2@1"}));
    EXPECT_EQ(UpdateList(list, 2), (std::vector<std::string>{"run16@2", "run2@2"}));

    // RemoveGroup has already taken out the running action, and the Finish that follows removes
    // nothing else, so the group-2 action survives.
    SD::ActionList removing;
    removing.PushBack(Make(RemovesOwnGroupAndFinishes), G(1));
    removing.PushBack(Make(Plain), G(2));
    EXPECT_EQ(UpdateList(removing, 1), (std::vector<std::string>{"remove1@1", "run2@1"}));
    EXPECT_EQ(UpdateList(removing, 2), (std::vector<std::string>{"run2@2"}));
}

// The throw propagates out of Update; the group-4 action never runs, and no entry, the thrower
// included, is removed.
TEST(ActionList, AnExceptionLeavesTheListAsItIs) {
    SD::ActionList list;
    list.PushBack(Make(Plain), G(1));
    list.PushBack(Make(Throws), G(2));
    list.PushBack(Make(Plain), G(4));
    std::vector<MFCore::Any> args{MFCore::Any(3)};
    g_log.clear();
    EXPECT_THROW(list.Update(args), std::runtime_error);
    EXPECT_EQ(g_log, (std::vector<std::string>{"run1@3", "throw2@3"}));
    EXPECT_EQ(list.Size(), 3u);
}

TEST(ActionList, EmptyListsAndActionsWithoutTheListParameters) {
    SD::ActionList list;
    EXPECT_TRUE(UpdateList(list, 1).empty());
    EXPECT_EQ(platform::TestProbe<SD::ActionList>::BlockedGroups(list), 0u);
    // Static, because the lambda must be captureless to pass as a plain function pointer; being
    // static, it is still reachable from inside the lambda.
    static int calls;
    calls = 0;
    // An action taking no parameters still runs on every pass, although the list passes a frame, a
    // list and a group.
    list.PushBack(std::make_shared<MFCore::StaticFunction_0Parameters<void>>([] { ++calls; }), G(1));
    UpdateList(list, 1);
    UpdateList(list, 2);
    EXPECT_EQ(calls, 2);
}

}  // namespace

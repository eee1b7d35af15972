/*
 * Tests the message system singleton: broadcast and per-object handlers, removal (including during
 * a delivery), delayed posts driven by the engine clock, and the order in which due messages come
 * out of its queue. Each test gets a new core, the system instance and a manual clock from the
 * fixture. Handlers append "<name>:<value>" to the shared g_log, so each expectation checks the
 * exact order of deliveries. Tests that need an empty system partway through destroy the instance
 * and get it again. TearDown destroys it once more so no handlers or queued messages carry over to
 * the next test.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "core/EngineCore.h"
#include "core/GamePause.h"
#include "core/MessageSystem.h"
#include "platform/os/Clock.h"
#include "tests/core/CoreProbes.h"

namespace {

using SD::IMessage;
using SD::Message_System;

// Two type ids, so tests can check that a handler of one type never hears the other.
constexpr int kType = 40;
constexpr int kOtherType = 41;

// Carries the int that handlers log. The type defaults to kType, so most sends need only a value.
struct TestMessage : IMessage {
    TestMessage(int v, int type = kType) : IMessage(type), value(v) {}
    int value;
};

// Shared by every handler and cleared in SetUp. Its entries are in delivery order.
std::vector<std::string> g_log;

// A handler that logs "<name>:<value>" and then runs its action, if any.
struct Handler {
    std::string name;
    std::function<void(Handler&, IMessage*)> action;
    void On(IMessage* message) {
        // Assumes each message delivered here is a TestMessage. Handler is only registered on
        // types that tests send as TestMessage.
        g_log.push_back(name + ":" + std::to_string(static_cast<TestMessage*>(message)->value));
        // The action runs after the log entry, so the log shows this handler's own entry before
        // anything its action causes, such as nested sends or registrations.
        if (action) action(*this, message);
    }
};

// A minimal object handle that exposes GetIndex. The same calls also accept plain unsigned indices
// such as 7u.
struct Handle {
    uint32_t index;
    uint32_t GetIndex() const { return index; }
};

class MessageSystemTest : public ::testing::Test {
protected:
    void SetUp() override {
        g_log.clear();
        core_.reset(SD::Core::CreateInstance());
        system_ = Message_System::GetInstance();
    }
    // Destroying the singleton drops every handler and queued message, so the next test starts
    // empty.
    void TearDown() override { Message_System::DestroyInstance(); }

    void Register(Handler& h, int type = kType) { system_->RegisterHandler(type, &h, &Handler::On); }
    void Send(int value, int type = kType) {
        TestMessage message(value, type);
        system_->SendMessage(message);
    }

    // clock_ is declared before scopedClock_, so it is built first and destroyed last, and it
    // outlives the ScopedClock that installs it. Tests advance it to make posted messages fall
    // due.
    platform::ManualClock clock_;
    platform::ScopedClock scopedClock_{clock_};
    std::unique_ptr<SD::Core> core_;
    Message_System* system_ = nullptr;
};

TEST_F(MessageSystemTest, BroadcastAndPerObjectHandlersAreSeparate) {
    Handler global{"global", nullptr}, object{"object", nullptr}, unrelated{"other type", nullptr};
    Register(global);
    Register(unrelated, kOtherType);
    // Registered for object 7 only. The first send shows that it also hears broadcasts of its
    // type.
    system_->RegisterObjectHandler(kType, Handle{7}, &object, &Handler::On);

    Send(1);
    EXPECT_EQ(g_log, (std::vector<std::string>{"global:1", "object:1"}))
        << "registered per object also hears broadcasts";

    // Only the broadcast entry goes. The per-object entry stays, so the send to object 7 logs
    // "object:3". Object 8 has no handler, and the directed sends never reach "global".
    system_->RemoveHandlerOf(kType, &object);
    g_log.clear();
    Send(2);
    TestMessage direct(3);
    system_->SendMessageToObject(Handle{7}, direct);
    system_->SendMessageToObject(8u, direct);
    EXPECT_EQ(g_log, (std::vector<std::string>{"global:2", "object:3"}));

    // Removing the per-object entry takes both the object index and the handler.
    system_->RemoveObjectHandlerOf(kType, 7u, &object);
    g_log.clear();
    system_->SendMessageToObject(7u, direct);
    EXPECT_TRUE(g_log.empty());
}

// Handlers of every kind of method: a plain one, a virtual one overridden (by the class of the
// object at each delivery), and methods of a second base class, whose `this` lies inside the
// object. Each must reach its own object, and removal by the object takes each.
struct Named {
    std::string name = "named";
    virtual ~Named() = default;
    virtual void OnVirtual(IMessage* m) { g_log.push_back(name + ".base:" + std::to_string(Value(m))); }
    static int Value(IMessage* m) { return static_cast<TestMessage*>(m)->value; }
};
struct Second {
    std::string second = "second";
    void OnSecond(IMessage* m) { g_log.push_back(second + ":" + std::to_string(Named::Value(m))); }
    virtual void OnSecondVirtual(IMessage* m) { g_log.push_back(second + ".base:" + std::to_string(Named::Value(m))); }
    virtual ~Second() = default;
};
// Both overrides both virtuals, so a call through either base logs ".both". Second's part lies
// inside the object, not at its start.
struct Both : Named, Second {
    void OnVirtual(IMessage* m) override { g_log.push_back(name + ".both:" + std::to_string(Value(m))); }
    void OnSecondVirtual(IMessage* m) override { g_log.push_back(second + ".both:" + std::to_string(Named::Value(m))); }
    void OnOwn(IMessage* m) { g_log.push_back(name + "+" + second + ":" + std::to_string(Value(m))); }
};

TEST_F(MessageSystemTest, EveryKindOfMethodReachesItsObject) {
    Both both;
    both.name = "n";
    both.second = "s";
    // Each pointer has type Both::*, even for methods declared in Named or Second. The expected
    // text shows which part of the object each call saw: "s:3" means OnSecond read Second's field.
    const struct {
        void (Both::*method)(IMessage*);
        const char* logged;
    } cases[] = {
        {&Both::OnOwn, "n+s:3"},
        {&Both::OnVirtual, "n.both:3"},
        {&Both::OnSecond, "s:3"},
        {&Both::OnSecondVirtual, "s.both:3"},
    };
    for (const auto& c : cases) {
        g_log.clear();
        // The explicit template argument makes the system store a Both method pointer for the Both
        // object.
        system_->RegisterHandler<Both>(kType, &both, c.method);
        Send(3);
        system_->RemoveHandlerOf(kType, &both);
        // Nothing may be logged for 4, which shows that removal by the object matched whatever
        // method was registered.
        Send(4);
        EXPECT_EQ(g_log, (std::vector<std::string>{c.logged}));
    }
    // Through the base class, the override of the object's class is called.
    g_log.clear();
    Named& named = both;
    // Registered through a Named reference with a Named method pointer. The call still dispatches
    // to Both's override.
    system_->RegisterHandler<Named>(kType, &named, &Named::OnVirtual);
    Send(5);
    EXPECT_EQ(g_log, (std::vector<std::string>{"n.both:5"}));
}

TEST_F(MessageSystemTest, RemoveHandlerOfTakesOnlyTheFirstMatch) {
    Handler twice{"twice", nullptr};
    Register(twice);
    Register(twice);
    // Two equal registrations and one removal leave one, so the message is still delivered once.
    system_->RemoveHandlerOf(kType, &twice);
    Send(1);
    EXPECT_EQ(g_log, (std::vector<std::string>{"twice:1"}));
}

TEST_F(MessageSystemTest, WindHandlersOfAComponentGoFromBothListsAndNothingElseDoes) {
    constexpr int kWind = SD::MessageIds::WindMessage;
    Handler leaving{"leaving", nullptr}, staying{"staying", nullptr}, never{"never", nullptr};
    system_->RegisterObjectHandler(kWind, Handle{4}, &leaving, &Handler::On);
    system_->RegisterObjectHandler(kWind, Handle{4}, &leaving, &Handler::On);
    system_->RegisterObjectHandler(kWind, Handle{4}, &staying, &Handler::On);
    Register(leaving);  // another type: not the wind's
    // leaving and staying are subscribed, but never is not, and nothing is registered for handle
    // 9. Both removals must change nothing.
    system_->RemoveHandlersOf28(Handle{4}, &never);
    system_->RemoveHandlersOf28(Handle{9}, &never);
    Send(1, kWind);
    // Both registrations of leaving and the one of staying hear the broadcast wind, because
    // per-object handlers also hear broadcasts.
    EXPECT_EQ(g_log, (std::vector<std::string>{"leaving:1", "leaving:1", "staying:1"}))
        << "never subscribed: no change";

    // Takes both wind registrations of leaving, from the broadcast and per-object lists. Its kType
    // handler stays, as "leaving:4" shows, and so does staying.
    system_->RemoveHandlersOf28(Handle{4}, &leaving);
    g_log.clear();
    Send(2, kWind);
    TestMessage direct(3, kWind);
    system_->SendMessageToObject(Handle{4}, direct);
    Send(4);
    EXPECT_EQ(g_log, (std::vector<std::string>{"staying:2", "staying:3", "leaving:4"}));

    // Removed while the wind is being delivered: the handler after the remover is not called.
    Handler remover{"remover", [this, &staying](Handler&, IMessage*) { system_->RemoveHandlersOf28(4u, &staying); }};
    system_->RegisterObjectHandler(kWind, Handle{5}, &remover, &Handler::On);
    system_->RegisterObjectHandler(kWind, Handle{5}, &staying, &Handler::On);
    g_log.clear();
    Send(5, kWind);
    Send(6, kWind);
    EXPECT_EQ(g_log, (std::vector<std::string>{"staying:5", "remover:5", "remover:6"}));
}

// Handlers that change the system while a message is being delivered.
TEST_F(MessageSystemTest, HandlersMayChangeTheSystemDuringDelivery) {
    // setup registers handlers into a new system. first and second are the logs expected from
    // Send(1) and then Send(2).
    struct Case {
        const char* what;
        std::function<void(Message_System*, std::vector<std::unique_ptr<Handler>>&)> setup;
        std::vector<std::string> first, second;
    };
    // Handlers live in unique_ptrs, so their addresses stay fixed while the vector grows. The
    // system keeps pointers to them.
    auto make = [](std::vector<std::unique_ptr<Handler>>& hs, const char* name) -> Handler& {
        hs.push_back(std::make_unique<Handler>(Handler{name, nullptr}));
        return *hs.back();
    };
    const Case cases[] = {
        {"removes itself",
         [&](Message_System* s, auto& hs) {
             Handler& a = make(hs, "a");
             // A removes itself during delivery. B still runs in that delivery, and from the next
             // send on only b runs.
             a.action = [s](Handler& self, IMessage*) { s->RemoveHandlerOf(kType, &self); };
             s->RegisterHandler(kType, &a, &Handler::On);
             s->RegisterHandler(kType, &make(hs, "b"), &Handler::On);
         },
         {"a:1", "b:1"},
         {"b:2"}},
        {"removes a later handler",
         [&](Message_System* s, auto& hs) {
             Handler& a = make(hs, "a");
             Handler& b = make(hs, "b");
             // B is removed before its turn and is skipped in the same delivery, but c is still
             // reached.
             a.action = [s, &b](Handler&, IMessage*) { s->RemoveHandlerOf(kType, &b); };
             s->RegisterHandler(kType, &a, &Handler::On);
             s->RegisterHandler(kType, &b, &Handler::On);
             s->RegisterHandler(kType, &make(hs, "c"), &Handler::On);
         },
         {"a:1", "c:1"},
         {"a:2", "c:2"}},
        {"removes an earlier handler",
         [&](Message_System* s, auto& hs) {
             Handler& a = make(hs, "a");
             Handler& b = make(hs, "b");
             // Removing a handler that has already run neither skips c nor calls anyone twice.
             b.action = [s, &a](Handler&, IMessage*) { s->RemoveHandlerOf(kType, &a); };
             s->RegisterHandler(kType, &a, &Handler::On);
             s->RegisterHandler(kType, &b, &Handler::On);
             s->RegisterHandler(kType, &make(hs, "c"), &Handler::On);
         },
         {"a:1", "b:1", "c:1"},
         {"b:2", "c:2"}},
        {"adds a handler for the same type",
         [&](Message_System* s, auto& hs) {
             Handler& a = make(hs, "a");
             Handler& late = make(hs, "late");
             a.action = [s, &late](Handler&, IMessage*) {
                 // Registers late only once. Late is appended during delivery of 1 and is called
                 // in that same delivery.
                 if (!late.action) {
                     late.action = [](Handler&, IMessage*) {};
                     s->RegisterHandler(kType, &late, &Handler::On);
                 }
             };
             s->RegisterHandler(kType, &a, &Handler::On);
         },
         {"a:1", "late:1"},
         {"a:2", "late:2"}},
        {"adds handlers that move the slots, one removing another before its turn",
         [&](Message_System* s, auto& hs) {
             Handler& a = make(hs, "a");
             Handler& x = make(hs, "x");
             Handler& y = make(hs, "y");
             std::vector<Handler*> more;
             for (const char* name : {"m0", "m1", "m2", "m3", "m4", "m5", "m6", "m7", "m8"})
                 more.push_back(&make(hs, name));
             x.action = [s, &y](Handler&, IMessage*) { s->RemoveHandlerOf(kType, &y); };
             // Only on value 1, a registers eleven handlers while its own delivery is walking the
             // list. All are called in that delivery except y, which x removes before y's turn. On
             // 2 nothing is added, so the list is a, x, m0 to m8.
             a.action = [s, &x, &y, more](Handler&, IMessage* m) {
                 if (static_cast<TestMessage*>(m)->value != 1) return;
                 s->RegisterHandler(kType, &x, &Handler::On);
                 s->RegisterHandler(kType, &y, &Handler::On);
                 for (Handler* h : more) s->RegisterHandler(kType, h, &Handler::On);
             };
             s->RegisterHandler(kType, &a, &Handler::On);
         },
         {"a:1", "x:1", "m0:1", "m1:1", "m2:1", "m3:1", "m4:1", "m5:1", "m6:1", "m7:1", "m8:1"},
         {"a:2", "x:2", "m0:2", "m1:2", "m2:2", "m3:2", "m4:2", "m5:2", "m6:2", "m7:2", "m8:2"}},
        {"adds a handler in a nested delivery, which the outer one calls too",
         [&](Message_System* s, auto& hs) {
             Handler& a = make(hs, "a");
             Handler& b = make(hs, "b");
             Handler& late = make(hs, "late");
             // On 1, b sends 10. In that nested delivery, b registers late, and late is called
             // there ("late:10") and again when the outer delivery resumes ("late:1"). On 2 late
             // already exists, so only the nested send repeats.
             b.action = [s, &late](Handler&, IMessage* m) {
                 const int value = static_cast<TestMessage*>(m)->value;
                 if (value < 10) {
                     TestMessage nested(value * 10);
                     s->SendMessage(nested);
                 } else if (!late.action) {
                     late.action = [](Handler&, IMessage*) {};
                     s->RegisterHandler(kType, &late, &Handler::On);
                 }
             };
             s->RegisterHandler(kType, &a, &Handler::On);
             s->RegisterHandler(kType, &b, &Handler::On);
         },
         {"a:1", "b:1", "a:10", "b:10", "late:10", "late:1"},
         {"a:2", "b:2", "a:20", "b:20", "late:20", "late:2"}},
        {"sends messages of its own",
         [&](Message_System* s, auto& hs) {
             Handler& a = make(hs, "a");
             // On 1, a sends 10 of the same type (a returns at once, then b runs) and 100 of the
             // other type (heard by o). Only after that does the outer delivery reach b with 1.
             a.action = [s](Handler&, IMessage* m) {
                 const int value = static_cast<TestMessage*>(m)->value;
                 if (value >= 10) return;
                 TestMessage same(value * 10);
                 s->SendMessage(same);
                 TestMessage other(value * 100, kOtherType);
                 s->SendMessage(other);
             };
             s->RegisterHandler(kType, &a, &Handler::On);
             s->RegisterHandler(kOtherType, &make(hs, "o"), &Handler::On);
             s->RegisterHandler(kType, &make(hs, "b"), &Handler::On);
         },
         {"a:1", "a:10", "b:10", "o:100", "b:1"},
         {"a:2", "a:20", "b:20", "o:200", "b:2"}},
        {"removes the other handlers of a nested delivery",
         [&](Message_System* s, auto& hs) {
             Handler& a = make(hs, "a");
             Handler& b = make(hs, "b");
             // The nested delivery for 10 removes a, which the outer delivery has already called.
             // The outer delivery still goes on to c. From 2 on, a is gone.
             b.action = [s, &a](Handler&, IMessage* m) {
                 if (static_cast<TestMessage*>(m)->value < 10) {
                     TestMessage nested(static_cast<TestMessage*>(m)->value * 10);
                     s->SendMessage(nested);
                 } else {
                     s->RemoveHandlerOf(kType, &a);
                 }
             };
             s->RegisterHandler(kType, &a, &Handler::On);
             s->RegisterHandler(kType, &b, &Handler::On);
             s->RegisterHandler(kType, &make(hs, "c"), &Handler::On);
         },
         {"a:1", "b:1", "a:10", "b:10", "c:10", "c:1"},
         {"b:2", "b:20", "c:20", "c:2"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Each case starts from a new instance, so handlers from earlier cases are not delivered
        // to.
        Message_System::DestroyInstance();
        Message_System* s = system_ = Message_System::GetInstance();
        std::vector<std::unique_ptr<Handler>> handlers;
        c.setup(s, handlers);
        g_log.clear();
        Send(1);
        EXPECT_EQ(g_log, c.first);
        g_log.clear();
        Send(2);
        EXPECT_EQ(g_log, c.second);
    }
}

TEST_F(MessageSystemTest, PostedMessagesArriveWhenTheEngineClockReachesThem) {
    Handler h{"h", nullptr};
    Register(h);
    // A delay of zero delivers before PostMessage returns.
    system_->PostMessage(TestMessage(0), 0.0f);
    EXPECT_EQ(g_log, (std::vector<std::string>{"h:0"})) << "no delay sends at once";
    g_log.clear();

    // Each posted temporary dies at the end of its statement, so the queue keeps its own copy.
    // Posted out of order, the messages come out by due time.
    system_->PostMessage(TestMessage(3), 3.0f);
    system_->PostMessage(TestMessage(1), 1.0f);
    system_->PostMessage(TestMessage(2), 2.0f);
    clock_.Advance(0.5);
    system_->Update(0.016f);
    EXPECT_TRUE(g_log.empty());
    clock_.Advance(1.0);
    system_->Update(0.016f);
    EXPECT_EQ(g_log, (std::vector<std::string>{"h:1"}));
    // The clock now stands at 0.5 + 1.0 + 1.4 = 2.9, so only the 1 s and 2 s posts are due.
    clock_.Advance(1.4);
    system_->Update(0.016f);
    EXPECT_EQ(g_log, (std::vector<std::string>{"h:1", "h:2"})) << "2.9 s is short of the 3.0 s delay";
    clock_.Advance(0.2);
    system_->Update(0.016f);
    EXPECT_EQ(g_log, (std::vector<std::string>{"h:1", "h:2", "h:3"}));
    EXPECT_EQ(system_->QueuedCount(), 0u);
}

TEST_F(MessageSystemTest, EqualDueTimesAllArriveInOneUpdate) {
    Handler h{"h", nullptr};
    Register(h);
    for (int i = 0; i < 5; ++i) system_->PostMessage(TestMessage(i), 1.0f);
    system_->PostMessage(TestMessage(9), 4.0f);
    clock_.Advance(1.0);
    system_->Update(0.0f);
    // Sorted because this test checks only which messages arrive, not their order. The 4 s post
    // stays queued.
    std::sort(g_log.begin(), g_log.end());
    EXPECT_EQ(g_log, (std::vector<std::string>{"h:0", "h:1", "h:2", "h:3", "h:4"}));
    EXPECT_EQ(system_->QueuedCount(), 1u);
}

struct PauseWatcher {
    int seen = 0;
    // Counts only GamePause messages whose paused flag is true.
    void On(IMessage* m) { seen += static_cast<SD::GamePause*>(m)->paused ? 1 : 0; }
};

TEST_F(MessageSystemTest, DelayedMessagesFallDueWhilePaused) {
    Handler h{"h", nullptr};
    Register(h);
    PauseWatcher watcher;
    system_->RegisterHandler(SD::MessageIds::GamePause, &watcher, &PauseWatcher::On);
    system_->PostMessage(SD::GamePause(true), 2.0f);
    system_->PostMessage(TestMessage(5), 2.0f);
    core_->SetPaused(true);
    clock_.Advance(2.5);
    core_->AddSystem(system_, false);
    // The clock is at 2.5, past both 2 s delays, so both posts are delivered even though the frame
    // time is zero.
    core_->RunFrame();  // the core updates its systems with a zero frame time while paused
    EXPECT_EQ(g_log, (std::vector<std::string>{"h:5"}));
    EXPECT_EQ(watcher.seen, 2);  // the core's own pause edge, then the delayed one
    // The system's clock follows the engine clock (2.5) and not the zero frame time.
    EXPECT_FLOAT_EQ(platform::TestProbe<SD::Message_System>::Clock(*system_), 2.5f);
}

TEST_F(MessageSystemTest, HandlersMayPostWhileDueMessagesAreDelivered) {
    Handler h{"h", nullptr};
    h.action = [this](Handler&, IMessage* m) {
        const int value = static_cast<TestMessage*>(m)->value;
        // Trace: at time 1, 0 arrives and posts 1 with +1 s. At time 2, 1 arrives and posts 2 with
        // -1 s, which is already due and arrives in the same Update. 2 then posts 3 with +1 s,
        // which stays queued.
        if (value < 3) system_->PostMessage(TestMessage(value + 1), value == 1 ? -1.0f : 1.0f);
    };
    Register(h);
    system_->PostMessage(TestMessage(0), 1.0f);
    clock_.Advance(1.0);
    system_->Update(0.0f);
    EXPECT_EQ(g_log, (std::vector<std::string>{"h:0"}));
    clock_.Advance(1.0);
    system_->Update(0.0f);
    EXPECT_EQ(g_log, (std::vector<std::string>{"h:0", "h:1", "h:2"})) << "a message already due arrives at once";
    EXPECT_EQ(system_->QueuedCount(), 1u);
}

// Small ids sit in a fixed table and the rest in a hash map; both kinds behave alike, even when
// a delivery registers enough new ids to make the map grow under it.
TEST_F(MessageSystemTest, EveryTypeIdKeepsItsOwnListWhereverItIsKept) {
    // Edge ids on both sides of the table, plus negative ones. The neighbour pairs 63 with 64 and
    // -1 with 0.
    for (int type : {0, 5, 63, 64, 1000, -1, -64}) {
        SCOPED_TRACE(type);
        Message_System::DestroyInstance();
        system_ = Message_System::GetInstance();
        g_log.clear();
        std::vector<std::unique_ptr<Handler>> extra;
        Handler a{"a", nullptr}, b{"b", nullptr}, neighbour{"n", nullptr};
        // During delivery, a registers 200 new ids (2000 to 2199) and 50 more (10 to 59), all for
        // the last extra handler. None of them is ever sent. B must still be called after this
        // growth.
        a.action = [&](Handler&, IMessage*) {
            for (int other = 2000; other < 2200; ++other) {
                extra.push_back(std::make_unique<Handler>(Handler{"x", nullptr}));
                system_->RegisterHandler(other, extra.back().get(), &Handler::On);
            }
            for (int other = 10; other < 60; ++other) system_->RegisterHandler(other, extra.back().get(), &Handler::On);
        };
        Register(a, type);
        Register(b, type);
        Register(neighbour, type + 1);
        Send(1, type);
        EXPECT_EQ(g_log, (std::vector<std::string>{"a:1", "b:1"}));
        // Cleared so the later sends do not register another 250 entries.
        a.action = nullptr;
        system_->RemoveHandlerOf(type, &a);
        g_log.clear();
        Send(2, type);
        Send(3, type + 1);
        EXPECT_EQ(g_log, (std::vector<std::string>{"b:2", "n:3"}));
    }
}

TEST_F(MessageSystemTest, EqualDueTimesArriveInHeapOrder) {
    Handler h{"h", nullptr};
    Register(h);
    for (int i = 0; i < 5; ++i) system_->PostMessage(TestMessage(i), 1.0f);
    clock_.Advance(1.0);
    system_->Update(0.0f);
    // Each take moves the last entry to the top, where an equal time stays.
    EXPECT_EQ(g_log, (std::vector<std::string>{"h:0", "h:4", "h:3", "h:2", "h:1"}));
}

// The queue is the plain binary heap: a push sifts up while the parent is due later; a take
// moves the last entry to the top and sifts it down, preferring the right child unless it is due
// later. Posts of a few distinct delays, with takes between them, give many equal due times at
// every depth, so any other arrangement of the heap shows in the order of delivery.
TEST_F(MessageSystemTest, DeliveryFollowsTheBinaryHeapThroughManyEqualDueTimes) {
    // A reference model of the queue. Each message is pushed with the due time computed from the
    // system's clock, and entries are taken while due.
    struct Entry {
        float due;
        int value;
    };
    std::vector<Entry> heap;
    const auto push = [&heap](Entry entry) {
        heap.push_back(entry);
        // Sifts up only while the parent is strictly later, so an equal due time never passes its
        // parent.
        for (size_t i = heap.size() - 1; i > 0 && heap[(i - 1) / 2].due > heap[i].due; i = (i - 1) / 2)
            std::swap(heap[i], heap[(i - 1) / 2]);
    };
    const auto take = [&heap] {
        const Entry top = heap.front();
        heap.front() = heap.back();
        heap.pop_back();
        for (size_t i = 0;;) {
            const size_t left = 2 * i + 1, right = left + 1;
            if (left >= heap.size()) break;
            // Ties go to the right child. The left is chosen only when the right is missing or due
            // later.
            const size_t child = right < heap.size() && !(heap[right].due > heap[left].due) ? right : left;
            // Stops once the moved entry is not due later than the chosen child.
            if (!(heap[i].due > heap[child].due)) break;
            std::swap(heap[i], heap[child]);
            i = child;
        }
        return top;
    };
    Handler h{"h", nullptr};
    Register(h);
    std::vector<std::string> expected;
    uint32_t seed = 12345;
    int value = 0;
    for (int round = 0; round < 30; ++round) {
        for (int i = 0; i < 40 + round; ++i) {
            // A linear congruential step. seed >> 29 keeps the top three bits (0 to 7), so delays
            // are 0.25 s to 2.0 s in steps of 0.25, which gives eight distinct values.
            seed = seed * 1664525u + 1013904223u;
            const float delay = 0.25f * static_cast<float>(1 + (seed >> 29));
            system_->PostMessage(TestMessage(value), delay);
            push(Entry{platform::TestProbe<SD::Message_System>::Clock(*system_) + delay, value++});
        }
        clock_.Advance(1.0);
        system_->Update(0.0f);
        // Drains the model the way Update should: every entry whose due time is not later than the
        // clock.
        while (!heap.empty() && !(heap.front().due > platform::TestProbe<SD::Message_System>::Clock(*system_)))
            expected.push_back("h:" + std::to_string(take().value));
        // ASSERT stops at the first round that diverges, so later rounds do not pile up failures.
        ASSERT_EQ(g_log, expected) << "round " << round;
        ASSERT_EQ(system_->QueuedCount(), heap.size());
    }
}

// Event storage is recycled between posts; messages of several sizes, some too large to be
// recycled, still arrive whole and in due order, round after round.
TEST_F(MessageSystemTest, QueuedCopiesOfEverySizeArriveIntact) {
    struct LargeMessage : IMessage {
        explicit LargeMessage(int v) : IMessage(kOtherType) {
            // Every word holds v, so any damage to a copy shows as a word that differs from the
            // first.
            for (int& word : payload) word = v;
        }
        int payload[200];
    };
    struct LargeWatcher {
        std::vector<int> seen;
        void On(IMessage* m) {
            const auto* large = static_cast<LargeMessage*>(m);
            for (int word : large->payload)
                if (word != large->payload[0]) ADD_FAILURE() << "payload damaged";
            seen.push_back(large->payload[0]);
        }
    };
    Handler h{"h", nullptr};
    Register(h);
    LargeWatcher watcher;
    system_->RegisterHandler(kOtherType, &watcher, &LargeWatcher::On);
    for (int round = 0; round < 3; ++round) {
        g_log.clear();
        watcher.seen.clear();
        for (int i = 0; i < 40; ++i) {
            // Since 17 and 40 share no factor, (i*17)%40 visits each of 0 to 39 once, so the 40
            // delays are distinct, from 0.01 to 0.40 s. For example, i=1 gives 0.18 and i=3 gives
            // 0.12. Every third message (i divisible by 3) is large.
            const float delay = 0.01f * static_cast<float>(1 + (i * 17) % 40);
            if (i % 3 == 0)
                system_->PostMessage(LargeMessage(i), delay);
            else
                system_->PostMessage(TestMessage(i), delay);
        }
        clock_.Advance(1.0);
        system_->Update(0.0f);
        EXPECT_EQ(system_->QueuedCount(), 0u);
        std::vector<int> expectedSmall, expectedLarge;
        // Lists the values in due order, split by kind, because the two kinds go to different
        // handlers.
        for (int step = 1; step <= 40; ++step)
            for (int i = 0; i < 40; ++i)
                if (1 + (i * 17) % 40 == step) (i % 3 == 0 ? expectedLarge : expectedSmall).push_back(i);
        std::vector<std::string> expectedLog;
        for (int i : expectedSmall) expectedLog.push_back("h:" + std::to_string(i));
        EXPECT_EQ(g_log, expectedLog);
        EXPECT_EQ(watcher.seen, expectedLarge);
    }
}

TEST_F(MessageSystemTest, DestroyingReleasesQueuedMessagesAndAllHandlers) {
    Handler h{"h", nullptr};
    system_->RegisterObjectHandler(kType, 3u, &h, &Handler::On);
    // Queued for 5 s and never due before the destroy, so the fresh system must not deliver it.
    system_->PostMessage(TestMessage(1), 5.0f);
    Message_System::DestroyInstance();
    Message_System* fresh = Message_System::GetInstance();
    TestMessage message(2);
    fresh->SendMessage(message);
    // The new instance has no handlers: neither the broadcast nor the directed send logs anything.
    fresh->SendMessageToObject(3u, message);
    EXPECT_TRUE(g_log.empty());
    EXPECT_STREQ(fresh->GetName(), "MessageSystem");
}

}  // namespace

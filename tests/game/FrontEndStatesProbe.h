#pragma once
// What tests do to the front-end states that the game never does: take out the graphics art
// loader the game's supply installed for the rest of the program, so that a later test may
// install its own; and what they read of the states: the state loading goes on to, and how long
// the menu has seen the sensor's push.
#include <string>

#include "game/states/ArtLoading.h"
#include "game/states/GraphicsArtLoaders.h"
#include "game/states/LoadLevel.h"
#include "game/states/MainMenu.h"
#include "platform/TestProbe.h"

template <>
struct platform::TestProbe<QV::GraphicsArtLoaders> {
    static void Remove() { QV::RemoveArtLoader(QV::GraphicsArtLoaders::Loader()); }
};

template <>
struct platform::TestProbe<QV::LoadLevel> {
    static const std::string& NextLevel(const QV::LoadLevel& loading) { return loading.next_; }
};

template <>
struct platform::TestProbe<QV::MainMenu> {
    static float PushTimer(const QV::MainMenu& menu) { return menu.pushTimer_; }
};

namespace qvtest {
using GraphicsArtLoadersProbe = platform::TestProbe<QV::GraphicsArtLoaders>;
using LoadLevelProbe = platform::TestProbe<QV::LoadLevel>;
using MainMenuProbe = platform::TestProbe<QV::MainMenu>;
}  // namespace qvtest

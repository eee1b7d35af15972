-- The developer states, opened from the main menu with the developer keys on: 1 TestLevel,
-- 2 BuildMode, 3 SowlarTestBed, 4 Graphics_Test, 5 Logic_Test, 6 World_EscortMission. Key
-- states are read only while the developer keys are on, so a player's keys open none of them.
-- While the level editor is on (the developer pause) the menu's blueprint does not run this
-- script: the keys are the editor's.

local kStates = {
  [49] = "TestLevel",
  [50] = "BuildMode",
  [51] = "SowlarTestBed",
  [52] = "Graphics_Test",
  [53] = "Logic_Test",
  [54] = "World_EscortMission",
}

function DeveloperStatesReady(menu)
end

function OpenDeveloperState(menu, dt)
  local input = Input_.GetInstance()
  for code, state in pairs(kStates) do
    if input:GetKeyStateTriggered(code) then
      GameStateManager_.GetInstance():ChangeLevelTo(state)
      return
    end
  end
end

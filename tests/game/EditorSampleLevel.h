/*
 * Holds the meadow level as two raw string literals that the editor fixture writes to
 * Assets/Levels/Meadow in its temporary tree, as objects.xml and LevelData.ld. The "Sky" layer is
 * empty, and each object has scale 1 and a position of its own, so tests can tell the objects
 * apart after a load or a save.
 */
#pragma once
// A small level for the editor's tests, in the form the editor saves it: a template layer, two
// rocks in "Main" and a lantern in the group "Lanterns", with the player's start.
namespace gametest {

// Each object names its template by a blueprint path under ObjectTemplates; the positions are (4,
// 0, 2) and (-3, 0, 7.5) in "Main" and (1, 2, -6) in "Lanterns".
constexpr const char* kMeadowObjectsXml = R"(<?xml version="1.0" ?>
<LevelLayers >
  <LevelLayer name="Sky" version="0" >
    <GameObjects >
    </GameObjects>
  </LevelLayer>
  <LevelLayer name="Main" version="0" >
    <GameObjects >
      <GameObject blueprint="ObjectTemplates/Rock" >
        <Components >
          <Transform version="0" Play="1" Pause="1" DevPause="1" >
            <Vector3 name="position" >
              <Float value="4.000000" />
              <Float value="0.000000" />
              <Float value="2.000000" />
            </Vector3>
            <Vector3 name="scale" >
              <Float value="1.000000" />
              <Float value="1.000000" />
              <Float value="1.000000" />
            </Vector3>
          </Transform>
        </Components>
      </GameObject>
      <GameObject blueprint="ObjectTemplates/Rock" >
        <Components >
          <Transform version="0" Play="1" Pause="1" DevPause="1" >
            <Vector3 name="position" >
              <Float value="-3.000000" />
              <Float value="0.000000" />
              <Float value="7.500000" />
            </Vector3>
            <Vector3 name="scale" >
              <Float value="1.000000" />
              <Float value="1.000000" />
              <Float value="1.000000" />
            </Vector3>
          </Transform>
        </Components>
      </GameObject>
    </GameObjects>
  </LevelLayer>
  <LevelLayer name="Lanterns" version="0" >
    <GameObjects >
      <GameObject blueprint="ObjectTemplates/Lantern" >
        <Components >
          <Transform version="0" Play="1" Pause="1" DevPause="1" >
            <Vector3 name="position" >
              <Float value="1.000000" />
              <Float value="2.000000" />
              <Float value="-6.000000" />
            </Vector3>
            <Vector3 name="scale" >
              <Float value="1.000000" />
              <Float value="1.000000" />
              <Float value="1.000000" />
            </Vector3>
          </Transform>
        </Components>
      </GameObject>
    </GameObjects>
  </LevelLayer>
</LevelLayers>

)";

// Kept as its own literal because the fixture writes it to a file of its own, LevelData.ld.
constexpr const char* kMeadowLevelData = R"(2
0 1.5 -10
0 90 0
)";

}  // namespace gametest

-- Samples of the script classes at work beside the way out of the start:
--  * the script lamp: its trigger lights it when the vehicle flies in, the screen says so while
--    it burns (with the developer keys on: the words are a note for the level's makers, not the
--    player), and after a while it dims and its trigger is armed again (Trigger, Light, Input_
--    and PrintText);
--  * the script crate: a box on the meadow that slides away from the vehicle when it comes near
--    (Body);
--  * the start beacon: stands over the level's start, which the level editor read with the
--    level (LevelEditor).

local kLampBurns = 6.0      -- seconds the lamp stays lit
local kCrateReach = 30.0    -- how near the vehicle comes before the crate is pushed
local kCratePush = 40.0     -- the crate's speed away from the vehicle, units a second
local kBeaconHeight = 12.0  -- the beacon's height over the start

local lampLeft = {}  -- seconds each lit lamp still burns, by the lamp's name

local function Vector3(x, y, z)
  local v = Vec3()
  v:SetX(x)
  v:SetY(y)
  v:SetZ(z)
  return v
end

local function Colour(r, g, b)
  local c = Vec4()
  c:SetR(r)
  c:SetG(g)
  c:SetB(b)
  c:SetW(1)
  return c
end

function DimTheScriptLamp(lamp)
  lamp:GetComponent(CID_Light):SetColor(Colour(0.05, 0.05, 0.08))
end

-- The lamp's trigger calls this with the lamp when the vehicle flies in.
function LightTheScriptLamp(lamp)
  lamp:GetComponent(CID_Light):SetColor(Colour(1.0, 0.8, 0.35))
  lampLeft[lamp:GetName()] = kLampBurns
end

function ScriptLampUpdate(lamp, dt)
  local name = lamp:GetName()
  local left = lampLeft[name]
  if left == nil then
    return
  end
  if Input_.GetInstance():GetDevKeysEnabled() then
    PrintText(20, 80, "The script lamp is lit")
  end
  left = left - dt
  if left > 0 then
    lampLeft[name] = left
    return
  end
  lampLeft[name] = nil
  DimTheScriptLamp(lamp)
  lamp:GetComponent(CID_Trigger):ResetTrigger()
end

-- Nothing to prepare: the crate rests where the level puts it.
function ScriptCrateReady(crate)
end

function PushCrateFromVehicle(crate, dt)
  local vehicle = Factory_.GetInstance():GetGameObject("Player")
  if IsNil(vehicle) then
    return
  end
  local body = crate:GetComponent(CID_Body)
  local away = body:GetPos() - vehicle:GetTransform():GetPos()
  away:SetY(0)
  local distance = away:GetLength()
  if distance > kCrateReach or distance < 0.001 then
    return
  end
  local velocity = away * (kCratePush / distance)
  velocity:SetY(body:GetBodyVel():GetY())
  body:SetVelocity(velocity)
end

-- Nothing to prepare: the level's start is known once the level has loaded.
function StartBeaconReady(beacon)
end

-- Kept over the start every frame, wherever the level file put the beacon.
function PlaceOverTheStart(beacon, dt)
  local start = LevelEditor.GetInstance():GetPlayerSpawnPos()
  beacon:GetTransform():SetPos(start + Vector3(0, kBeaconHeight, 0))
end

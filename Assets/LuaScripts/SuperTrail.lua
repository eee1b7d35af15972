-- The player's super trail: 512 motes its emitter lays out round its wind position (where the
-- sample world places the trail) and then leaves as they are. While the vehicle is within reach,
-- each frame the script re-emits every mote whose fade has run its course (a quarter to a whole
-- second), so the motes keep appearing afresh; out of reach nobody sees them and they rest.

local kReach = 500.0

function SuperTrailReady(object)
end

function DriveSuperTrail(object, dt)
  local trail = object:GetComponent(CID_PlayerSuperTrail)
  local vehicle = Factory_.GetInstance():GetGameObject("Player")
  if IsNil(trail) or IsNil(vehicle) then
    return
  end
  if (object:GetTransform():GetPos() - vehicle:GetTransform():GetPos()):GetLength() > kReach then
    return
  end
  for i = 0, trail:GetParticleCount() - 1 do
    if trail:GetInterp(i):IsComplete() then
      trail:InitParticle(i)
    end
  end
end

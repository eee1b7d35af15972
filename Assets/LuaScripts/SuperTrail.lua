-- The player's super trail: 512 motes its emitter lays out and then leaves as they are. Each
-- frame the script re-emits every mote whose fade has run its course (a quarter to a whole
-- second), so the motes keep appearing afresh round the trail's wind position.

function SuperTrailReady(object)
end

function DriveSuperTrail(object, dt)
  local trail = object:GetComponent(CID_PlayerSuperTrail)
  if IsNil(trail) then
    return
  end
  for i = 0, trail:GetParticleCount() - 1 do
    if trail:GetInterp(i):IsComplete() then
      trail:InitParticle(i)
    end
  end
end

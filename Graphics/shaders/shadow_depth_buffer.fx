# Depth from the light's view for the shadow cascades.
# A map texel holds the depth from the sun, 0 at the cascade's ortho_near and 1 at its
# ortho_far: the depth test writes it into the depth texture, as the cascade's box (projection)
# maps the sun's view depth to 0..1, and no colour is written. The cascade pass sets the sun's view
# as shadow_view, the box as projection and its depth range as ortho_near and ortho_far
# (light_view_projection is not set by the frame).
param shared float4x4 projection
param shared float4x4 shadow_view
param shared float ortho_near
param shared float ortho_far
param float4x4 world
param float4x4 local_world
param float4x4 light_view_projection
glsl
uniform mat4 projection;
uniform mat4 shadow_view;
uniform mat4 local_world;

#ifdef QV_VERTEX
layout(location = QV_POSITION) in vec4 in_position;
// The instance record: the rows of the world matrix as stored, then the item colour.
layout(location = QV_TEXCOORD1) in vec4 in_world0;
layout(location = QV_TEXCOORD2) in vec4 in_world1;
layout(location = QV_TEXCOORD3) in vec4 in_world2;
layout(location = QV_TEXCOORD4) in vec4 in_world3;

void caster(mat4 world_matrix) {
    vec4 light_position = shadow_view * (world_matrix * vec4(in_position.xyz, 1.0));
    gl_Position = qv_position(projection * light_position);
}

void single_vertex() { caster(local_world); }
void multi_vertex() { caster(mat4(in_world0, in_world1, in_world2, in_world3)); }
#endif

#ifdef QV_FRAGMENT
// Nothing but the depth test's own write: the look-up compares that depth with the shaded point's.
void depth_fragment() {}
#endif
end
technique SingleInstance
pass p0
program single_vertex depth_fragment
state ZEnable on
state ZWriteEnable on
state ZFunc lessequal
state AlphaBlendEnable off
state CullMode none
state ColorWriteEnable 0
technique MultiInstance
pass p0
program multi_vertex depth_fragment
state ZEnable on
state ZWriteEnable on
state ZFunc lessequal
state AlphaBlendEnable off
state CullMode none
state ColorWriteEnable 0

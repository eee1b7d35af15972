# The sky sphere around the viewer: two of the seasons' sky textures mixed, the two that the
# season's transitions weigh most (the renderer chooses them), or in a season its one texture. The sphere turns with the view but never moves with
# the eye; it is drawn behind everything, without depth. The textures are read at the sphere's
# vertices and their colour interpolated across its faces: the seasons' skies are gradients of a
# few texels (4 x 4), coarser than the sphere's 16 x 16 grid, whose vertices stand on every
# texel's centre, so the faces show the filtered texture to within its cross term, and no pixel
# pays for a texture read.
param shared float4x4 view
param shared float4x4 projection
param float4x4 world
param float4x4 translate_view
param texture sky_from
param texture sky_to
param float sky_mix
param float4 half_texel_offset
glsl
uniform mat4 view;
uniform mat4 projection;
uniform mat4 world;
uniform mat4 translate_view;
uniform sampler2D sky_from;
uniform sampler2D sky_to;
uniform float sky_mix;

#ifdef QV_VERTEX
layout(location = QV_POSITION) in vec4 in_position;
layout(location = QV_TEXCOORD0) in vec2 in_uv;
out vec3 sky_colour;

// On the far plane: drawn after the opaque surfaces, the sky fills only what they left.
vec4 SkyPosition() {
    vec3 around_eye = mat3(view) * (world * vec4(in_position.xyz, 1.0)).xyz;
    return qv_position((projection * (translate_view * vec4(around_eye, 1.0))).xyww);
}

// The textures' largest level, filtered as a pixel over the sphere would read it (the sky is
// magnified at every lens the game offers).
void sky_vertex() {
    sky_colour = mix(textureLod(sky_from, in_uv, 0.0), textureLod(sky_to, in_uv, 0.0), sky_mix).rgb;
    gl_Position = SkyPosition();
}

// No transition under way: one season's texture is the whole sky.
void season_sky_vertex() {
    sky_colour = textureLod(sky_from, in_uv, 0.0).rgb;
    gl_Position = SkyPosition();
}
#endif

#ifdef QV_FRAGMENT
in vec3 sky_colour;

// Alpha 0 like the background the sky pass clears to.
void sky_fragment() { qv_target0 = vec4(sky_colour, 0.0); }
#endif
end
technique draw_transition_sky
pass p0
program sky_vertex sky_fragment
state ZEnable on
state ZWriteEnable off
state ZFunc lessequal
state AlphaBlendEnable off
state CullMode none
state ColorWriteEnable 15
technique draw_sky
pass p0
program season_sky_vertex sky_fragment
state ZEnable on
state ZWriteEnable off
state ZFunc lessequal
state AlphaBlendEnable off
state CullMode none
state ColorWriteEnable 15

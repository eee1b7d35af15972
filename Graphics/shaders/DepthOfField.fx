# Mixes the sharp scene and its far field (the blur weighed by depth around the focal distance,
# with the bloom added, see blur.fx); LinearInterpolateOverlay blends a UI sprite over the whole of
# the finished scene in the same pass, from the sprite as CaptureOverlay drew it at the render
# area's size.
# FilterUp draws a finished scene drawn smaller than the render area into it ("sceneFiltered",
# filtered): one read a pixel of the area, the mix's reads at the scene's own size.
param texture image1
param texture sceneFiltered
param texture image2
param texture overlay
param texture overlayPixels
param float4 overlayColor
param float4 overlayPlace
param float4 half_texel_offset

sampler image1 point clamp
sampler sceneFiltered linear clamp
sampler image2 linear clamp
sampler overlay linear clamp
sampler overlayPixels point clamp

glsl
uniform sampler2D image1;
uniform sampler2D sceneFiltered;
uniform sampler2D image2;
uniform sampler2D overlay;
uniform sampler2D overlayPixels;
uniform vec4 overlayColor;
uniform vec4 overlayPlace;

#ifdef QV_VERTEX
layout(location = QV_POSITION) in vec3 in_position;
layout(location = QV_TEXCOORD0) in vec2 in_uv;
// The quad lies flat on the screen (w is 1): the renderer interpolates without the divide.
noperspective out vec2 uv;

void ScreenVS() {
    uv = in_uv;
    gl_Position = qv_position(vec4(in_position, 1.0));
}

// The filter up's coordinates are interpolated the usual way (the same values on a quad whose w
// is 1): the software renderer draws a plain filtered read of an 8-bit texture into the 8-bit
// window by a path of its own several times cheaper, which it does not take for noperspective.
out vec2 areaUv;

void FilterUpVS() {
    areaUv = in_uv;
    gl_Position = qv_position(vec4(in_position, 1.0));
}
#endif

#ifdef QV_FRAGMENT
noperspective in vec2 uv;
in vec2 areaUv;

// The scene times 1 - t beside the far field ("image2", of half the scene's size, filtered up:
// the blur times t with the bloom added, t in its alpha); two reads a pixel.
vec4 Mixed(vec4 scene) {
    vec4 far = texture(image2, uv);
    return vec4(scene.rgb * (1.0 - far.a) + far.rgb, scene.a);
}

void LinearInterpolatePS() { qv_target0 = Mixed(texture(image1, uv)); }
void FilterUpPS() { qv_target0 = texture(sceneFiltered, areaUv); }

// The sprite's texture ("overlay") filtered onto a target of the scene's size; overlayPlace maps
// the scene's texture coordinates to the sprite's (scale in xy, offset in zw). The sprite seldom
// changes, and a pixel read back costs a fraction of a filtered read of its texture.
void CaptureOverlayPS() { qv_target0 = texture(overlay, uv * overlayPlace.xy + overlayPlace.zw); }

// The sprite as captured ("overlayPixels", one texel a pixel) times its tint and opacity
// (overlayColor), blended by its alpha over the scene as the sprite pass blends it over the 8-bit
// target this pass writes: the scene clipped to the displayable range first.
vec4 Overlaid(vec4 mixed) {
    vec4 scene = clamp(mixed, 0.0, 1.0);
    vec4 sprite = texture(overlayPixels, uv) * overlayColor;
    return sprite * sprite.a + scene * (1.0 - sprite.a);
}

void LinearInterpolateOverlayPS() { qv_target0 = Overlaid(Mixed(texture(image1, uv))); }
#endif
end

technique LinearInterpolate
pass p0
program ScreenVS LinearInterpolatePS
state ZEnable off
state ZWriteEnable off
state AlphaBlendEnable off
state CullMode none
state ColorWriteEnable 15
technique LinearInterpolateOverlay
pass p0
program ScreenVS LinearInterpolateOverlayPS
state ZEnable off
state ZWriteEnable off
state AlphaBlendEnable off
state CullMode none
state ColorWriteEnable 15
technique CaptureOverlay
pass p0
program ScreenVS CaptureOverlayPS
state ZEnable off
state ZWriteEnable off
state AlphaBlendEnable off
state CullMode none
state ColorWriteEnable 15
technique FilterUp
pass p0
program FilterUpVS FilterUpPS
state ZEnable off
state ZWriteEnable off
state AlphaBlendEnable off
state CullMode none
state ColorWriteEnable 15

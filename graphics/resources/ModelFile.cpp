/*
 * Parses a binary model file of tagged chunks into meshes plus a list of error messages.
 * ParseModelFile walks the 8-byte chunk headers, skips chunks of other tags by their length, and
 * hands each mesh chunk to ReadMesh. ReadMesh reads by the counts inside the payload, checks the
 * mesh only after reading all of it, and runs ComputeTangents on each mesh it keeps. A refused
 * mesh has still consumed its payload, so reading goes on at the next chunk; only a cut-short
 * header or chunk, or a zero tag, ends the reading.
 */
#include "graphics/resources/ModelFile.h"

#include <algorithm>
#include <limits>

#include "core/ByteReader.h"

namespace Aperture::Resource {
namespace {

constexpr uint32_t kMaxCount = 65535;
// Eight 4-byte floats per vertex: position, normal, then u and v.
constexpr size_t kFileVertexSize = 32;

std::string At(const std::string& what, size_t offset) { return what + " at offset " + std::to_string(offset); }

// Reads one mesh chunk's payload. False when the chunk is cut short (the reading ends);
// `keep` tells whether the mesh is good.
bool ReadMesh(SD::ByteReader& r, size_t index, ModelMeshData& mesh, bool& keep, std::string& error) {
    // The payload is an unused u32, the index count n and n u32 indices, the vertex count m and m
    // 32-byte vertices, then a u8 name length and the name.
    const std::string which = "mesh " + std::to_string(index);
    keep = false;
    uint32_t unused = 0, n = 0, m = 0;
    if (!r.U32(unused) || !r.U32(n)) {
        error = At(which + " cut short in its header", r.Offset());
        return false;
    }
    // Checked against the bytes left before allocating, so a damaged count cannot request a huge
    // vector, and the index reads below cannot run short.
    if (n > r.Left() / 4) {
        error = At(which + " cut short: " + std::to_string(n) + " indices do not fit", r.Offset());
        return false;
    }
    std::vector<uint32_t> wide(n);
    for (uint32_t& i : wide) r.U32(i);
    if (!r.U32(m)) {
        error = At(which + " cut short before its vertex count", r.Offset());
        return false;
    }
    // The same guard for the vertices, so all of the float reads below succeed.
    if (m > r.Left() / kFileVertexSize) {
        error = At(which + " cut short: " + std::to_string(m) + " vertices do not fit", r.Offset());
        return false;
    }
    constexpr float kMax = std::numeric_limits<float>::max();
    mesh.boundsMin = {kMax, kMax, kMax};
    mesh.boundsMax = {-kMax, -kMax, -kMax};
    mesh.vertices.resize(m);
    SD::Vec3 sum{0.0f, 0.0f, 0.0f};
    for (MeshVertexData& v : mesh.vertices) {
        float f[8] = {};
        for (float& x : f) r.F32(x);
        v.position = {f[0], f[1], f[2]};
        v.normal = {f[3], f[4], f[5]};
        v.u = f[6];
        v.v = f[7];
        sum += v.position;
        mesh.boundsMin = {std::min(mesh.boundsMin.x, f[0]), std::min(mesh.boundsMin.y, f[1]),
                          std::min(mesh.boundsMin.z, f[2])};
        mesh.boundsMax = {std::max(mesh.boundsMax.x, f[0]), std::max(mesh.boundsMax.y, f[1]),
                          std::max(mesh.boundsMax.z, f[2])};
    }
    uint8_t length = 0;
    if (!r.U8(length)) {
        error = At(which + " cut short before its name", r.Offset());
        return false;
    }
    mesh.name.resize(length);
    if (!r.Bytes(mesh.name.data(), length)) {
        error = At(which + " cut short in its name", r.Offset());
        return false;
    }
    const std::string named = which + " \"" + mesh.name + "\"";
    // These checks come only after the name has been read, so a refused mesh has consumed its
    // whole payload and returns true, and the caller reads on at the next chunk.
    if (n > kMaxCount || m > kMaxCount) {
        error = named + " has " + std::to_string(n) + " indices and " + std::to_string(m) +
                " vertices; at most 65535 of each fit";
        return true;
    }
    if (m < 3) {
        error = named + " has fewer than three vertices";
        return true;
    }
    if (n < 3) {
        error = named + " has fewer than three indices";
        return true;
    }
    // Each index being below m, which is at most 65535, is what lets the narrowing to 16 bits in
    // assign keep every value.
    for (uint32_t i : wide) {
        if (i >= m) {
            error = named + " has index " + std::to_string(i) + " past its " + std::to_string(m) + " vertices";
            return true;
        }
    }
    mesh.indices.assign(wide.begin(), wide.end());
    // m is at least 3 here, so the mean of the positions divides by a non-zero count.
    mesh.centroid = sum * (1.0f / static_cast<float>(m));
    ComputeTangents(mesh.vertices, mesh.indices);
    keep = true;
    return true;
}

}  // namespace

void ComputeTangents(std::vector<MeshVertexData>& vertices, const std::vector<uint16_t>& indices) {
    std::vector<uint32_t> uses(vertices.size(), 0);
    // Only whole triangles are used, and a trailing one or two indices are ignored. Example: a =
    // (1,0,0) at uv (1,0), b = (0,1,0) at uv (0,1) and c at the origin with uv (0,0) give d = -1,
    // tangent (1,0,0) along u and binormal (0,1,0) along v.
    for (size_t t = 0; t + 3 <= indices.size(); t += 3) {
        MeshVertexData& a = vertices[indices[t]];
        MeshVertexData& b = vertices[indices[t + 1]];
        MeshVertexData& c = vertices[indices[t + 2]];
        const SD::Vec3 e0 = a.position - c.position;
        const SD::Vec3 e1 = b.position - c.position;
        const float s0 = a.u - c.u, t0 = a.v - c.v, s1 = b.u - c.u, t1 = b.v - c.v;
        const float d = s1 * t0 - s0 * t1;
        // A triangle whose uv corners are collinear has d zero and adds nothing.
        if (d == 0.0f) continue;
        const SD::Vec3 tangent = (e1 * t0 - e0 * t1) / d;
        const SD::Vec3 binormal = (e1 * s0 - e0 * s1) / -d;
        for (size_t k = t; k < t + 3; ++k) {
            vertices[indices[k]].tangent += tangent;
            vertices[indices[k]].binormal += binormal;
            ++uses[indices[k]];
        }
    }
    // The sums are averaged, not normalized, so a vertex shared by triangles with differing frames
    // can end with a shorter tangent; vertices in no usable triangle keep their values.
    for (size_t i = 0; i < vertices.size(); ++i) {
        if (uses[i] == 0) continue;
        const float scale = 1.0f / static_cast<float>(uses[i]);
        vertices[i].tangent *= scale;
        vertices[i].binormal *= scale;
    }
}

ModelFileContents ParseModelFile(const unsigned char* bytes, size_t size) {
    ModelFileContents out;
    SD::ByteReader r(bytes, size);
    size_t meshIndex = 0;
    uint32_t tag = 0, length = 0;
    while (r.Left() > 0) {
        const size_t at = r.Offset();
        if (!r.U32(tag)) {
            out.errors.push_back(At("chunk header cut short", at));
            break;
        }
        // A zero tag ends the reading, even with bytes left.
        if (tag == 0) break;
        if (!r.U32(length)) {
            out.errors.push_back(At("chunk header cut short", at));
            break;
        }
        // A chunk of another tag that runs past the end ends the reading with an error.
        if (tag != kModelMeshTag) {
            if (!r.Skip(length)) {
                out.errors.push_back(At("chunk of " + std::to_string(length) + " bytes cut short", at));
                break;
            }
            continue;
        }
        ModelMeshData mesh;
        bool keep = false;
        std::string error;
        // Counted for every mesh chunk, kept or not, so messages name meshes by their place in the
        // file.
        const size_t index = meshIndex++;
        const bool whole = ReadMesh(r, index, mesh, keep, error);
        // A length that disagrees with the counts means one of them is damaged, and which cannot
        // be told: the mesh is left out, and the next chunk is looked for where the counts end.
        const size_t read = r.Offset() - at - 8;
        // read is the payload the counts used, after the 8-byte header; it is compared with length
        // only for a mesh that is otherwise good.
        if (whole && error.empty() && read != length) {
            error = "mesh " + std::to_string(index) + " \"" + mesh.name + "\" chunk length " + std::to_string(length) +
                    " is not the " + std::to_string(read) + " bytes its counts and name take (" + std::to_string(read) +
                    " used to find the next chunk)";
            keep = false;
        }
        if (!error.empty()) out.errors.push_back(error);
        if (keep) out.meshes.push_back(std::move(mesh));
        // Nothing after a cut-short mesh can be located, so the reading stops with its error
        // already recorded.
        if (!whole) break;
    }
    return out;
}

}  // namespace Aperture::Resource

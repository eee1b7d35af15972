/*
 * Reads, writes and builds physics mesh data files. LoadPhysicsMesh tries the cache entry for a
 * name, then the data file, then the model of the same name. Every path ends by caching a MeshData
 * under the name, an empty one when nothing could be read, so later calls for that name get the
 * same data without touching files. Parsing goes through Reader, and each count is checked against
 * the bytes left before an array is sized from it.
 */
#include "physics/MeshFile.h"

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstring>

#include "core/ByteWriter.h"
#include "core/FileUtil.h"
#include "core/Logger.h"
#include "physics/PhysicsSystem.h"
#include "platform/os/Files.h"

namespace Gedankenexperiment {
namespace {

const char* const kDataFolder = "../Assets/PhysicsMeshData/";
const char* const kModelFolder = "../Assets/Models/fin/";

// Reads little-endian values from a byte range, refusing to pass its end.
class Reader {
public:
    Reader(const std::vector<unsigned char>& bytes, size_t at) : bytes_(bytes), at_(at) {}
    size_t Offset() const { return at_; }
    // Skip can move past the end, so the count of bytes left is held at 0 rather than wrapping.
    size_t Left() const { return at_ <= bytes_.size() ? bytes_.size() - at_ : 0; }
    bool U32(uint32_t& v) {
        // A short read returns false and leaves the position where it was.
        if (Left() < 4) return false;
        v = uint32_t(bytes_[at_]) | uint32_t(bytes_[at_ + 1]) << 8 | uint32_t(bytes_[at_ + 2]) << 16 |
            uint32_t(bytes_[at_ + 3]) << 24;
        at_ += 4;
        return true;
    }
    bool F32(float& v) {
        uint32_t bits;
        if (!U32(bits)) return false;
        std::memcpy(&v, &bits, 4);
        return true;
    }
    bool Vec(SD::Vec3& v) { return F32(v.x) && F32(v.y) && F32(v.z); }
    void Skip(size_t n) { at_ += n; }

private:
    const std::vector<unsigned char>& bytes_;
    size_t at_;
};

using SD::PutF32;
using SD::PutU32;

void PutVec(std::vector<unsigned char>& out, const SD::Vec3& v) {
    PutF32(out, v.x);
    PutF32(out, v.y);
    PutF32(out, v.z);
}

bool Finite(const SD::Vec3& v) { return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z); }

std::string At(const char* what, size_t offset) { return std::string(what) + " at offset " + std::to_string(offset); }

std::shared_ptr<const MeshData> Cache(const std::string& name, MeshData data) {
    auto shared = std::make_shared<const MeshData>(std::move(data));
    // Replaces any entry of that name, so later lookups get the newest data.
    Physics_System::GetInstance()->GetMeshCache()[name] = shared;
    return shared;
}

std::shared_ptr<const MeshData> Cached(const std::string& name) {
    auto& cache = Physics_System::GetInstance()->GetMeshCache();
    auto found = cache.find(name);
    return found == cache.end() ? nullptr : found->second;
}

// The offset of the payload of the first mesh chunk, skipping chunks of other tags by their
// size (the payload's length); false when a zero tag, the end of the bytes or a chunk that
// runs past them comes first.
bool FindMeshChunk(const std::vector<unsigned char>& bytes, size_t* payload) {
    Reader r(bytes, 0);
    uint32_t tag = 0, size = 0;
    // Each chunk starts with an 8-byte header of tag then size. The loop ends, with false, when a
    // header no longer fits.
    while (r.U32(tag) && r.U32(size)) {
        // The mesh chunk's own size is not used: parsing reads its fields by the counts they
        // carry.
        if (tag == kMeshChunkTag) {
            *payload = r.Offset();
            return true;
        }
        // A size larger than the bytes left would skip past the end, so it ends the search.
        if (tag == 0 || size > r.Left()) return false;
        r.Skip(size);
    }
    return false;
}

// ParseModelMesh, also giving where the triangles' index list starts in the bytes: three 4-byte
// indices a triangle.
bool ReadModelMesh(const std::vector<unsigned char>& bytes, std::vector<SD::Vec3>& positions,
                   std::vector<MeshTriangle>& triangles, std::string& error, size_t& indexList) {
    size_t payload = 0;
    if (!FindMeshChunk(bytes, &payload)) {
        error = "no mesh chunk";
        return false;
    }
    Reader r(bytes, payload);
    uint32_t unused = 0, indexCount = 0, vertexCount = 0;
    // The first payload word is read and ignored. Comparing indexCount with the bytes left divided
    // by 4 ensures the whole index list is present, so the unchecked index reads below cannot
    // fail.
    if (!r.U32(unused) || !r.U32(indexCount) || indexCount > r.Left() / 4) {
        error = At("index count past the end of the file", r.Offset());
        return false;
    }
    indexList = r.Offset();
    // For example, indexCount 7 gives 2 triangles, and the skip below passes the 1 leftover index,
    // 4 bytes.
    std::vector<MeshTriangle> tris(indexCount / 3);
    for (MeshTriangle& t : tris)
        for (uint32_t& i : t.index) r.U32(i);
    r.Skip(4 * (indexCount % 3));
    // Each model vertex record is 32 bytes: a 12-byte position read here and 20 bytes skipped. The
    // count check again lets the reads below run unchecked.
    if (!r.U32(vertexCount) || vertexCount > r.Left() / 32) {
        error = At("vertex count past the end of the file", r.Offset());
        return false;
    }
    std::vector<SD::Vec3> points(vertexCount);
    for (SD::Vec3& p : points) {
        const size_t at = r.Offset();
        r.Vec(p);
        r.Skip(20);
        if (!Finite(p)) {
            error = At("vertex that is not a finite number", at);
            return false;
        }
    }
    for (size_t t = 0; t < tris.size(); ++t) {
        for (uint32_t i : tris[t].index) {
            if (i >= vertexCount) {
                error = "triangle " + std::to_string(t) + " names vertex " + std::to_string(i) + " of " +
                        std::to_string(vertexCount);
                return false;
            }
        }
    }
    // The outputs change only on success; on any failure they are left as given, which
    // TurnModelTriangles relies on to leave the bytes alone.
    positions = std::move(points);
    triangles = std::move(tris);
    return true;
}

}  // namespace

bool ParseMeshDataFile(const std::vector<unsigned char>& bytes, MeshData& mesh, std::string& error, bool& foreign) {
    size_t payload = 0;
    // foreign is set only when there is no mesh chunk. A malformed chunk leaves it false, and
    // LoadPhysicsMesh uses that to tell a file it moves aside from one it leaves in place.
    foreign = !FindMeshChunk(bytes, &payload);
    if (foreign) {
        error = "no mesh chunk";
        return false;
    }
    Reader r(bytes, payload);
    MeshData parsed;
    uint32_t vertexCount = 0, triangleCount = 0;
    // A vertex record here is 24 bytes, position then normal. Dividing the bytes left by 24
    // rejects a count the bytes cannot hold before the resize; triangles below work the same way
    // at 12 bytes each.
    if (!r.U32(vertexCount) || vertexCount > r.Left() / 24) {
        error = At("vertex count past the end of the file", r.Offset());
        return false;
    }
    parsed.vertices.resize(vertexCount);
    for (MeshVertex& v : parsed.vertices) {
        const size_t at = r.Offset();
        r.Vec(v.position);
        r.Vec(v.normal);
        if (!Finite(v.position) || !Finite(v.normal)) {
            error = At("vertex that is not a finite number", at);
            return false;
        }
    }
    if (!r.U32(triangleCount) || triangleCount > r.Left() / 12) {
        error = At("triangle count past the end of the file", r.Offset());
        return false;
    }
    parsed.triangles.resize(triangleCount);
    for (MeshTriangle& t : parsed.triangles) {
        const size_t at = r.Offset();
        for (uint32_t& i : t.index) r.U32(i);
        // Every index is checked against the vertex count, so each triangle read here names a
        // loaded vertex.
        if (t.index[0] >= vertexCount || t.index[1] >= vertexCount || t.index[2] >= vertexCount) {
            error = At("triangle naming a vertex beyond the vertex count", at);
            return false;
        }
    }
    const size_t extentsAt = r.Offset();
    if (!r.Vec(parsed.extents)) {
        error = At("extents cut short", extentsAt);
        return false;
    }
    // Extents must be finite and non-negative on every axis. They are taken as stored, not
    // recomputed from the vertices.
    if (!Finite(parsed.extents) || parsed.extents.x < 0 || parsed.extents.y < 0 || parsed.extents.z < 0) {
        error = At("extents that are not finite sizes", extentsAt);
        return false;
    }
    // Finish runs on the local copy, so the caller's mesh changes only on success and always
    // arrives with quadrant bits and tree built.
    parsed.Finish();
    mesh = std::move(parsed);
    return true;
}

std::vector<unsigned char> WriteMeshDataFile(const MeshData& mesh) {
    std::vector<unsigned char> out;
    // For example, 3 vertices and 1 triangle give 8 + 4 + 72 + 4 + 12 + 12 = 112 bytes, and
    // reserving exactly that means one allocation. The size written counts the 8 header bytes;
    // FindMeshChunk never uses a mesh chunk's size, so the file reads back.
    const size_t size = 8 + 4 + 24 * mesh.vertices.size() + 4 + 12 * mesh.triangles.size() + 12;
    out.reserve(size);
    PutU32(out, kMeshChunkTag);
    PutU32(out, static_cast<uint32_t>(size));
    PutU32(out, static_cast<uint32_t>(mesh.vertices.size()));
    for (const MeshVertex& v : mesh.vertices) {
        PutVec(out, v.position);
        PutVec(out, v.normal);
    }
    PutU32(out, static_cast<uint32_t>(mesh.triangles.size()));
    for (const MeshTriangle& t : mesh.triangles)
        for (uint32_t i : t.index) PutU32(out, i);
    PutVec(out, mesh.extents);
    return out;
}

bool ParseModelMesh(const std::vector<unsigned char>& bytes, std::vector<SD::Vec3>& positions,
                    std::vector<MeshTriangle>& triangles, std::string& error) {
    size_t indexList = 0;
    return ReadModelMesh(bytes, positions, triangles, error, indexList);
}

bool TurnModelTriangles(std::vector<unsigned char>& model, std::string& error) {
    std::vector<SD::Vec3> positions;
    std::vector<MeshTriangle> triangles;
    size_t indexList = 0;
    if (!ReadModelMesh(model, positions, triangles, error, indexList)) return false;
    unsigned char* index = model.data() + indexList;
    // Each triangle is 12 bytes. Swapping bytes 4 to 8 with bytes 8 to 12 exchanges its second and
    // third indices whole, keeping their byte order, and reverses the corner order, which flips
    // the cross product VertexNormals takes. Leftover indices past the last whole triangle are not
    // touched.
    for (size_t t = 0; t < triangles.size(); ++t, index += 12) std::swap_ranges(index + 4, index + 8, index + 8);
    return true;
}

MeshData BuildMeshData(const std::vector<SD::Vec3>& positions, std::vector<MeshTriangle> triangles) {
    MeshData mesh;
    for (const SD::Vec3& p : positions) {
        // Extents take every position, including any that welding leaves unused by triangles.
        mesh.extents.x = std::fmax(mesh.extents.x, std::fabs(p.x));
        mesh.extents.y = std::fmax(mesh.extents.y, std::fabs(p.y));
        mesh.extents.z = std::fmax(mesh.extents.z, std::fabs(p.z));
    }
    // Welding only rewrites triangle corners. Merged vertices stay in the list, so every index
    // still names the same position.
    WeldVertices(positions, triangles);
    // Normals are taken after welding, so triangles that meet at welded corners add to one shared
    // vertex.
    const std::vector<SD::Vec3> normals = VertexNormals(positions, triangles);
    mesh.vertices.resize(positions.size());
    for (size_t v = 0; v < positions.size(); ++v) mesh.vertices[v] = {positions[v], normals[v]};
    mesh.triangles = std::move(triangles);
    mesh.Finish();
    return mesh;
}

bool BuildModelMeshData(const std::vector<unsigned char>& model, MeshData& mesh, std::string& error) {
    std::vector<SD::Vec3> positions;
    std::vector<MeshTriangle> triangles;
    if (!ParseModelMesh(model, positions, triangles, error)) return false;
    mesh = BuildMeshData(positions, std::move(triangles));
    return true;
}

std::shared_ptr<const MeshData> BuildPhysicsMesh(const std::string& name) {
    // The cache keeps failures too: after one, later calls for the name get the empty mesh without
    // reading the model again.
    if (auto cached = Cached(name)) return cached;
    const std::string path = kModelFolder + name;
    std::vector<unsigned char> bytes;
    if (!SD::ReadWholeFile(path, bytes)) {
        SD_WARNING(Debug::kLogError, "Physics mesh %s has no model file %s; it has no triangles", name.c_str(),
                   path.c_str());
        return Cache(name, MeshData());
    }
    MeshData mesh;
    std::string error;
    if (!BuildModelMeshData(bytes, mesh, error)) {
        SD_WARNING(Debug::kLogError, "Model file %s: %s; the physics mesh has no triangles", path.c_str(),
                   error.c_str());
        return Cache(name, MeshData());
    }
    return Cache(name, std::move(mesh));
}

std::shared_ptr<const MeshData> SavePhysicsMesh(const std::string& name) {
    // BuildPhysicsMesh returns the cached entry when there is one, so this writes whatever data
    // the name already holds.
    auto data = BuildPhysicsMesh(name);
    // A mesh that could not be built is not written, so the file is built again once the
    // model is there.
    if (data->triangles.empty() && data->vertices.empty()) return data;
    const std::vector<unsigned char> bytes = WriteMeshDataFile(*data);
    if (!SD::WriteWholeFile(kDataFolder + name, bytes.data(), bytes.size(), nullptr, 0))
        SD_WARNING(Debug::kLogError,
                   "ERROR SAVING OUT PHYSICS MESH DATA: %s. Make sure there is a folder labeled PhysicsMeshData in "
                   "Assets.",
                   name.c_str());
    return data;
}

namespace {

// The most files of one name kept aside: past them a file is left where it is.
constexpr int kMostKeptAside = 100;

// Moves the file at `path` to the first free name of `<path>.unread`, `<path>.unread.2`, ...;
// a file kept aside earlier is never replaced. 0 when moved, with `aside` the new name;
// otherwise the system's error number (EEXIST when every name is taken), `aside` the name last
// tried.
int MoveAside(const std::string& path, std::string& aside) {
    // Starting at EEXIST lets the first try run, and the loop goes on only while the last name
    // tried was taken. For example, with path.unread already present, n = 2 tries path.unread.2.
    int error = EEXIST;
    for (int n = 1; n <= kMostKeptAside && error == EEXIST; ++n) {
        aside = path + ".unread" + (n == 1 ? std::string() : "." + std::to_string(n));
        error = platform::MoveFileWithoutReplacing(path, aside);
    }
    return error;
}

}  // namespace

std::shared_ptr<const MeshData> LoadPhysicsMesh(const std::string& name) {
    if (auto cached = Cached(name)) return cached;
    const std::string path = kDataFolder + name;
    std::vector<unsigned char> bytes;
    // A missing file is built from the model and written; one that does not open for another
    // reason (no permission) is built but not written over.
    errno = 0;
    // errno is cleared first, so the value read after a failed fopen comes from that call. The
    // file is opened only to learn whether and why it cannot be; it is closed again and
    // ReadWholeFile reads it.
    FILE* probe = std::fopen(path.c_str(), "rb");
    if (!probe) {
        const int error = errno;
        // Any error other than a missing file (ENOENT) builds the mesh without saving it, so the
        // file in place is not written over.
        if (error != ENOENT) {
            SD_WARNING(Debug::kLogError,
                       "Physics mesh file %s cannot be opened (%s): the mesh is built from the model %s%s and the "
                       "file is left as it is",
                       path.c_str(), std::strerror(error), kModelFolder, name.c_str());
            return BuildPhysicsMesh(name);
        }
        SD_WARNING(Debug::kLogData, "Physics mesh file %s is missing: it is built from the model %s%s and written",
                   path.c_str(), kModelFolder, name.c_str());
        return SavePhysicsMesh(name);
    }
    std::fclose(probe);
    MeshData mesh;
    std::string error;
    bool foreign = false;
    // A read failure after a successful open leaves foreign false, like a malformed chunk. It ends
    // in an empty cached mesh with the file untouched.
    if (!SD::ReadWholeFile(path, bytes)) {
        error = "the file could not be read";
    } else if (ParseMeshDataFile(bytes, mesh, error, foreign)) {
        return Cache(name, std::move(mesh));
    }
    if (foreign) {
        // A file holding no mesh is rebuilt from the model, but never written over unseen: what
        // it held is kept aside under a name no file has, and the line says where.
        std::string aside;
        // A new file is written only after the old one has been moved. If the move fails, the mesh
        // is built but not saved.
        const int moveError = MoveAside(path, aside);
        if (moveError != 0) {
            SD_WARNING(Debug::kLogError,
                       "Physics mesh file %s holds no mesh chunk and cannot be moved aside to %s (%s): the mesh is "
                       "built from the model %s%s and the file is left as it is",
                       path.c_str(), aside.c_str(), std::strerror(moveError), kModelFolder, name.c_str());
            return BuildPhysicsMesh(name);
        }
        SD_WARNING(Debug::kLogError,
                   "Physics mesh file %s holds no mesh chunk: it is rebuilt from the model %s%s, and the file it held "
                   "is kept as %s",
                   path.c_str(), kModelFolder, name.c_str(), aside.c_str());
        return SavePhysicsMesh(name);
    }
    SD_WARNING(Debug::kLogError, "Physics mesh file %s: %s; the mesh has no triangles", path.c_str(), error.c_str());
    // Caching the empty mesh means a malformed file is reported once; later calls for the name get
    // it straight from the cache.
    return Cache(name, MeshData());
}

}  // namespace Gedankenexperiment

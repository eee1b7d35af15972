/*
 * Opens bank files and reads their bytes, from caller memory or from a file. SxOpenBank asks the
 * installed opener, if any, and otherwise builds a path under g_folder and opens it as a file
 * source. The mutex held during every open also guards installing, removing and the folder, so an
 * opener cannot be removed while it is opening. The memory source moves a cursor over a counted
 * block. The file source tracks its position against the size measured at open, which is what
 * Remaining reports.
 */
#include "sound/engine/bank/SxBankSource.h"

#include <cstring>
#include <mutex>

#include "platform/Seam.h"
#include "platform/os/Files.h"

namespace SX {

namespace {
// Held while a bank opens, so the opener is not removed under it; guards g_folder.
std::mutex g_openerLock;
platform::Seam<ISxBankOpener> g_opener{"SX::ISxBankOpener"};
std::string g_folder;

// Adds a '/' only when the folder lacks one, then uses the name, or "<ID>.bnk" when the name is
// null or empty: folder "banks", no name, ID 42 gives "banks/42.bnk"; an empty folder leaves a
// relative path.
std::unique_ptr<ISxBankSource> OpenFromFolder(const char* name, SxBankID bankID) {
    std::string path = g_folder;
    if (!path.empty() && path.back() != '/') path += '/';
    path += name && *name ? std::string(name) : std::to_string(bankID) + ".bnk";
    return SxFileBankSource::Open(platform::NativePath(path));
}
}  // namespace

SXRESULT SxMemoryBankSource::Read(void* destination, uint32_t size, uint32_t& read) {
    // A read past the end is cut to what is left and still succeeds; at the end it copies nothing
    // and read is 0.
    read = size < m_left ? size : m_left;
    std::memcpy(destination, m_cursor, read);
    m_cursor += read;
    m_left -= read;
    return SX_Success;
}

// A skip past the end is refused without moving the cursor.
bool SxMemoryBankSource::Skip(uint32_t size) {
    if (size > m_left) return false;
    m_cursor += size;
    m_left -= size;
    return true;
}

// Hands out a pointer into the caller's block, so it stays valid only as long as that memory does.
const uint8_t* SxMemoryBankSource::InPlace(uint32_t size) {
    if (size > m_left) return nullptr;
    const uint8_t* data = m_cursor;
    m_cursor += size;
    m_left -= size;
    return data;
}

std::unique_ptr<SxFileBankSource> SxFileBankSource::Open(const std::string& path) {
    // A named pipe in a bank's place would hold the start-up for ever: only a regular file is
    // read, and what is not one is told by its loader (SD::WhyUnreadable).
    int error = 0;
    std::string notAFile;
    std::FILE* file = platform::OpenForReading(path, error, notAFile);
    if (!file) return nullptr;
    // The size comes from seeking to the end and ftell; if either fails or the rewind fails, the
    // file is closed here, since no source owns it yet.
    long size = -1;
    if (std::fseek(file, 0, SEEK_END) == 0) size = std::ftell(file);
    if (size < 0 || std::fseek(file, 0, SEEK_SET) != 0) {
        std::fclose(file);
        return nullptr;
    }
    return std::unique_ptr<SxFileBankSource>(new SxFileBankSource(file, static_cast<uint64_t>(size)));
}

SxFileBankSource::~SxFileBankSource() { std::fclose(m_file); }

SXRESULT SxFileBankSource::Read(void* destination, uint32_t size, uint32_t& read) {
    read = static_cast<uint32_t>(std::fread(destination, 1, size, m_file));
    m_position += read;
    // A short read counts as success only at end of file; any other short read is SX_Fail.
    return read == size || std::feof(m_file) ? SX_Success : SX_Fail;
}

bool SxFileBankSource::Skip(uint32_t size) {
    if (size > Remaining()) return false;
    // Checked against the size measured at open, so the tracked position never passes it.
    if (std::fseek(m_file, static_cast<long>(size), SEEK_CUR) != 0) return false;
    m_position += size;
    return true;
}

bool SxSetBankOpener(ISxBankOpener* opener) {
    std::lock_guard<std::mutex> lock(g_openerLock);
    return g_opener.Install(opener);
}

void SxRemoveBankOpener(ISxBankOpener* opener) {
    std::lock_guard<std::mutex> lock(g_openerLock);
    g_opener.Remove(opener);
}

void SxSetBankFolder(const std::string& folder) {
    std::lock_guard<std::mutex> lock(g_openerLock);
    g_folder = folder;
}

std::unique_ptr<ISxBankSource> SxOpenBank(const char* name, SxBankID bankID) {
    std::lock_guard<std::mutex> lock(g_openerLock);
    ISxBankOpener* opener = g_opener.Installed();
    // The lock stays held through the opener's OpenBank, so that call must not set or remove an
    // opener itself.
    return opener ? opener->OpenBank(name, bankID) : OpenFromFolder(name, bankID);
}

}  // namespace SX

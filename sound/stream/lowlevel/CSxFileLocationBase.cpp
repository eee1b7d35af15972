/*
 * Builds file paths by concatenation into fixed SX_MAX_PATH buffers: the base path, then a bank or
 * audio-source sub-path, then the current language as a folder, then the file name. Every step
 * goes through Append, which refuses text that would leave no room for the terminator, so a path
 * that is too long fails rather than being cut short. The setters check in advance that the base,
 * the longer sub-path and the language still fit together.
 */
#include "sound/stream/lowlevel/CSxFileLocationBase.h"

#include <algorithm>
#include <cwchar>

#include "sound/stream/SxStreamMgr.h"

namespace SX {

namespace {

// Appends text when the result stays below the limit.
bool Append(wchar_t (&path)[SX_MAX_PATH], const wchar_t* text) {
    const size_t have = std::wcslen(path), add = std::wcslen(text);
    // One slot is kept for the terminator, and the copy of add + 1 characters moves it along.
    if (have + add >= SX_MAX_PATH) return false;
    std::wmemcpy(path + have, text, add + 1);
    return true;
}

bool AppendLanguage(wchar_t (&path)[SX_MAX_PATH]) {
    wchar_t language[SX_MAX_LANGUAGE_NAME];
    StreamMgr::CopyCurrentLanguage(language);
    // An empty language adds no folder and still succeeds.
    if (!language[0]) return true;
    return Append(path, language) && Append(path, L"\\");
}

SXRESULT SetPath(wchar_t (&target)[SX_MAX_PATH], const wchar_t* path, const wchar_t* base, const wchar_t* bank,
                 const wchar_t* audioSrc) {
    if (!path) return SX_InvalidParameter;
    wchar_t language[SX_MAX_LANGUAGE_NAME];
    StreamMgr::CopyCurrentLanguage(language);
    // The sum counts the base, the longer of the two sub-paths, the language and one more
    // character, but not the file name. Each caller passes its new value in the slot it replaces.
    const size_t total =
        std::wcslen(base) + std::max(std::wcslen(bank), std::wcslen(audioSrc)) + std::wcslen(language) + 1;
    if (total >= SX_MAX_PATH) return SX_InvalidParameter;
    std::wcsncpy(target, path, SX_MAX_PATH - 1);
    target[SX_MAX_PATH - 1] = 0;
    return SX_Success;
}

}  // namespace

SXRESULT CSxFileLocationBase::SetBasePath(const wchar_t* path) {
    // A null path is counted as empty here, and SetPath then rejects it with SX_InvalidParameter.
    return SetPath(basePath_, path, path ? path : L"", bankPath_, audioSrcPath_);
}

SXRESULT CSxFileLocationBase::SetBankPath(const wchar_t* path) {
    return SetPath(bankPath_, path, basePath_, path ? path : L"", audioSrcPath_);
}

SXRESULT CSxFileLocationBase::SetAudioSrcPath(const wchar_t* path) {
    return SetPath(audioSrcPath_, path, basePath_, bankPath_, path ? path : L"");
}

SXRESULT CSxFileLocationBase::GetFullFilePath(uint32_t fileID, const SxFileSystemFlags* flags, SxOpenMode,
                                              wchar_t (&path)[SX_MAX_PATH]) {
    // Flags are required because the codec picks both the folder and the extension.
    if (!flags || flags->companyID > SXCOMPANYID_EXTERNAL) return SX_Fail;
    path[0] = 0;
    if (!Append(path, basePath_)) return SX_Fail;
    // Anything that is not a bank is treated as media: it goes under the audio-source path and
    // gets the .med extension.
    if (!Append(path, flags->codecID != SXCODECID_BANK ? audioSrcPath_ : bankPath_)) return SX_Fail;
    if (flags->isLanguageSpecific && !AppendLanguage(path)) return SX_Fail;
    // Fifteen characters are reserved for the name: ten digits for the largest 32-bit ID, the dot
    // and a three-letter extension make 14, plus the terminator.
    if (std::wcslen(path) + 15 > SX_MAX_PATH) return SX_Fail;
    wchar_t name[16];
    std::swprintf(name, 16, flags->codecID != SXCODECID_BANK ? L"%u.med" : L"%u.bnk", fileID);
    return Append(path, name) ? SX_Success : SX_Fail;
}

SXRESULT CSxFileLocationBase::GetFullFilePath(const wchar_t* fileName, const SxFileSystemFlags* flags,
                                              SxOpenMode openMode, wchar_t (&path)[SX_MAX_PATH]) {
    if (!fileName || std::wcslen(fileName) >= SX_MAX_PATH) return SX_Fail;
    path[0] = 0;
    // Internal raw names are used exactly as given, without the base path.
    const bool rawName = flags && flags->companyID == SXCOMPANYID_INTERNAL && flags->codecID == SXCODECID_RAW_NAME;
    if (!rawName) {
        if (!Append(path, basePath_)) return SX_Fail;
        // Sub-paths and the language apply only when opening for reading, so a file opened for
        // writing goes straight under the base path.
        if (flags && openMode == SX_OpenModeRead) {
            // Only internal banks get the bank path; a file opened by name never gets the
            // audio-source path.
            if (flags->companyID == SXCOMPANYID_INTERNAL && flags->codecID == SXCODECID_BANK &&
                !Append(path, bankPath_))
                return SX_Fail;
            if (flags->isLanguageSpecific && !AppendLanguage(path)) return SX_Fail;
        }
    }
    return Append(path, fileName) ? SX_Success : SX_Fail;
}

}  // namespace SX

/*
 * Turns a sound engine result into the short phrase the sound system's failure lines use. A switch
 * over the engine's result codes picks the phrase.
 */
#include "sound/system/ResultWords.h"

namespace SD {

std::string ResultWords(SX::SXRESULT result) {
    switch (result) {
        case SX::SX_FileNotFound:
            return "the file is missing";
        case SX::SX_InvalidFile:
            return "the file is no bank or is damaged";
        case SX::SX_WrongBankVersion:
            return "the bank was made for another version";
        case SX::SX_BankAlreadyLoaded:
            return "it is loaded already";
        case SX::SX_InsufficientMemory:
            return "there is not enough memory";
        case SX::SX_IDNotFound:
            return "no loaded bank holds it";
        case SX::SX_InvalidID:
            return "its name is no name the banks know";
        case SX::SX_InvalidParameter:
            return "a setting it was given is not valid";
        case SX::SX_PartialRead:
            return "the file ends early";
        case SX::SX_Fail:
            return "it failed";
        // Each result without a case of its own keeps its number. For example, a result whose
        // value is 42 reads "failure 42".
        default:
            return "failure " + std::to_string(static_cast<int>(result));
    }
}

}  // namespace SD

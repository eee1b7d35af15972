#pragma once
// A stream manager that opens no file, for an engine whose sounds all play from memory: the
// engine does not start without a stream manager. It stands in while it lives, unless another
// is installed already.
#include "sound/engine/streamapi/ISxStreams.h"

namespace sxtest {

class NoFileStreams final : public SX::ISxStreamMgr {
public:
    NoFileStreams() : m_installed(!m_pStreamMgr) {
        if (m_installed) m_pStreamMgr = this;
    }
    ~NoFileStreams() override {
        if (m_installed && m_pStreamMgr == this) m_pStreamMgr = nullptr;
    }
    NoFileStreams(const NoFileStreams&) = delete;
    NoFileStreams& operator=(const NoFileStreams&) = delete;

    SX::SXRESULT Destroy() override { return SX::SX_Success; }
    SX::SXRESULT CreateStd(uint32_t, SX::SxFileSystemFlags*, SX::SxOpenMode, SX::ISxStdStream*&, bool) override {
        return SX::SX_IDNotFound;
    }
    SX::SXRESULT CreateStd(const wchar_t*, SX::SxFileSystemFlags*, SX::SxOpenMode, SX::ISxStdStream*&, bool) override {
        return SX::SX_IDNotFound;
    }
    SX::SXRESULT CreateAuto(uint32_t, SX::SxFileSystemFlags*, const SX::SxAutoStmHeuristics&,
                            const SX::SxAutoStmBufSettings*, SX::ISxAutoStream*&, bool) override {
        return SX::SX_IDNotFound;
    }
    SX::SXRESULT CreateAuto(const wchar_t*, SX::SxFileSystemFlags*, const SX::SxAutoStmHeuristics&,
                            const SX::SxAutoStmBufSettings*, SX::ISxAutoStream*&, bool) override {
        return SX::SX_IDNotFound;
    }

private:
    bool m_installed;
};

}  // namespace sxtest

#pragma once
// The renderer's debug text: each call queues one line in the current font and colour; the queue
// is drawn after the frame's final copy, before the texts, and emptied.
#include "graphics/DebugTextQueue.h"

namespace Aperture {

class DebugTextOutput {
public:
    void DrawDebugText(int x, int y, const char* format, ...)
#if defined(__GNUC__)
        __attribute__((format(printf, 4, 5)))
#endif
        ;
    void DrawDebugString(int x, int y, const char* text) { debugText.Queue(x, y, text); }
    void ResetDebugFont() { debugText.ResetFont(); }

protected:
    DebugTextQueue debugText;
};

}  // namespace Aperture

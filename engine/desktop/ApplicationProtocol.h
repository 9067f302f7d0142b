// vn::ApplicationProtocol: what the engine asks of the program's application object. The
// program derives its delegate from vn::Application (Application.h), which implements the
// platform half; the delegate supplies the three life-cycle operations.
#pragma once

#include <cstdint>

namespace vn {

// The user's language; the numbers are fixed.
enum class LanguageType : int32_t {
    english = 0,
    chinese = 1,
    french = 2,
    italian = 3,
    german = 4,
    spanish = 5,
    russian = 6,
    korean = 7,
    japanese = 8,
    hungarian = 9,
    portuguese = 10,
    arabic = 11,
    norwegian = 12,
    polish = 13,
};

class ApplicationProtocol {
public:
    virtual ~ApplicationProtocol() = default;

    // Called once by run(), before the first frame; false ends run() at once with 0.
    virtual bool onLaunchFinished() = 0;
    virtual void onEnterBackground() = 0;
    virtual void onEnterForeground() = 0;

    // Seconds between frames of the application loop.
    virtual void setFrameInterval(double seconds) = 0;
    virtual LanguageType currentLanguage() = 0;
    // 0 for this desktop build.
    virtual int32_t targetPlatform() = 0;
};

} // namespace vn

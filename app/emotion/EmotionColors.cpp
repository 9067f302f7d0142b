/*
 * Maps feeling intensities to colour bytes by list position, whatever feelings stand there. Both
 * colour rules pass each intensity through intensityToByte and only read the result, so the
 * colours follow its latest evaluation.
 */
#include "app/emotion/EmotionColors.h"

#include <cmath>

uint8_t intensityToByte(float intensity)
{
    const float product = std::trunc(intensity * 255.0f);
    // Catches NaN and infinity, including a finite intensity whose product overflows.
    if (!std::isfinite(product))
        return 0;
    // fmod keeps the wrap exact for products far outside the byte range.
    double wrapped = std::fmod(static_cast<double>(product), 256.0);
    // fmod keeps the sign of its first operand: -0.1 gives -25.5, truncated to -25, and adding 256
    // gives 231. Converting a negative double straight to uint8_t would be undefined.
    if (wrapped < 0)
        wrapped += 256.0;
    return static_cast<uint8_t>(wrapped);
}

std::optional<EmotionColor> moodTargetColor(const FeelingList& mood)
{
    if (mood.size() < 3)
        return std::nullopt;
    return EmotionColor{intensityToByte(mood[0].intensity), intensityToByte(mood[1].intensity),
                        intensityToByte(mood[2].intensity)};
}

std::optional<EmotionColor> moodTargetColor(const AppraisalResult& result)
{
    if (!result.mood)
        return std::nullopt;
    return moodTargetColor(*result.mood);
}

EmotionColor agentTint(const AppraisalResult& result, const ActorEntry* actor, const ObjectEntry* object)
{
    EmotionColor color;
    if (const AttitudeEntry* attitude = result.findAttitude(actor)) {
        if (attitude->feelings.size() > 0)
            color.r = intensityToByte(attitude->feelings[0].intensity);
        if (attitude->feelings.size() > 1)
            color.g = intensityToByte(attitude->feelings[1].intensity);
    }
    if (const StandardEntry* standard = result.findStandard(object)) {
        if (!standard->feelings.empty())
            color.b = intensityToByte(standard->feelings[0].intensity);
    }
    return color;
}

#include "app/emotion/EmotionError.h"

// The polymorphic base of the two parser modules (condition and pattern file). It has no
// data of its own. The reader creates a module, lets it parse the file's lines and hands
// it to its caller, who takes the records out and destroys it. Main thread only.
#pragma once

#include <string>

#include "app/emotion/EmotionGrammar.h"

class zoPaerserModule_Base {
public:
    virtual ~zoPaerserModule_Base();

    // Parses every section of the line list; a module throws when its file is invalid and
    // clears the list on success. The base parses nothing and answers false.
    virtual bool parse(EmotionLines& lines);

    // Answers false; no module overrides it and nothing calls it.
    virtual bool parseEntry(std::string text);
};

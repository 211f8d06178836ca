// The copyright and licence lines that both programs' --version print, as
// docs/debian/copyright states them.
#pragma once

namespace vedomix {

inline constexpr const char* kCopyrightLines =
    "Copyright (C) 2024-2026 Vedomix Translator developers.\n"
    "License: proprietary; all rights reserved. No permission to copy, modify or\n"
    "redistribute this program is granted beyond what its authors give in writing.\n";

}  // namespace vedomix

#pragma once
// The question of a way out while work runs that leaving would stop (language text 656, caption
// 101). True when the user answers Yes.
bool UserExitsDespiteRunningWork();

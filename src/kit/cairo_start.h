#pragma once

namespace trellic {

// Readies Cairo's process-wide state; called once at start, before the first font is made.
void startCairo();

}  // namespace trellic

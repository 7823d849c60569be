#pragma once
namespace foundation {

// The message pump of long loops: handles pending window events when forced or when
// 100 ms have passed since the last time. Answers whether it pumped.
bool Breathe(bool force = false);

// Restarts the throttle (start of the program; tests).
void ResetBreathe();

} // namespace foundation
